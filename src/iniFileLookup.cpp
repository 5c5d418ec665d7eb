/*
 * Finds a property by section and name in one walk, whose order decides which of several equal
 * names wins. NULL means no match or a NULL argument.
 */
#include "iniName.h"
#include "iniTaken.h"
#include "inistore.h"

extern "C" const iniProperty *iniFileLookup(const iniFile *ini, const char *section,
                                            const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || name == nullptr) {
    return nullptr;
  }
  // Both keys are made once, before the walk compares them with stored names.
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniNameKeyOf(sectionKey, iniTextSliceOf(section));
  iniNameKeyOf(nameKey, iniTextSliceOf(name));
  const iniProperty *taken = nullptr;
  walkAsReadersWeigh(
      ini, [&](const iniSection *s) { return iniNameMatches(s->name, sectionKey); },
      [&](const iniSection *, const iniProperty *p) {
        if (!iniNameMatches(p->name, nameKey)) {
          return true;
        }
        // Returning false ends the walk at this first match.
        taken = p;
        return false;
      });
  return taken;
}
