#ifndef INISTORE_EDIT_H
#define INISTORE_EDIT_H

// The edit of one file shared by iniEditBegin, iniEditRead, iniEditCommit and
// iniEditRelease: the file is found once through its path as open() finds it,
// then known by its directory's descriptor and its name there; it is locked,
// read, and replaced by the save of iniSave.h relative to that directory.
//
// The lock is not the file itself, which anyone who may read it can flock(),
// but "<name>.inistore-lock" beside it: made without following a link, mode
// 0600, so only a process that may write the directory (and so replace the
// file) can open it. The kernel drops a flock() with the process that held
// it; the holder removes the lock file before it lets it go, and a waiter
// whose lock file was removed meanwhile locks the new one. Temporary files of
// the target's name whose process no longer exists are removed once the lock
// is held.

#include <dirent.h>
#include <signal.h>
#include <sys/file.h>

#include <cstdlib>

#include "iniSave.h"
#include "inistore.h"

struct iniEdit {
  int fd;          // the file, checked to be what directory/name names
  int directory;   // the directory the kernel opened it in
  int lock;        // the lock file, held with flock()
  bool created;    // the begin made the file (INI_EDIT_CREATE of a missing one)
  bool committed;  // the file holds what the edit asked for
  char name[NAME_MAX + 1];
  char lockName[NAME_MAX + 1];
  char *text;  // the bytes read, terminated; NULL until iniEditRead
  std::size_t length;
};

namespace inistore {

// The longest part of a target's name kept in its lock's name.
constexpr char kLockSuffix[] = ".inistore-lock";
constexpr std::size_t kLockStem = NAME_MAX - (sizeof kLockSuffix - 1);

inline double monotonicNow() {
  struct timespec clock {};
  clock_gettime(CLOCK_MONOTONIC, &clock);
  return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) / 1e9;
}

// Whether name in directory is the file open at fd, not through a link.
inline bool stillNamed(int directory, const char *name, int fd) {
  struct stat opened {};
  struct stat named {};
  return fstat(fd, &opened) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(opened, named);
}

// Fills the report of a refused edit, keeping errno. The directory is named
// as the kernel knows it, when it can tell.
inline void reportEdit(iniEditReport *report, int part, int directory, const char *name) {
  if (report == nullptr) {
    return;
  }
  const int error = errno;
  report->part = part;
  report->name[0] = '\0';
  report->directory[0] = '\0';
  if (name != nullptr) {
    static_cast<void>(std::snprintf(report->name, sizeof report->name, "%s", name));
  }
  if (directory >= 0) {
    char link[32];
    static_cast<void>(std::snprintf(link, sizeof link, "/proc/self/fd/%d", directory));
    const ssize_t length = readlink(link, report->directory, sizeof report->directory - 1);
    report->directory[length > 0 ? length : 0] = '\0';
  }
  errno = error;
}

// Opens path for reading and writing as open() does, without waiting for a
// FIFO's other end. With create, as open() with O_CREAT does (so that
// fs.protected_regular applies to a file that exists): a missing file, or the
// missing file that a dangling link names, is made, and *created says so.
inline int openEditTarget(const char *path, bool create, bool *created) {
  constexpr int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  *created = false;
  if (!create) {
    return open(path, flags);
  }
  int fd = open(path, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 || errno != EEXIST) {
    *created = fd >= 0;
    return fd;
  }
  struct stat named {};
  const bool dangling = lstat(path, &named) == 0 && S_ISLNK(named.st_mode) &&
                        stat(path, &named) != 0 && errno == ENOENT;
  fd = open(path, flags | O_CREAT, 0666);
  *created = fd >= 0 && dangling;
  return fd;
}

// Whether path now opens another file than the one of status: another edit
// replaced it while it was being found.
inline bool replacedSince(const char *path, const struct stat &status) {
  struct stat current {};
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool replaced = fstat(fd, &current) == 0 && !sameFile(current, status);
  close(fd);
  return replaced;
}

// Removes the temporary files of name that processes which no longer exist
// left in directory, and nothing else.
inline void removeLeftovers(int directory, const char *name) {
  const std::size_t length = std::strlen(name);
  const std::size_t stem = length < kTemporaryStem ? length : kTemporaryStem;
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *entries = listing < 0 ? nullptr : fdopendir(listing);
  if (entries == nullptr) {
    if (listing >= 0) {
      close(listing);
    }
    return;
  }
  while (const struct dirent *entry = readdir(entries)) {
    const char *rest = entry->d_name + stem;
    if (std::strncmp(entry->d_name, name, stem) != 0 || std::strncmp(rest, ".tmp-", 5) != 0) {
      continue;
    }
    long pid = 0;
    std::size_t digits = 0;
    for (rest += 5; digits < 10 && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
      pid = pid * 10 + (rest[digits] - '0');
    }
    rest += digits;
    if (digits == 0 || pid <= 0 || pid > INT_MAX || *rest != '.') {
      continue;
    }
    std::size_t letters = 0;
    for (++rest;
         letters < 6 && rest[letters] != '\0' && std::strchr("/.", rest[letters]) == nullptr;
         ++letters) {
    }
    struct stat status {};
    if (letters == 6 && rest[6] == '\0' && kill(static_cast<pid_t>(pid), 0) != 0 &&
        errno == ESRCH && fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      unlinkat(directory, entry->d_name, 0);
    }
  }
  closedir(entries);
}

// A lock file that this library made: an empty regular file of mode 0600
// owned by the effective user (a link is not opened at all).
inline bool isLockFile(int lock) {
  struct stat status {};
  return fstat(lock, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 07777) == 0600 && status.st_size == 0;
}

enum class Locked { held, refused, busy };

// Locks edit->lockName in edit->directory, waiting until deadline.
inline Locked takeLock(iniEdit *edit, double deadline, iniEditReport *report) {
  for (;;) {
    edit->lock = openat(edit->directory, edit->lockName,
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (edit->lock < 0) {
      reportEdit(report,
                 errno == ELOOP || errno == EISDIR ? INI_EDIT_AT_LOCK : INI_EDIT_AT_DIRECTORY,
                 edit->directory, edit->lockName);
      return Locked::refused;
    }
    if (!isLockFile(edit->lock)) {
      close(edit->lock);
      edit->lock = -1;
      errno = EEXIST;
      reportEdit(report, INI_EDIT_AT_LOCK, edit->directory, edit->lockName);
      return Locked::refused;
    }
    while (flock(edit->lock, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        closeKeeping(edit->lock);
        edit->lock = -1;
        reportEdit(report, INI_EDIT_AT_LOCK, edit->directory, edit->lockName);
        return Locked::refused;
      }
      if (monotonicNow() >= deadline) {
        close(edit->lock);
        edit->lock = -1;
        errno = EWOULDBLOCK;
        reportEdit(report, INI_EDIT_AT_BUSY, edit->directory, edit->lockName);
        return Locked::busy;
      }
      const struct timespec pause = {0, 2000000};
      nanosleep(&pause, nullptr);
    }
    if (stillNamed(edit->directory, edit->lockName, edit->lock)) {
      return Locked::held;
    }
    close(edit->lock);  // removed by the edit that held it
    edit->lock = -1;
  }
}

// Reads fd from its start to its end into one malloc() block, terminated.
inline char *readWhole(int fd, std::size_t size, std::size_t *length) {
  std::size_t filled = 0;
  char *text = static_cast<char *>(std::malloc(size + 1));
  if (text == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  for (;;) {
    if (filled == size) {
      const std::size_t larger = size < 4096 ? 4096 : size * 2;
      char *grown =
          size > SIZE_MAX / 2 - 1 ? nullptr : static_cast<char *>(std::realloc(text, larger + 1));
      if (grown == nullptr) {
        std::free(text);
        errno = ENOMEM;
        return nullptr;
      }
      text = grown;
      size = larger;
    }
    const ssize_t got = pread(fd, text + filled, size - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      const int error = errno;
      std::free(text);
      errno = error;
      return nullptr;
    }
    if (got == 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  text[filled] = '\0';
  *length = filled;
  return text;
}

// Closes what the edit holds open, keeping errno.
inline void closeEdit(iniEdit *edit) {
  const int error = errno;
  if (edit->lock >= 0) {
    close(edit->lock);
  }
  if (edit->directory >= 0) {
    close(edit->directory);
  }
  if (edit->fd >= 0) {
    close(edit->fd);
  }
  edit->lock = -1;
  edit->directory = -1;
  edit->fd = -1;
  errno = error;
}

// Removes the file that the begin made, when its name still names it.
inline void removeMade(const iniEdit *edit) {
  const int error = errno;
  if (edit->created && stillNamed(edit->directory, edit->name, edit->fd)) {
    unlinkat(edit->directory, edit->name, 0);
  }
  errno = error;
}

// Removes the lock file when it is still the one held, keeping errno.
inline void removeLock(const iniEdit *edit) {
  const int error = errno;
  if (edit->lock >= 0 && stillNamed(edit->directory, edit->lockName, edit->lock)) {
    unlinkat(edit->directory, edit->lockName, 0);
  }
  errno = error;
}

}  // namespace inistore

#endif
