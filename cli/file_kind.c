/* Which files get, check and format read: regular files, pipes and standard
 * input, whatever it is; a device (a terminal, /dev/zero, a disk) named by
 * its path is refused before it is opened, so that nothing is read from an
 * endless source and no device is woken by an open(). */
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"

int readableKind(const char *path) {
  struct stat named;
  struct stat input;
  if (stat(path, &named) != 0 || !(S_ISCHR(named.st_mode) || S_ISBLK(named.st_mode))) {
    return 1; /* the open that follows says what is wrong, if anything */
  }
  if (fstat(STDIN_FILENO, &input) == 0 && input.st_dev == named.st_dev &&
      input.st_ino == named.st_ino && input.st_rdev == named.st_rdev) {
    return 1; /* standard input, as /dev/stdin or /proc/self/fd/0 name it */
  }
  fileError(path, "a device, not a regular file or a pipe");
  return 0;
}
