#include <cerrno>

#include "inistore.h"

// Placeholder until the routine is written: refuses every call.
extern "C" int iniFileWrite(const iniFile *, const char *) {
  errno = ENOSYS;
  return 0;
}
