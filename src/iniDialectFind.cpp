/*
 * Looks a profile name up by exact, case-sensitive comparison; null gives EINVAL and an unknown
 * name ENOENT, both with -1.
 */
#include <cerrno>
#include <cstring>

#include "iniProfile.h"
#include "inistore.h"

extern "C" int iniDialectFind(const char *name) {
  using namespace inistore::detail;
  if (name == nullptr) {
    errno = EINVAL;
    return -1;
  }
  for (const ProfileName &profile : kProfileNames) {
    if (std::strcmp(profile.name, name) == 0) {
      return profile.bits;
    }
  }
  errno = ENOENT;
  return -1;
}
