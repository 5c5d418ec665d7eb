/* The one file that set and del edit: found once through the path as open()
 * finds it, then known by its directory's descriptor and its name there.
 * The lock is not the file itself, which anyone who may read it can flock(),
 * but "<name>.inistore-lock" beside it: made without following a link, mode
 * 0600, so only a process that may write the directory (and so replace the
 * file) can open it. The kernel drops a flock() with the process that held
 * it; the holder removes the lock file before it lets it go, and a waiter
 * whose lock file was removed meanwhile locks the new one. */
#define _DEFAULT_SOURCE /* flock(), kill() */

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "cli.h"

/* As the library names temporary files: "<stem>.tmp-<pid>.<six letters>",
 * the stem being the target's name cut to its first 233 bytes. */
enum { TEMPORARY_STEM = NAME_MAX - 22, LOCK_STEM = NAME_MAX - 14 };
static const char lockSuffix[] = ".inistore-lock";

static int sameFile(const struct stat *a, const struct stat *b) {
  return a->st_dev == b->st_dev && a->st_ino == b->st_ino;
}

/* Whether name in directory is the file open at fd, not through a link. */
static int stillNamed(int directory, const char *name, int fd) {
  struct stat opened;
  struct stat named;
  return fstat(fd, &opened) == 0 && fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(&opened, &named);
}

static double now(void) {
  struct timespec clock;
  clock_gettime(CLOCK_MONOTONIC, &clock);
  return (double)clock.tv_sec + (double)clock.tv_nsec / 1e9;
}

/* Opens path for reading and writing as open() does, without waiting for a
 * FIFO's other end. With create, as open() with O_CREAT does (so that
 * fs.protected_regular applies to a file that exists): a missing file, or
 * the missing file that a dangling link names, is made, and *created says
 * so. */
static int openTarget(const char *path, int create, int *created) {
  const int flags = O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  struct stat named;
  int dangling;
  int fd;
  *created = 0;
  if (!create) {
    return open(path, flags);
  }
  fd = open(path, flags | O_CREAT | O_EXCL, 0666);
  if (fd >= 0 || errno != EEXIST) {
    *created = fd >= 0;
    return fd;
  }
  dangling = lstat(path, &named) == 0 && S_ISLNK(named.st_mode) && stat(path, &named) != 0 &&
             errno == ENOENT;
  fd = open(path, flags | O_CREAT, 0666);
  *created = fd >= 0 && dangling;
  return fd;
}

/* Removes the temporary files of name that processes which no longer exist
 * left in directory, and nothing else. */
static void removeLeftovers(int directory, const char *name) {
  const size_t stem = strlen(name) < TEMPORARY_STEM ? strlen(name) : TEMPORARY_STEM;
  const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR *entries = listing < 0 ? NULL : fdopendir(listing);
  const struct dirent *entry;
  if (entries == NULL) {
    if (listing >= 0) {
      close(listing);
    }
    return;
  }
  while ((entry = readdir(entries)) != NULL) {
    const char *rest = entry->d_name + stem;
    long pid = 0;
    size_t digits = 0;
    size_t letters = 0;
    struct stat status;
    if (strncmp(entry->d_name, name, stem) != 0 || strncmp(rest, ".tmp-", 5) != 0) {
      continue;
    }
    for (rest += 5; digits < 10 && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
      pid = pid * 10 + (rest[digits] - '0');
    }
    rest += digits;
    if (digits == 0 || pid <= 0 || pid > INT_MAX || *rest != '.') {
      continue;
    }
    for (++rest; letters < 6 && rest[letters] != '\0' && strchr("/.", rest[letters]) == NULL;
         ++letters) {
    }
    if (letters != 6 || rest[6] != '\0') {
      continue;
    }
    if (kill((pid_t)pid, 0) != 0 && errno == ESRCH &&
        fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      unlinkat(directory, entry->d_name, 0);
    }
  }
  closedir(entries);
}

/* Refuses a lock file that this process did not make: a link, or anything
 * but an empty regular file of mode 0600 owned by the effective user. */
static int isLockFile(int lock) {
  struct stat status;
  return fstat(lock, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == geteuid() &&
         (status.st_mode & 07777) == 0600 && status.st_size == 0;
}

/* Whether path now opens another file than the one of status: another edit
 * replaced it while it was being found. */
static int replacedSince(const char *path, const struct stat *status) {
  struct stat current;
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int replaced;
  if (fd < 0) {
    return 0;
  }
  replaced = fstat(fd, &current) == 0 && !sameFile(&current, status);
  close(fd);
  return replaced;
}

static void closeTarget(editFile *file) {
  if (file->directory >= 0) {
    close(file->directory);
  }
  close(file->fd);
  file->directory = -1;
  file->fd = -1;
}

/* Locks file->lockName in file->directory, waiting until deadline and
 * saying so once at *announceAt. 1 when held; 0 after a message; 2 after a
 * message when another edit still held it at the deadline. */
static int takeLock(editFile *file, double deadline, double *announceAt) {
  for (;;) {
    file->lock = openat(file->directory, file->lockName,
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (file->lock < 0) {
      directoryError(file->directory, strerror(errno));
      return 0;
    }
    if (!isLockFile(file->lock)) {
      fprintf(stderr,
              "inistore: %s: %s is not a lock file of inistore (an empty file of mode 0600 "
              "owned by this user); the file is left alone\n",
              file->path, file->lockName);
      close(file->lock);
      file->lock = -1;
      return 0;
    }
    while (flock(file->lock, LOCK_EX | LOCK_NB) != 0) {
      const struct timespec pause = {0, 2000000};
      const double at = now();
      if (errno != EWOULDBLOCK && errno != EINTR) {
        fileError(file->path, strerror(errno));
        close(file->lock);
        file->lock = -1;
        return 0;
      }
      if (at >= deadline) {
        fileError(file->path, "gave up waiting for another edit to finish");
        close(file->lock);
        file->lock = -1;
        return 2;
      }
      if (*announceAt > 0 && at >= *announceAt) {
        fileError(file->path, "waiting for another edit to finish");
        *announceAt = 0;
      }
      nanosleep(&pause, NULL);
    }
    if (stillNamed(file->directory, file->lockName, file->lock)) {
      return 1;
    }
    close(file->lock); /* removed by the edit that held it */
    file->lock = -1;
  }
}

int editOpen(editFile *file, const char *path, int create, long waitSeconds) {
  const double start = now();
  const double deadline = start + (double)waitSeconds;
  double announceAt = start + 1.0;
  file->path = path;
  file->lock = -1;
  for (;;) {
    struct stat status;
    int flags;
    int locked;
    file->directory = -1;
    file->fd = openTarget(path, create, &file->created);
    if (file->fd < 0) {
      return fileError(path, strerror(errno));
    }
    if (fstat(file->fd, &status) != 0) {
      const int error = errno;
      closeTarget(file);
      return fileError(path, strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
      closeTarget(file);
      return fileError(path, "not a regular file");
    }
    flags = fcntl(file->fd, F_GETFL);
    if (flags < 0 || fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !iniFileLocate(file->fd, &file->directory, file->name, sizeof file->name)) {
      const int error = errno;
      file->directory = -1;
      if (error == ENOENT && replacedSince(path, &status)) {
        closeTarget(file);
        if (now() >= deadline) {
          return fileError(path, "gave up waiting for another edit to finish");
        }
        continue;
      }
      fstat(file->fd, &status);
      closeTarget(file);
      return fileError(path, status.st_nlink == 0 ? "the file has been deleted" : strerror(error));
    }
    snprintf(file->lockName, sizeof file->lockName, "%.*s%s", (int)LOCK_STEM, file->name,
             lockSuffix);
    locked = takeLock(file, deadline, &announceAt);
    if (locked != 1) {
      /* A file this call made goes again, unless another edit holds the
       * lock and may be editing it. */
      if (locked == 0 && file->created && stillNamed(file->directory, file->name, file->fd)) {
        unlinkat(file->directory, file->name, 0);
      }
      closeTarget(file);
      return STATUS_TROUBLE;
    }
    if (stillNamed(file->directory, file->name, file->fd)) {
      removeLeftovers(file->directory, file->name);
      return STATUS_DONE;
    }
    /* Replaced or removed by another edit before the lock was taken: the
     * path is followed again. */
    close(file->lock);
    file->lock = -1;
    closeTarget(file);
    if (now() >= deadline) {
      return fileError(path, "gave up waiting for another edit to finish");
    }
  }
}

char *editRead(const editFile *file, size_t *length) {
  struct stat status;
  if (fstat(file->fd, &status) != 0 || lseek(file->fd, 0, SEEK_SET) != 0) {
    fileError(file->path, strerror(errno));
    return NULL;
  }
  /* One byte more than the file holds, so that the read that finds its end
   * needs no larger block. */
  return readToEnd(file->fd, file->path, (size_t)status.st_size + 1, length);
}

int editReplace(const editFile *file, const char *text, size_t length) {
  int error;
  if (iniTextWriteAt(file->directory, file->name, file->fd, text, length)) {
    return STATUS_DONE;
  }
  error = errno;
  if (error == ESTALE) {
    return fileError(file->path,
                     "replaced during the edit by a program that does not take inistore's "
                     "lock; the edit was not saved");
  }
  if ((error == EACCES || error == EROFS || error == EPERM) &&
      faccessat(file->directory, ".", W_OK, AT_EACCESS) != 0) {
    return directoryError(file->directory, strerror(error));
  }
  return fileError(file->path, strerror(error));
}

void editClose(editFile *file, int status) {
  if (file->created && status != STATUS_DONE && stillNamed(file->directory, file->name, file->fd)) {
    unlinkat(file->directory, file->name, 0);
  }
  if (stillNamed(file->directory, file->lockName, file->lock)) {
    unlinkat(file->directory, file->lockName, 0);
  }
  close(file->lock);
  file->lock = -1;
  closeTarget(file);
}
