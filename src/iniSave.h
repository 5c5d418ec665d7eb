#ifndef INISTORE_SAVE_H
#define INISTORE_SAVE_H

// The saves and the edit of a file: iniFileWrite, iniBytesSave and
// iniBytesSaveAt, and iniEditBegin, iniEditRead, iniEditCommit,
// iniEditCancel and iniEditRelease.
//
// Finding the file. The path's directory part is opened by the kernel (which
// follows links there, with its protections); from then on everything works
// relative to that directory's descriptor, so a directory renamed meanwhile,
// a working directory deeper than PATH_MAX or a missing /proc change nothing.
// A symbolic link as the last component is followed here, one hop at a time,
// as the kernel follows it with fs.protected_symlinks set: not when it stands
// in a sticky world-writable directory and belongs neither to the caller nor
// to the directory's owner. A file that exists is opened for reading only,
// without following a link, and only once it is seen to be a regular file,
// so no FIFO or device is ever opened; replacing it needs the right to write
// it (checked as open() for writing would) and the directory's.
//
// The save, relative to that directory:
//   1. "<stem>.tmp-inistore.<eight letters>" is created there exclusively, not
//      through a link, mode 0600 (the stem is the target's name cut to
//      kStem bytes), and held with flock() for as long as it exists: that is
//      how a clean-up tells a live save's file from a killed one's, in any
//      PID namespace. It is given the target's owner at once;
//   2. fill() writes every byte of the new text into it;
//   3. it is flushed (fsync), then given the target's mode (a new file: 0666
//      less the umask, as the kernel gave it when the file was made);
//   4. the name is checked, without following a link: for an edit, to be
//      still the file read (or still missing); for a save through a path, to
//      be no link and no directory;
//   5. it is renamed over that name (a missing file: without replacing one
//      that appeared), the one step others see, and atomic;
//   6. the directory is flushed (fsync), so that the rename survives a crash.
// A failure at steps 1 to 5 removes the temporary file and leaves the target
// as it was; the errno of the failing step is kept through the clean-up.
//
// The lock of an edit is not the file itself, which anyone who may read it
// can flock(), but "<stem>.inistore-lock" beside it: an empty regular file of
// mode 0600 with one link, owned by the file's owner (or by the user who
// made it; root makes it unnamed, gives it away and then links it in),
// opened for reading only and never through a link, held with flock(). Every user who may replace
// the file (its owner, root) opens the same lock, so their edits wait for each other; no one else
// can open it. A umask cannot narrow it (it is opened for reading, and its mode is set after it is
// made), a kill leaves it valid (the kernel drops the flock()), and a file that any other user
// planted under its name is refused, never written. The holder removes the lock file before it lets
// it go; a waiter whose lock file was removed meanwhile locks the new one.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inistore.h"

struct iniEdit {
  int directory;  // the directory the file was found in
  int fd;         // the file, opened for reading; -1 when it is missing
  struct stat status;
  uid_t owner;  // of the file, or the caller when it is missing
  gid_t group;
  int lock;           // the lock file, held with flock(); -1 when none
  bool ownDirectory;  // directory and fd are closed with the edit
  bool committed;
  char name[NAME_MAX + 1];
  char lockName[NAME_MAX + 1];
  char *text;  // the bytes read, terminated; NULL until iniEditRead
  std::size_t length;
  // The temporary file of a save in progress, for iniEditCancel() from a
  // signal handler: named is set once temporary holds its whole name.
  volatile sig_atomic_t named;
  int temporaryFd;
  char temporary[NAME_MAX + 1];
};

namespace inistore {

// Writes the new text into fd: 1, or 0 with errno.
using SaveFill = int (*)(void *context, int fd);

// The longest part of a target's name kept in its temporary and lock names:
// room is left for kTemporaryMark and eight letters.
constexpr std::size_t kStem = NAME_MAX - 22;
constexpr char kLockSuffix[] = ".inistore-lock";
constexpr char kTemporaryMark[] = ".tmp-inistore.";
constexpr std::size_t kTemporaryLetters = 8;
constexpr int kMostLinks = 40;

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

inline double monotonicNow() {
  struct timespec clock {};
  clock_gettime(CLOCK_MONOTONIC, &clock);
  return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) / 1e9;
}

// Whether name in directory is the file open at fd, not through a link.
// Only calls that are safe in a signal handler.
inline bool stillNamed(int directory, const char *name, int fd) {
  struct stat opened {};
  struct stat named {};
  return fd >= 0 && fstat(fd, &opened) == 0 &&
         fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
}

inline void newEdit(iniEdit *edit) {
  edit->directory = -1;
  edit->fd = -1;
  edit->status = {};
  edit->owner = geteuid();
  edit->group = getegid();
  edit->lock = -1;
  edit->ownDirectory = true;
  edit->committed = false;
  edit->name[0] = '\0';
  edit->lockName[0] = '\0';
  edit->text = nullptr;
  edit->length = 0;
  edit->named = 0;
  edit->temporaryFd = -1;
  edit->temporary[0] = '\0';
}

// Fills the report of a refused edit, keeping errno. The directory is named
// as the kernel knows it, when /proc can tell.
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

// Reads a setting of fs.protected_symlinks or fs.protected_regular (one
// digit); 1, as the kernel is usually set, when it cannot be read.
inline int protection(const char *knob) {
  char path[64];
  static_cast<void>(std::snprintf(path, sizeof path, "/proc/sys/fs/%s", knob));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return 1;
  }
  char value[8] = {};
  const ssize_t got = read(fd, value, sizeof value - 1);
  close(fd);
  return got > 0 && value[0] >= '0' && value[0] <= '9' ? value[0] - '0' : 1;
}

// Whether a directory of that status is sticky and writable by others in the
// sense of the kernel's protections (group too from level 2 on).
inline bool openToOthers(const struct stat &directory, int level) {
  return level >= 1 && (directory.st_mode & S_ISVTX) != 0 &&
         ((directory.st_mode & S_IWOTH) != 0 || (level >= 2 && (directory.st_mode & S_IWGRP) != 0));
}

// Opens the directory part of text relative to at (all of it when
// whole); *base points to the last component. A text ending in '/' has no
// last component (EISDIR).
inline int openDirectoryPart(int at, const char *text, const char **base) {
  const char *slash = std::strrchr(text, '/');
  if (slash == nullptr) {
    *base = text;
    return openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  *base = slash + 1;
  if (**base == '\0') {
    errno = EISDIR;
    return -1;
  }
  const std::size_t length = slash == text ? 1 : static_cast<std::size_t>(slash - text);
  if (length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  char part[PATH_MAX];
  std::memcpy(part, text, length);
  part[length] = '\0';
  return openat(at, part, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The directory and name under which fd was opened, from /proc/self/fd: for
// a path that the kernel alone can follow (a link of /proc such as
// /dev/fd/N). A file that no longer has a name (deleted) is ENOENT; so is a
// name in the directory that is not fd's file any more.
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

enum class Found { done, refused, again };

// The file at a link of /proc (/proc/self/fd/N, /dev/fd/N): opened by the
// kernel, which alone can follow it, then found by /proc.
inline Found findThroughProc(iniEdit *edit, const char *path, iniEditReport *report) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status {};
  if (fd < 0 || fstat(fd, &status) != 0) {
    if (fd >= 0) {
      closeKeeping(fd);
    }
    reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return Found::refused;
  }
  if (!S_ISREG(status.st_mode)) {
    close(fd);
    errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return Found::refused;
  }
  if (!locate(fd, &edit->directory, edit->name, sizeof edit->name)) {
    const bool deleted = status.st_nlink == 0 || (fstat(fd, &status) == 0 && status.st_nlink == 0);
    if (deleted) {
      errno = ENOENT;
    }
    closeKeeping(fd);
    edit->directory = -1;
    reportEdit(report, deleted ? INI_EDIT_AT_NAME : INI_EDIT_AT_FILE, -1, nullptr);
    return Found::refused;
  }
  edit->fd = fd;
  edit->status = status;
  return Found::done;
}

// Finds path: its directory and name, and the file opened for reading, or
// fd -1 when it is missing and create is set. The caller's right to write a
// file that exists is checked as open() for writing checks it.
inline Found findTarget(iniEdit *edit, const char *path, bool create, iniEditReport *report) {
  const char *base = nullptr;
  int directory = openDirectoryPart(AT_FDCWD, path, &base);
  if (directory < 0) {
    reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return Found::refused;
  }
  char link[PATH_MAX];
  char hop[NAME_MAX + 1];
  const uid_t caller = geteuid();
  for (int hops = 0;; ++hops) {
    struct stat named {};
    struct stat place {};
    if (hops > kMostLinks) {
      errno = ELOOP;
      break;
    }
    if (std::strlen(base) > NAME_MAX) {
      errno = ENAMETOOLONG;
      break;
    }
    if (std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
      errno = EISDIR;
      break;
    }
    if (fstat(directory, &place) != 0) {
      break;
    }
    if (fstatat(directory, base, &named, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !create) {
        break;
      }
      std::memcpy(edit->name, base, std::strlen(base) + 1);
      edit->directory = directory;
      return Found::done;  // missing: made by the save
    }
    if (S_ISLNK(named.st_mode)) {
      struct statfs system {};
      if (fstatfs(directory, &system) == 0 && system.f_type == 0x9fa0 /* proc */) {
        close(directory);
        return findThroughProc(edit, path, report);
      }
      if (named.st_uid != caller && named.st_uid != place.st_uid && openToOthers(place, 1) &&
          protection("protected_symlinks") != 0) {
        errno = EACCES;
        break;
      }
      const ssize_t length = readlinkat(directory, base, link, sizeof link);
      if (length < 0) {
        if (errno == ENOENT || errno == EINVAL) {
          continue;  // replaced meanwhile: looked at again
        }
        break;
      }
      if (static_cast<std::size_t>(length) >= sizeof link) {
        errno = ENAMETOOLONG;
        break;
      }
      link[length] = '\0';
      const int next = openDirectoryPart(directory, link, &base);
      if (next < 0) {
        break;
      }
      close(directory);
      directory = next;
      // The next hop reads links into link again: its name is kept apart.
      const std::size_t nameLength = std::strlen(base);
      if (nameLength > NAME_MAX) {
        errno = ENAMETOOLONG;
        break;
      }
      std::memcpy(hop, base, nameLength + 1);
      base = hop;
      continue;
    }
    if (S_ISDIR(named.st_mode) || !S_ISREG(named.st_mode)) {
      errno = S_ISDIR(named.st_mode) ? EISDIR : EINVAL;
      break;
    }
    // The setting is read only where it may matter: another user's file in
    // a sticky directory.
    if (create && named.st_uid != caller && named.st_uid != place.st_uid &&
        (place.st_mode & S_ISVTX) != 0 && openToOthers(place, protection("protected_regular"))) {
      errno = EACCES;  // as open() with O_CREAT answers there
      break;
    }
    const int fd =
        openat(directory, base, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP || errno == ENOENT) {
        continue;  // replaced meanwhile: looked at again
      }
      break;
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !sameFile(opened, named)) {
      close(fd);
      continue;
    }
    if (faccessat(directory, base, W_OK, AT_EACCESS) != 0) {
      closeKeeping(fd);
      break;
    }
    std::memcpy(edit->name, base, std::strlen(base) + 1);
    edit->directory = directory;
    edit->fd = fd;
    edit->status = opened;
    return Found::done;
  }
  closeKeeping(directory);
  reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
  return Found::refused;
}

inline void setOwner(iniEdit *edit) {
  if (edit->fd >= 0) {
    edit->owner = edit->status.st_uid;
    edit->group = edit->status.st_gid;
  }
  static_cast<void>(std::snprintf(edit->lockName, sizeof edit->lockName, "%.*s%s",
                                  static_cast<int>(kStem), edit->name, kLockSuffix));
}

// Refuses a lock file that no edit made: anything but an empty regular file
// with one link, no rights for others, owned by the file's owner or the
// caller. errno says why: ELOOP for a link, EISDIR for a directory, EEXIST
// for anything else.
inline bool isLockFile(const iniEdit *edit, const struct stat &status) {
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_size != 0 ||
      (status.st_mode & 07177) != 0 ||
      (status.st_uid != edit->owner && status.st_uid != geteuid())) {
    errno = EEXIST;
    return false;
  }
  return true;
}

// Opens the lock file, making it when missing. -1 with the report filled;
// -2 (errno EACCES) for a lock file that this user may not open, which may be
// one that root is making for the file's owner this very moment.
inline int openLock(iniEdit *edit, iniEditReport *report) {
  constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (;;) {
    int lock = openat(edit->directory, edit->lockName, flags);
    if (lock < 0 && errno == ENOENT && edit->owner != geteuid()) {
      // Made for another owner (root editing a user's file): unnamed first,
      // given to that owner, then linked in, so that no kill leaves a lock
      // file the owner cannot open. Where that cannot be done, as below.
      const int made = openat(edit->directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
      if (made >= 0) {
        const bool linked =
            fchown(made, edit->owner, static_cast<gid_t>(-1)) == 0 && fchmod(made, 0600) == 0 &&
            (linkat(made, "", edit->directory, edit->lockName, AT_EMPTY_PATH) == 0 ||
             errno == EEXIST);
        close(made);
        if (linked) {
          continue;  // opened for reading as any other lock file
        }
      }
      errno = ENOENT;  // still missing: made as below
    }
    if (lock < 0 && errno == ENOENT) {
      lock = openat(edit->directory, edit->lockName, flags | O_CREAT | O_EXCL, 0600);
      if (lock < 0 && errno == EEXIST) {
        continue;
      }
      if (lock < 0) {
        reportEdit(report, INI_EDIT_AT_DIRECTORY, edit->directory, edit->lockName);
        return -1;
      }
      // The umask may have narrowed it; another owner is given it so that
      // the file's owner can open it too.
      static_cast<void>(fchmod(lock, 0600));
      if (edit->owner != geteuid()) {
        static_cast<void>(fchown(lock, edit->owner, static_cast<gid_t>(-1)));
      }
    }
    if (lock < 0) {
      reportEdit(report, INI_EDIT_AT_LOCK, edit->directory, edit->lockName);
      return errno == EACCES ? -2 : -1;
    }
    struct stat status {};
    if (fstat(lock, &status) != 0) {
      closeKeeping(lock);
      reportEdit(report, INI_EDIT_AT_LOCK, edit->directory, edit->lockName);
      return -1;
    }
    if (status.st_nlink == 0) {
      close(lock);  // removed by the edit that held it, just now
      continue;
    }
    if (!isLockFile(edit, status)) {
      closeKeeping(lock);
      reportEdit(report, INI_EDIT_AT_LOCK, edit->directory, edit->lockName);
      return -1;
    }
    return lock;
  }
}

enum class Locked { held, refused, busy };

// Locks edit->lockName in edit->directory, waiting until deadline.
inline Locked takeLock(iniEdit *edit, double deadline, iniEditReport *report) {
  for (;;) {
    edit->lock = openLock(edit, report);
    if (edit->lock == -2 && monotonicNow() < deadline) {
      edit->lock = -1;  // waited for as for a lock held, until the deadline
      const struct timespec pause = {0, 2000000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (edit->lock < 0) {
      edit->lock = -1;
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
        reportEdit(report, INI_EDIT_AT_BUSY, -1, edit->lockName);
        return Locked::busy;
      }
      const struct timespec pause = {0, 2000000};
      nanosleep(&pause, nullptr);
    }
    if (stillNamed(edit->directory, edit->lockName, edit->lock)) {
      struct stat status {};
      if (geteuid() == 0 && fstat(edit->lock, &status) == 0 && status.st_uid != edit->owner) {
        // Made by root for another owner and killed before it gave it away.
        static_cast<void>(fchown(edit->lock, edit->owner, static_cast<gid_t>(-1)));
      }
      return Locked::held;
    }
    close(edit->lock);  // removed by the edit that held it
    edit->lock = -1;
  }
}

// Whether a name has the exact form of a temporary file of a target whose
// name begins with the stem.
inline bool isTemporaryName(const char *entry, const char *stem, std::size_t length) {
  constexpr std::size_t mark = sizeof kTemporaryMark - 1;
  if (std::strncmp(entry, stem, length) != 0 ||
      std::strncmp(entry + length, kTemporaryMark, mark) != 0) {
    return false;
  }
  const char *rest = entry + length + mark;
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
    const char c = rest[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return rest[kTemporaryLetters] == '\0';
}

// Removes the temporary files that killed saves of the file left beside it,
// and nothing else: of the exact form, a regular file with one link, owned
// by the caller or by the file's owner, of mode 0600 (or the file's own
// mode, which a save gives its file in the instant before the rename), and
// held by no save: a live save holds its file with flock() while it exists,
// so taking that lock shows its maker gone, in whatever PID namespace it ran.
inline void removeLeftovers(const iniEdit *edit) {
  const std::size_t length = std::strlen(edit->name);
  const std::size_t stem = length < kStem ? length : kStem;
  const int listing = openat(edit->directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *entries = listing < 0 ? nullptr : fdopendir(listing);
  if (entries == nullptr) {
    if (listing >= 0) {
      close(listing);
    }
    return;
  }
  const uid_t caller = geteuid();
  while (const struct dirent *entry = readdir(entries)) {
    struct stat status {};
    if (!isTemporaryName(entry->d_name, edit->name, stem) ||
        fstatat(edit->directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_nlink != 1 ||
        ((status.st_mode & 07777) != 0600 &&
         (edit->fd < 0 || (status.st_mode & 07777) != (edit->status.st_mode & 07777))) ||
        (status.st_uid != caller && status.st_uid != edit->owner)) {
      continue;
    }
    const int fd = openat(edit->directory, entry->d_name,
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat opened {};
    if (fstat(fd, &opened) == 0 && sameFile(opened, status) && opened.st_nlink == 1 &&
        opened.st_mode == status.st_mode && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        stillNamed(edit->directory, entry->d_name, fd)) {
      unlinkat(edit->directory, entry->d_name, 0);
    }
    close(fd);
  }
  closedir(entries);
}

// Creates and locks the temporary file of edit->name; its name goes to
// edit->temporary. A missing target's file gets the mode the kernel gives a
// new file (0666 less the umask, or a default ACL's), which *mode receives,
// and is then narrowed to 0600 while it is written.
inline int createTemporary(iniEdit *edit, mode_t *mode) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t length = std::strlen(edit->name);
  const std::size_t stem = length < kStem ? length : kStem;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t state =
      static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
      reinterpret_cast<std::uintptr_t>(&now) ^ (static_cast<std::uint64_t>(getpid()) << 40);
  const bool fresh = edit->fd < 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[kTemporaryLetters + 1];
    for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      tail[i] = letters[(state >> 33) % (sizeof letters - 1)];
    }
    tail[kTemporaryLetters] = '\0';
    edit->named = 0;
    const int made = std::snprintf(edit->temporary, sizeof edit->temporary, "%.*s%s%s",
                                   static_cast<int>(stem), edit->name, kTemporaryMark, tail);
    if (made < 0 || made > NAME_MAX) {
      errno = ENAMETOOLONG;
      return -1;
    }
    // The file and the record of it come into being together for
    // iniEditCancel(): a signal handled between the two would find a file
    // it cannot tell for its own, and leave it.
    sigset_t every;
    sigset_t before;
    sigfillset(&every);
    pthread_sigmask(SIG_BLOCK, &every, &before);
    edit->named = 1;
    const int fd =
        openat(edit->directory, edit->temporary,
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fresh ? 0666 : 0600);
    const int error = errno;
    if (fd < 0) {
      edit->named = 0;
    } else {
      edit->temporaryFd = fd;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    if (fd < 0) {
      if (errno == EEXIST) {
        continue;
      }
      return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || (fresh && fchmod(fd, 0600) != 0)) {
      return -1;
    }
    *mode = fresh ? status.st_mode & 07777 : edit->status.st_mode & 07777;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(edit->directory, edit->temporary, fd)) {
      return fd;
    }
    // Taken for a leftover by a clean-up before it was locked: another name.
    close(fd);
    edit->temporaryFd = -1;
    edit->named = 0;
  }
  errno = EEXIST;
  return -1;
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

// Removes the temporary file when it is still the one made. Only calls that
// are safe in a signal handler.
inline void removeTemporary(iniEdit *edit) {
  const int error = errno;
  if (edit->named != 0 && stillNamed(edit->directory, edit->temporary, edit->temporaryFd)) {
    unlinkat(edit->directory, edit->temporary, 0);
  }
  edit->named = 0;
  errno = error;
}

// Whether the name may be renamed over: for an edit (strict) it is still the
// file found, or still missing; else it is no link and no directory.
inline bool nameStands(const iniEdit *edit, bool strict) {
  struct stat named {};
  if (fstatat(edit->directory, edit->name, &named, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT && (edit->fd < 0 || !strict);
  }
  if (strict) {
    return edit->fd >= 0 && sameFile(named, edit->status);
  }
  return S_ISREG(named.st_mode);
}

// Steps 1 to 6: replaces the file of the edit with what fill() writes.
inline int save(iniEdit *edit, bool strict, SaveFill fill, void *context) {
  mode_t mode = 0600;
  const int fd = createTemporary(edit, &mode);
  bool done = fd >= 0;
  if (done && edit->fd >= 0 && !keepOwner(fd, edit->status)) {
    done = false;
  }
  // Flushed before it gets its mode, so that a kill leaves it of mode 0600,
  // as the clean-up knows it, in all but the last instant before the rename.
  done = done && fill(context, fd) == 1 && fsync(fd) == 0 && fchmod(fd, mode) == 0;
  int error = errno;
  if (done && !nameStands(edit, strict)) {
    done = false;
    error = ESTALE;
  }
  if (done) {
    if (edit->fd >= 0 || !strict) {
      done = renameat(edit->directory, edit->temporary, edit->directory, edit->name) == 0;
    } else {
      // A missing file: never over one that appeared meanwhile.
      done = renameat2(edit->directory, edit->temporary, edit->directory, edit->name,
                       RENAME_NOREPLACE) == 0;
      if (!done && (errno == EINVAL || errno == ENOSYS)) {
        done = linkat(edit->directory, edit->temporary, edit->directory, edit->name, 0) == 0;
        if (done) {
          unlinkat(edit->directory, edit->temporary, 0);
        }
      }
      if (!done && errno == EEXIST) {
        errno = ESTALE;
      }
    }
    error = errno;
    if (done) {
      edit->named = 0;
    }
  }
  if (!done) {
    removeTemporary(edit);
  }
  if (edit->temporaryFd >= 0) {
    close(edit->temporaryFd);  // the flush is done: EINTR or EIO here change nothing
    edit->temporaryFd = -1;
  }
  if (!done) {
    errno = error;
    return 0;
  }
  // A file system that cannot flush a directory answers EINVAL: there is
  // nothing more to do there.
  return fsync(edit->directory) == 0 || errno == EINVAL ? 1 : 0;
}

// Removes the lock file when it is still the one held, and lets it go.
// Only calls that are safe in a signal handler, but for close().
inline void removeLock(iniEdit *edit) {
  const int error = errno;
  if (edit->lock >= 0 && stillNamed(edit->directory, edit->lockName, edit->lock)) {
    unlinkat(edit->directory, edit->lockName, 0);
  }
  errno = error;
}

// Closes what the edit holds open, keeping errno.
inline void closeEdit(iniEdit *edit) {
  const int error = errno;
  if (edit->lock >= 0) {
    close(edit->lock);
  }
  if (edit->ownDirectory) {
    if (edit->directory >= 0) {
      close(edit->directory);
    }
    if (edit->fd >= 0) {
      close(edit->fd);
    }
  }
  edit->lock = -1;
  edit->directory = -1;
  edit->fd = -1;
  errno = error;
}

// Finds and locks the file for an edit, waiting until deadline (HUGE_VAL:
// without end). The clean-up of leftovers follows the lock.
inline Found beginOnce(iniEdit *edit, const char *path, bool create, double deadline,
                       iniEditReport *report) {
  const Found found = findTarget(edit, path, create, report);
  if (found != Found::done) {
    return found;
  }
  setOwner(edit);
  if (takeLock(edit, deadline, report) != Locked::held) {
    closeEdit(edit);
    return Found::refused;
  }
  struct stat named {};
  if (!(edit->fd >= 0 ? stillNamed(edit->directory, edit->name, edit->fd)
                      : fstatat(edit->directory, edit->name, &named, AT_SYMLINK_NOFOLLOW) != 0 &&
                            errno == ENOENT)) {
    // Replaced, removed or made by another edit before the lock was taken:
    // the path is followed again.
    removeLock(edit);
    closeEdit(edit);
    return Found::again;
  }
  removeLeftovers(edit);
  return Found::done;
}

// The save of iniFileWrite and iniBytesSave, through path: the last rename of
// saves made at once wins.
inline int savePath(const char *path, SaveFill fill, void *context) {
  if (path == nullptr) {
    errno = EINVAL;
    return 0;
  }
  if (path[0] == '\0') {
    errno = ENOENT;
    return 0;
  }
  iniEdit edit;
  newEdit(&edit);
  if (findTarget(&edit, path, true, nullptr) != Found::done) {
    return 0;
  }
  const int result = save(&edit, false, fill, context);
  closeEdit(&edit);
  return result;
}

}  // namespace inistore

#endif
