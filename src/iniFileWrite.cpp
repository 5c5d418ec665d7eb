#include <cerrno>

#include "iniFormatWrite.h"
#include "iniSave.h"
#include "inistore.h"

using inistore::detail::iniFormatWrite;

// The save's fill: the handle's text streamed into the temporary file through
// a fixed buffer, never held whole.
static int writeFormatted(void *context, int fd) {
  return iniFormatWrite(static_cast<const iniFile *>(context), fd);
}

extern "C" int iniFileWrite(const iniFile *ini, const char *path) {
  if (ini == nullptr) {
    errno = EINVAL;
    return 0;
  }
  return inistore::savePath(path, writeFormatted, const_cast<iniFile *>(ini));
}
