#include <cerrno>

#include "inistore.h"

// Placeholder until the routine is written: refuses every call.
extern "C" iniFile *iniFileParse(const char *, size_t, int, iniReadReport *) {
  errno = ENOSYS;
  return nullptr;
}
