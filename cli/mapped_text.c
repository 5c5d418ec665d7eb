/* The text of a file for a scan in place: a regular file is mapped, so that
 * its pages are the page cache's; any other file (a pipe, a terminal) is
 * read to its end into the heap. */
#define _DEFAULT_SOURCE /* madvise() */

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli.h"

/* Returns a heap buffer that the caller frees, or NULL after a message. size is only a first guess
   at the length; fd is left open. */
char *readToEnd(int fd, const char *path, size_t size, size_t *length) {
  size_t filled = 0;
  char *text = size < (size_t)-1 ? malloc(size + 1) : NULL;
  for (;;) {
    ssize_t got;
    if (text == NULL) {
      fileError(path, "out of memory");
      return NULL;
    }
    /* Grown before the read, since a read() of 0 bytes returns 0 and would pass for the end of the
       file: 65536 bytes filled of 65536 make room for 131072, plus one for the NUL. */
    if (filled == size) {
      const size_t larger = size < 4096 ? 4096 : size * 2;
      char *grown = size > ((size_t)-1) / 2 - 1 ? NULL : realloc(text, larger + 1);
      if (grown == NULL) {
        free(text);
      }
      /* NULL after a failed growth, which the check at the top of the loop reports. */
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

static int readStream(mappedText *file, int fd, const char *path) {
  char *text = readToEnd(fd, path, 65536, &file->length);
  if (text == NULL) {
    return 0;
  }
  file->text = text;
  file->held = TEXT_IN_HEAP;
  return 1;
}

int mapText(mappedText *file, const char *path) {
  struct stat status;
  int done;
  /* -2 marks a path readableKind() turned down, apart from open()'s -1. */
  const int fd = readableKind(path) ? open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC) : -2;
  file->text = NULL;
  file->length = 0;
  file->held = TEXT_STATIC;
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
  /* mmap() refuses a length of 0, so an empty file gets a static string, which unmapText() leaves
     alone. */
  if (S_ISREG(status.st_mode) && status.st_size == 0) {
    close(fd);
    file->text = "";
    return 1;
  }
  if (S_ISREG(status.st_mode) && (unsigned long long)status.st_size <= (size_t)-1) {
    void *map = mmap(NULL, (size_t)status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map != MAP_FAILED) {
      madvise(map, (size_t)status.st_size, MADV_SEQUENTIAL);
      /* The mapping outlives the descriptor. Readers must stop at length: no NUL follows a text
         that exactly fills its last page. */
      close(fd);
      file->text = map;
      file->length = (size_t)status.st_size;
      file->held = TEXT_MAPPED;
      return 1;
    }
  }
  /* Also reached by a regular file that mmap() could not map. */
  done = readStream(file, fd, path);
  close(fd);
  return done;
}

void unmapText(mappedText *file) {
  if (file->held == TEXT_MAPPED) {
    munmap((void *)file->text, file->length);
  } else if (file->held == TEXT_IN_HEAP) {
    free((void *)file->text);
  }
  file->text = NULL;
}
