/*
 * Erases properties by section and name: both are turned into keys once, and iniEraseProperties()
 * gets two predicates that test stored names against those keys.
 */
#include <cerrno>

#include "iniErase.h"
#include "iniName.h"
#include "inistore.h"

extern "C" int iniPropertyErase(iniFile *ini, const char *section, const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || name == nullptr) {
    errno = EINVAL;
    return 0;
  }
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniNameKeyOf(sectionKey, iniTextSliceOf(section));
  iniNameKeyOf(nameKey, iniTextSliceOf(name));
  const bool erased = iniEraseProperties(
      ini, [&](const char *stored) { return iniNameMatches(stored, sectionKey); },
      [&](const char *stored) { return iniNameMatches(stored, nameKey); });
  // A false result becomes ENOENT, which callers can tell from the EINVAL of null arguments.
  if (!erased) {
    errno = ENOENT;
    return 0;
  }
  return 1;
}
