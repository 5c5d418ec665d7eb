#include <cerrno>
#include <cstdlib>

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
  bool erased = false;
  for (iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    if (!iniNameMatches(s->name, sectionKey)) {
      continue;
    }
    iniProperty *property = s->firstProperty;
    while (property != nullptr) {
      iniProperty *const next = property->next;
      if (iniNameMatches(property->name, nameKey)) {
        if (property->prev != nullptr) {
          property->prev->next = next;
        } else {
          s->firstProperty = next;
        }
        if (next != nullptr) {
          next->prev = property->prev;
        } else {
          s->lastProperty = property->prev;
        }
        --s->propertyCount;
        if (ini->currentProperty == property) {
          ini->currentProperty = nullptr;
        }
        std::free(property);
        erased = true;
      }
      property = next;
    }
  }
  if (!erased) {
    errno = ENOENT;
    return 0;
  }
  return 1;
}
