#include <cerrno>

#include "inistore.h"

// Placeholder until the routine is written: refuses every call.
extern "C" iniFile *iniFileRead(const char *, int, iniReadReport *) {
  errno = ENOSYS;
  return nullptr;
}
