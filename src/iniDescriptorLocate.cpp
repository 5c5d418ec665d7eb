/*
 * Rejects null output pointers with EINVAL, then reports the outcome of locate as 1 or 0.
 */
#include <cerrno>

#include "iniSave.h"
#include "inistore.h"

extern "C" int iniDescriptorLocate(int fd, int *directory, char *name, size_t size) {
  if (directory == nullptr || name == nullptr) {
    errno = EINVAL;
    return 0;
  }
  return inistore::locate(fd, directory, name, size) ? 1 : 0;
}
