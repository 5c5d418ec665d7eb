#include <cerrno>

#include "iniDialect.h"
#include "iniRuleName.h"
#include "iniUpdate.h"
#include "inistore.h"

extern "C" int iniPropertyUpdateAs(iniFile *ini, int flags, const char *section, const char *name,
                                   const char *value) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || name == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return 0;
  }
  iniRuleQuery query;
  iniRuleQueryOf(query, dialectOf(flags), section, name);
  // The property readers take lies in the section it is changed in; a new
  // one goes to the last section of the name.
  const iniRuleTaken taken = iniRuleTake(ini, query);
  return iniUpdateTaken(ini, taken.property != nullptr ? taken.section : taken.last, taken.property,
                        section, name, value);
}
