/* The text of a file for a scan in memory: the file is read into one block
 * of the heap, whatever it is. A regular file's block is as long as fstat()
 * says the file is, and one byte more, so that the read finding its end
 * needs no other block; a file that another program cuts short meanwhile
 * gives a shorter text, one that grows a longer one. Any other file (a pipe,
 * a terminal) is read to its end in a block that grows as needed. */
#define _POSIX_C_SOURCE 200809L /* O_CLOEXEC */

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"

char *readToEnd(int fd, const char *path, size_t size, size_t *length) {
  size_t filled = 0;
  char *text = size < (size_t)-1 ? malloc(size + 1) : NULL;
  for (;;) {
    ssize_t got;
    if (text == NULL) {
      fileError(path, "out of memory");
      return NULL;
    }
    if (filled == size) {
      const size_t larger = size < 4096 ? 4096 : size * 2;
      char *grown = size > ((size_t)-1) / 2 - 1 ? NULL : realloc(text, larger + 1);
      if (grown == NULL) {
        free(text);
      }
      text = grown;
      size = larger;
      continue;
    }
    got = read(fd, text + filled, size - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      const int error = errno;
      free(text);
      fileError(path, strerror(error));
      return NULL;
    }
    if (got == 0) {
      break;
    }
    filled += (size_t)got;
  }
  text[filled] = '\0';
  *length = filled;
  return text;
}

int readText(fileText *file, const char *path) {
  struct stat status;
  size_t size = 65536;
  const int fd = readableKind(path) ? open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -2;
  file->text = NULL;
  file->length = 0;
  if (fd == -2) {
    return 0;
  }
  if (fd < 0) {
    fileError(path, strerror(errno));
    return 0;
  }
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    fileError(path, strerror(error));
    return 0;
  }
  if (S_ISREG(status.st_mode)) {
    size =
        (unsigned long long)status.st_size < (size_t)-1 ? (size_t)status.st_size + 1 : (size_t)-1;
  }
  file->text = readToEnd(fd, path, size, &file->length);
  close(fd);
  return file->text != NULL;
}

void releaseText(fileText *file) {
  free(file->text);
  file->text = NULL;
}
