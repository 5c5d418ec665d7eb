#include <cerrno>
#include <cstdlib>

#include "iniSave.h"
#include "inistore.h"

// The save's fill: the handle's text, made whole and written in one block.
static int writeFormatted(void *context, int fd) {
  std::size_t length = 0;
  char *text = iniFileFormat(static_cast<const iniFile *>(context), &length);
  if (text == nullptr) {
    return 0;
  }
  const bool written = inistore::writeAll(fd, text, length);
  const int error = errno;
  std::free(text);
  errno = error;
  return written ? 1 : 0;
}

extern "C" int iniFileWrite(const iniFile *ini, const char *path) {
  if (ini == nullptr) {
    errno = EINVAL;
    return 0;
  }
  return inistore::savePath(path, writeFormatted, const_cast<iniFile *>(ini));
}
