/*
 * Loads the file's text at the first call and keeps it in the edit, so later calls return the same
 * block. The block belongs to the edit: iniEditRelease() frees it and iniEditCommit() compares
 * against it.
 */
#include <cerrno>

#include "iniSave.h"
#include "inistore.h"

namespace {

// Reads fd from its start to its end into one malloc() block, terminated.
char *readWhole(int fd, std::size_t size, std::size_t *length) {
  std::size_t filled = 0;
  char *text = static_cast<char *>(std::malloc(size + 1));
  if (text == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  for (;;) {
    // A full buffer does not prove the end of the file, so it grows before the next read: 11
    // becomes 4096, 5000 becomes 10000. One byte more is always allocated for the terminator.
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
    // Reading at `filled` lets a short read go on where it stopped, whatever the descriptor's own
    // offset.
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

}  // namespace

extern "C" const char *iniEditRead(iniEdit *edit, size_t *length) {
  if (edit == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  // A failed read leaves this NULL, so the next call tries again.
  if (edit->text == nullptr) {
    struct stat status {};
    if (edit->fd < 0) {
      edit->text = static_cast<char *>(std::calloc(1, 1));  // a missing file reads as empty
      if (edit->text == nullptr) {
        errno = ENOMEM;
        return nullptr;
      }
      edit->length = 0;
    } else if (fstat(edit->fd, &status) != 0 ||
               (edit->text = readWhole(edit->fd, static_cast<std::size_t>(status.st_size) + 1,
                                       &edit->length)) == nullptr) {
      return nullptr;
    }
  }
  if (length != nullptr) {
    *length = edit->length;
  }
  return edit->text;
}
