#include <cerrno>

#include "iniEdit.h"
#include "inistore.h"

extern "C" const char *iniEditRead(iniEdit *edit, size_t *length) {
  if (edit == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  if (edit->text == nullptr) {
    struct stat status {};
    if (fstat(edit->fd, &status) != 0) {
      return nullptr;
    }
    edit->text =
        inistore::readWhole(edit->fd, static_cast<std::size_t>(status.st_size) + 1, &edit->length);
    if (edit->text == nullptr) {
      return nullptr;
    }
  }
  if (length != nullptr) {
    *length = edit->length;
  }
  return edit->text;
}
