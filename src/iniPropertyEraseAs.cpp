#include <cerrno>

#include "iniDialect.h"
#include "iniErase.h"
#include "iniRuleName.h"
#include "inistore.h"

extern "C" int iniPropertyEraseAs(iniFile *ini, int flags, const char *section, const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || name == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return 0;
  }
  iniRuleQuery query;
  iniRuleQueryOf(query, dialectOf(flags), section, name);
  // Every section of the name, the earlier ones of a section that restarts
  // included, so that no reading of the handle finds the name there again.
  const bool erased = iniEraseProperties(
      ini, [&](const char *stored) { return iniRuleMatches(stored, query.section); },
      [&](const char *stored) { return iniRuleMatches(stored, query.name); });
  if (!erased) {
    errno = ENOENT;
    return 0;
  }
  return 1;
}
