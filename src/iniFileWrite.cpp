#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inistore.h"

// A save replaces the target the way a lock file does, in this order:
//   1. the text is made whole in memory first, so a refused handle touches
//      no file;
//   2. path is followed through symbolic links to the file it names, the
//      target; a directory there is refused, and so is a file that the
//      process may not write;
//   3. the target's directory is opened, to be flushed at the end;
//   4. "<target>.tmp-XXXXXX" is created beside the target, exclusively, with
//      mode 0600, so no one reads the text while it is written;
//   5. every byte of the text is written to it;
//   6. it is given the target's owner (fchown), then its mode (fchmod, after
//      fchown, which clears the set-id bits);
//   7. it is flushed (fsync);
//   8. it is renamed over the target: the one step others can see, and it is
//      atomic, so the target holds its old text or its new text;
//   9. the directory is flushed (fsync), so that the rename survives a crash.
// A failure at steps 1 to 8 removes the temporary file and leaves the target
// as it was; the errno of the failing step is kept through the clean-up.

constexpr int kMaxLinks = 40;  // as the kernel's limit on links in one lookup
constexpr char kSuffix[] = ".tmp-XXXXXX";

namespace {

// The paths a save works with, in one block: the target, a link's text while
// it is followed, the temporary file's name.
struct Paths {
  char target[PATH_MAX];
  char link[PATH_MAX];
  char temporary[PATH_MAX + sizeof kSuffix];
};

struct Target {
  bool exists;
  struct stat status;
};

}  // namespace

// Length of the directory part of path, its final '/' included; 0 when path
// has no '/'.
static std::size_t directoryLength(const char *path) {
  const char *slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// Follows paths->target through symbolic links until it names no link, and
// stats what it names there. A dangling link leaves the name it points at,
// which the save then creates.
static bool followLinks(Paths *paths, Target *target) {
  for (int links = 0;; ++links) {
    if (lstat(paths->target, &target->status) != 0) {
      if (errno != ENOENT) {
        return false;
      }
      target->exists = false;
      return true;
    }
    if (!S_ISLNK(target->status.st_mode)) {
      target->exists = true;
      return true;
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    const ssize_t length = readlink(paths->target, paths->link, sizeof paths->link);
    if (length < 0) {
      return false;
    }
    const auto linkLength = static_cast<std::size_t>(length);
    if (linkLength == 0) {
      errno = ENOENT;
      return false;
    }
    const std::size_t base = paths->link[0] == '/' ? 0 : directoryLength(paths->target);
    if (base + linkLength >= sizeof paths->target) {
      errno = ENAMETOOLONG;
      return false;
    }
    std::memcpy(paths->target + base, paths->link, linkLength);
    paths->target[base + linkLength] = '\0';
  }
}

// A target may be replaced when it does not exist yet, or is a regular file
// that the process may write: a save does not get round a file's own
// permissions because its directory may be written.
static bool isReplaceable(const char *path, const Target &target) {
  if (!target.exists) {
    return true;
  }
  if (!S_ISREG(target.status.st_mode)) {
    errno = S_ISDIR(target.status.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

// Opens the directory that holds path, for the final fsync().
static int openDirectory(char *path) {
  const std::size_t length = directoryLength(path);
  if (length == 0) {
    return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  const char kept = path[length];
  path[length] = '\0';
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  path[length] = kept;
  return fd;
}

// The mode of a new file: 0666 less the umask. The umask is read from
// /proc/self/status, since umask() can only learn it by changing it for every
// thread of the process at once; without that file the strictest usual
// umask, 077, is assumed.
static mode_t newFileMode() {
  const mode_t fallback = 0600;
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return fallback;
  }
  char status[512];
  std::size_t filled = 0;
  while (filled < sizeof status - 1) {
    const ssize_t got = read(fd, status + filled, sizeof status - 1 - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  close(fd);
  status[filled] = '\0';
  const char *line = std::strstr(status, "\nUmask:");
  if (line == nullptr) {
    return fallback;
  }
  char *end = nullptr;
  const unsigned long umask = std::strtoul(line + 7, &end, 8);
  if (end == line + 7 || umask > 0777) {
    return fallback;
  }
  return 0666 & ~static_cast<mode_t>(umask);
}

static bool writeAll(int fd, const char *text, std::size_t length) {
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

// Gives the temporary file the owner and group of the target when they
// differ. A process that may not (EPERM) does not save: its file would put the
// target's mode bits to work for another owner or group.
static bool keepOwner(int fd, const struct stat &target) {
  struct stat own {};
  if (fstat(fd, &own) != 0) {
    return false;
  }
  return (own.st_uid == target.st_uid && own.st_gid == target.st_gid) ||
         fchown(fd, target.st_uid, target.st_gid) == 0;
}

// Steps 5 to 7 on the temporary file.
static bool fillTemporary(int fd, const char *text, std::size_t length, const Target &target) {
  if (!writeAll(fd, text, length) || (target.exists && !keepOwner(fd, target.status))) {
    return false;
  }
  const mode_t mode = target.exists ? target.status.st_mode & 07777 : newFileMode();
  return fchmod(fd, mode) == 0 && fsync(fd) == 0;
}

// Steps 3 to 9, with the text made and the target found.
static int replace(Paths *paths, const Target &target, const char *text, std::size_t length) {
  const int directory = openDirectory(paths->target);
  if (directory < 0) {
    return 0;
  }
  const std::size_t targetLength = std::strlen(paths->target);
  std::memcpy(paths->temporary, paths->target, targetLength);
  std::memcpy(paths->temporary + targetLength, kSuffix, sizeof kSuffix);
  const int fd = mkostemp(paths->temporary, O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    close(directory);
    errno = error;
    return 0;
  }
  bool done = fillTemporary(fd, text, length, target);
  int error = errno;
  // EINTR from close() leaves the descriptor closed on Linux, and the data
  // was flushed already.
  if (close(fd) != 0 && errno != EINTR && done) {
    done = false;
    error = errno;
  }
  if (done && rename(paths->temporary, paths->target) != 0) {
    done = false;
    error = errno;
  }
  if (!done) {
    unlink(paths->temporary);
    close(directory);
    errno = error;
    return 0;
  }
  // A file system that cannot flush a directory answers EINVAL: there is
  // nothing more to do there.
  const bool flushed = fsync(directory) == 0 || errno == EINVAL;
  error = errno;
  close(directory);
  errno = error;
  return flushed ? 1 : 0;
}

extern "C" int iniFileWrite(const iniFile *ini, const char *path) {
  if (ini == nullptr || path == nullptr) {
    errno = EINVAL;
    return 0;
  }
  const std::size_t pathLength = std::strlen(path);
  if (pathLength == 0) {
    errno = ENOENT;
    return 0;
  }
  if (path[pathLength - 1] == '/') {
    errno = EISDIR;
    return 0;
  }
  if (pathLength >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return 0;
  }
  std::size_t length = 0;
  char *text = iniFileFormat(ini, &length);
  if (text == nullptr) {
    return 0;
  }
  auto *paths = static_cast<Paths *>(std::malloc(sizeof(Paths)));
  if (paths == nullptr) {
    std::free(text);
    errno = ENOMEM;
    return 0;
  }
  std::memcpy(paths->target, path, pathLength + 1);
  Target target{};
  int result = 0;
  if (followLinks(paths, &target) && isReplaceable(paths->target, target)) {
    result = replace(paths, target, text, length);
  }
  const int error = errno;
  std::free(paths);
  std::free(text);
  errno = error;
  return result;
}
