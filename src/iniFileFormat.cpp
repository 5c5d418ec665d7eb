#include <cerrno>

#include "inistore.h"

// Placeholder until the routine is written: refuses every call.
extern "C" char *iniFileFormat(const iniFile *, size_t *) {
  errno = ENOSYS;
  return nullptr;
}
