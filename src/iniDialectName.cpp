/*
 * Returns the first profile whose bits equal the masked flags; flags outside the mask are ignored.
 */
#include <cerrno>

#include "iniProfile.h"
#include "inistore.h"

extern "C" const char *iniDialectName(int flags) {
  using namespace inistore::detail;
  for (const ProfileName &profile : kProfileNames) {
    if (profile.bits == (flags & INI_DIALECT_MASK)) {
      return profile.name;
    }
  }
  errno = EINVAL;
  return nullptr;
}
