#ifndef INISTORE_SAVE_H
#define INISTORE_SAVE_H

// The save shared by iniFileWrite, iniBytesSave and iniBytesSaveAt. The
// kernel alone follows links: the target is opened as open() opens it (so
// fs.protected_symlinks and fs.protected_regular apply), then found again by
// the name and directory under which the kernel opened it, and from then on
// the save works only relative to a descriptor of that directory:
//   1. "<name>.tmp-<pid>.<six letters>" is created there exclusively, not
//      through a link, mode 0600, so no one reads the text while it is
//      written (the name is cut to kTemporaryStem bytes first when longer);
//   2. fill() writes every byte of the new text into it;
//   3. it is given the target's owner (fchown), then its mode (fchmod, after
//      fchown, which clears the set-id bits), and flushed (fsync);
//   4. the name in the directory is checked, without following a link, to
//      be still the target's device and inode;
//   5. it is renamed over that name: the one step others see, and atomic;
//   6. the directory is flushed (fsync), so that the rename survives a crash.
// A failure at steps 1 to 5 removes the temporary file and leaves the target
// as it was; the errno of the failing step is kept through the clean-up.

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace inistore {

// Writes the new text into fd: 1, or 0 with errno.
using SaveFill = int (*)(void *context, int fd);

// The longest part of a target's name kept in its temporary name: room is
// left for ".tmp-", ten digits of a process ID, '.' and six letters.
constexpr std::size_t kTemporaryStem = NAME_MAX - 22;

inline bool sameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

inline bool writeAll(int fd, const char *text, std::size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    text += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

// The fill of a save of bytes held in memory; context is a SaveBytes.
struct SaveBytes {
  const char *text;
  std::size_t length;
};

inline int fillBytes(void *context, int fd) {
  const auto *bytes = static_cast<const SaveBytes *>(context);
  return writeAll(fd, bytes->text, bytes->length) ? 1 : 0;
}

// Closes fd keeping errno.
inline void closeKeeping(int fd) {
  const int error = errno;
  close(fd);
  errno = error;
}

// The directory and name under which fd was opened, from /proc/self/fd. A
// file that no longer has a name (deleted) is ENOENT; so is a name in the
// directory that is not fd's file any more.
inline bool locate(int fd, int *directory, char *name, std::size_t size) {
  struct stat opened {};
  if (fstat(fd, &opened) != 0) {
    return false;
  }
  if (opened.st_nlink == 0) {
    errno = ENOENT;
    return false;
  }
  char link[32];
  char path[PATH_MAX];
  static_cast<void>(std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd));
  const ssize_t length = readlink(link, path, sizeof path);
  if (length < 0) {
    return false;
  }
  if (static_cast<std::size_t>(length) >= sizeof path) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (length == 0 || path[0] != '/') {
    errno = ENOENT;  // no path in this file system: a pipe, or out of reach
    return false;
  }
  path[length] = '\0';
  char *slash = std::strrchr(path, '/');
  const std::size_t nameLength = std::strlen(slash + 1);
  if (nameLength == 0) {
    errno = EISDIR;
    return false;
  }
  if (nameLength >= size) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(name, slash + 1, nameLength + 1);
  slash[slash == path ? 1 : 0] = '\0';
  const int opening = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opening < 0) {
    return false;
  }
  struct stat named {};
  if (fstatat(opening, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, opened)) {
    close(opening);
    errno = ENOENT;
    return false;
  }
  *directory = opening;
  return true;
}

// Gives the temporary file the owner and group of the target when they
// differ. A process that may not (EPERM) does not save: its file would put the
// target's mode bits to work for another owner or group.
inline bool keepOwner(int fd, const struct stat &target) {
  struct stat own {};
  if (fstat(fd, &own) != 0) {
    return false;
  }
  return (own.st_uid == target.st_uid && own.st_gid == target.st_gid) ||
         fchown(fd, target.st_uid, target.st_gid) == 0;
}

// Creates the temporary file of name in directory; its name goes to
// temporary, which holds NAME_MAX + 1 bytes.
inline int createTemporary(int directory, const char *name, char *temporary) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t length = std::strlen(name);
  const std::size_t stem = length < kTemporaryStem ? length : kTemporaryStem;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t state = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                        reinterpret_cast<std::uintptr_t>(&now);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[7];
    for (int i = 0; i < 6; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      tail[i] = letters[(state >> 33) % (sizeof letters - 1)];
    }
    tail[6] = '\0';
    const int made = std::snprintf(temporary, NAME_MAX + 1, "%.*s.tmp-%ld.%s",
                                   static_cast<int>(stem), name, static_cast<long>(getpid()), tail);
    if (made < 0 || made > NAME_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd =
        openat(directory, temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// Steps 2 and 3 on the temporary file.
inline bool fillTemporary(int fd, const struct stat &target, SaveFill fill, void *context) {
  return fill(context, fd) == 1 && keepOwner(fd, target) &&
         fchmod(fd, target.st_mode & 07777) == 0 && fsync(fd) == 0;
}

// Steps 1 to 6: replaces name in directory, which must still be the file
// whose status is target, with what fill() writes.
inline int saveAt(int directory, const char *name, const struct stat &target, SaveFill fill,
                  void *context) {
  char temporary[NAME_MAX + 1];
  const int fd = createTemporary(directory, name, temporary);
  if (fd < 0) {
    return 0;
  }
  bool done = fillTemporary(fd, target, fill, context);
  int error = errno;
  // EINTR from close() leaves the descriptor closed on Linux, and the data
  // was flushed already.
  if (close(fd) != 0 && errno != EINTR && done) {
    done = false;
    error = errno;
  }
  struct stat named {};
  if (done &&
      (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(named, target))) {
    done = false;
    error = ESTALE;
  }
  if (done && renameat(directory, temporary, directory, name) != 0) {
    done = false;
    error = errno;
  }
  if (!done) {
    unlinkat(directory, temporary, 0);
    errno = error;
    return 0;
  }
  // A file system that cannot flush a directory answers EINVAL: there is
  // nothing more to do there.
  return fsync(directory) == 0 || errno == EINVAL ? 1 : 0;
}

// Opens path for a save as open() with O_CREAT would (so that
// fs.protected_regular applies to a file that exists, and
// fs.protected_symlinks to a link), made when missing (mode 0666 less the
// umask, by the kernel); *created says whether this call made it, directly
// or as the file a dangling link names. A FIFO with no reader is EINVAL, as
// any other file that is not regular.
inline int openTarget(const char *path, bool *created) {
  constexpr int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  *created = false;
  int fd = open(path, flags | O_EXCL, 0666);
  if (fd >= 0) {
    *created = true;
    return fd;
  }
  if (errno != EEXIST) {
    return -1;
  }
  struct stat named {};
  const bool dangling = lstat(path, &named) == 0 && S_ISLNK(named.st_mode) &&
                        stat(path, &named) != 0 && errno == ENOENT;
  fd = open(path, flags, 0666);
  if (fd >= 0) {
    *created = dangling;
  } else if (errno == ENXIO && stat(path, &named) == 0 && !S_ISREG(named.st_mode)) {
    errno = EINVAL;
  }
  return fd;
}

// Removes a file that this save made, when name still names it.
inline void removeCreated(int directory, const char *name, const struct stat &made) {
  const int error = errno;
  struct stat named {};
  if (fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, made)) {
    unlinkat(directory, name, 0);
  }
  errno = error;
}

// The save of iniFileWrite and iniBytesSave, through path.
inline int savePath(const char *path, SaveFill fill, void *context) {
  if (path == nullptr) {
    errno = EINVAL;
    return 0;
  }
  const std::size_t length = std::strlen(path);
  if (length == 0) {
    errno = ENOENT;
    return 0;
  }
  if (path[length - 1] == '/') {
    errno = EISDIR;
    return 0;
  }
  bool created = false;
  const int fd = openTarget(path, &created);
  if (fd < 0) {
    return 0;
  }
  struct stat target {};
  int directory = -1;
  char name[NAME_MAX + 1];
  int result = 0;
  if (fstat(fd, &target) != 0) {
    closeKeeping(fd);
    return 0;
  }
  if (!S_ISREG(target.st_mode)) {
    errno = S_ISDIR(target.st_mode) ? EISDIR : EINVAL;
  } else if (locate(fd, &directory, name, sizeof name)) {
    result = saveAt(directory, name, target, fill, context);
    if (result == 0 && created) {
      removeCreated(directory, name, target);
    }
    closeKeeping(directory);
  } else if (created) {
    // Not found again by name: it goes by the path it was made through, when
    // that is no link (a link stays).
    const int error = errno;
    struct stat named {};
    if (lstat(path, &named) == 0 && sameFile(named, target)) {
      unlink(path);
    }
    errno = error;
  }
  closeKeeping(fd);
  return result;
}

}  // namespace inistore

#endif
