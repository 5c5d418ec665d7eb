#include <cerrno>

#include "iniDialect.h"
#include "iniErase.h"
#include "iniRuleName.h"
#include "inistore.h"

// Erases sections by name as iniSectionErase() does, but compares under the sectionCase rule of
// the dialect in `flags`; unknown flags give EINVAL before dialectOf() sees them.
extern "C" int iniSectionEraseAs(iniFile *ini, int flags, const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || name == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return 0;
  }
  iniRuleKey key;
  iniRuleKeyOf(key, dialectOf(flags).sectionCase, name);
  const bool erased =
      iniEraseSections(ini, [&](const char *stored) { return iniRuleMatches(stored, key); });
  if (!erased) {
    errno = ENOENT;
    return 0;
  }
  return 1;
}
