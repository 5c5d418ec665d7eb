/*
 * Looks a property up by the rules of the dialect in `flags`, and returns NULL with EINVAL for
 * flags it does not know.
 */
#include <cerrno>

#include "iniDialect.h"
#include "iniRuleName.h"
#include "inistore.h"

extern "C" const iniProperty *iniFileLookupAs(const iniFile *ini, int flags, const char *section,
                                              const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || name == nullptr) {
    return nullptr;
  }
  if (!iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return nullptr;
  }
  if ((flags & INI_DIALECT_MASK) == INI_DIALECT_PLAIN) {
    return iniFileLookup(ini, section, name);
  }
  const Dialect row = dialectOf(flags);
  // Under these four conditions the plain lookup serves the dialect too; a default section alone
  // is enough to need iniRuleLookUp().
  if (row.sectionCase == NameCase::ascii && row.nameCase == NameCase::ascii &&
      !row.sectionRestarts && row.sectionDefault == nullptr) {
    return iniFileLookup(ini, section, name);
  }
  return iniRuleLookUp(ini, row, section, name);
}
