#include "iniName.h"
#include "inistore.h"

// Walked from the end: the first match met is the last in the file.
extern "C" const iniProperty *iniFileLookup(const iniFile *ini, const char *section,
                                            const char *name) {
  if (ini == nullptr || section == nullptr || name == nullptr) {
    return nullptr;
  }
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniNameKeyOf(sectionKey, iniTextSliceOf(section));
  iniNameKeyOf(nameKey, iniTextSliceOf(name));
  for (const iniSection *s = ini->lastSection; s != nullptr; s = s->prev) {
    if (!iniNameMatches(s->name, sectionKey)) {
      continue;
    }
    for (const iniProperty *p = s->lastProperty; p != nullptr; p = p->prev) {
      if (iniNameMatches(p->name, nameKey)) {
        return p;
      }
    }
  }
  return nullptr;
}
