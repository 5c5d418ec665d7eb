/*
 * Saves a buffer under a plain name in an already open directory, once name, buffer and both
 * descriptors pass their checks.
 */
#include <cerrno>

#include "iniSave.h"
#include "inistore.h"

extern "C" int iniBytesSaveAt(int directory, const char *name, int fd, const char *text,
                              size_t length) {
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr ||
      std::strlen(name) > NAME_MAX || (text == nullptr && length > 0)) {
    errno = EINVAL;
    return 0;
  }
  iniEdit edit;
  inistore::newEdit(&edit);
  if (fstat(fd, &edit.status) != 0) {
    return 0;
  }
  if (!S_ISREG(edit.status.st_mode)) {
    errno = S_ISDIR(edit.status.st_mode) ? EISDIR : EINVAL;
    return 0;
  }
  // The result is never read: this fstat only proves that directory is an open descriptor.
  struct stat place {};
  if (fstat(directory, &place) != 0) {
    return 0;
  }
  edit.directory = directory;
  edit.fd = fd;
  edit.ownDirectory = false;
  // Copies the terminator too; the length was capped at NAME_MAX above.
  std::memcpy(edit.name, name, std::strlen(name) + 1);
  inistore::SaveBytes bytes{text, length};
  return inistore::save(&edit, true, inistore::fillBytes, &bytes);
}
