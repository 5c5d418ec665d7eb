#include <cerrno>

#include "iniSave.h"
#include "inistore.h"

extern "C" int iniBytesSaveAt(int directory, const char *name, int fd, const char *text,
                              size_t length) {
  struct stat target {};
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr ||
      (text == nullptr && length > 0)) {
    errno = EINVAL;
    return 0;
  }
  if (fstat(fd, &target) != 0) {
    return 0;
  }
  if (!S_ISREG(target.st_mode)) {
    errno = S_ISDIR(target.st_mode) ? EISDIR : EINVAL;
    return 0;
  }
  inistore::SaveBytes bytes{text, length};
  return inistore::saveAt(directory, name, target, inistore::fillBytes, &bytes);
}
