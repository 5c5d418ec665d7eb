/*
 * Erases the sections whose stored names match one key built from the caller's name; errno tells a
 * null argument (EINVAL) from no match (ENOENT).
 */
#include <cerrno>

#include "iniErase.h"
#include "iniName.h"
#include "inistore.h"

extern "C" int iniSectionErase(iniFile *ini, const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || name == nullptr) {
    errno = EINVAL;
    return 0;
  }
  iniNameKey key;
  iniNameKeyOf(key, iniTextSliceOf(name));
  const bool erased =
      iniEraseSections(ini, [&](const char *stored) { return iniNameMatches(stored, key); });
  if (!erased) {
    errno = ENOENT;
    return 0;
  }
  return 1;
}
