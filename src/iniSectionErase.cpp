#include <cerrno>
#include <cstdlib>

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
  bool erased = false;
  iniSection *section = ini->firstSection;
  while (section != nullptr) {
    iniSection *const next = section->next;
    if (iniNameMatches(section->name, key)) {
      if (section->prev != nullptr) {
        section->prev->next = next;
      } else {
        ini->firstSection = next;
      }
      if (next != nullptr) {
        next->prev = section->prev;
      } else {
        ini->lastSection = section->prev;
      }
      --ini->sectionCount;
      if (ini->currentSection == section) {
        ini->currentSection = nullptr;
      }
      for (iniProperty *property = section->firstProperty; property != nullptr;) {
        iniProperty *const following = property->next;
        if (ini->currentProperty == property) {
          ini->currentProperty = nullptr;
        }
        std::free(property);
        property = following;
      }
      std::free(section);
      erased = true;
    }
    section = next;
  }
  if (!erased) {
    errno = ENOENT;
    return 0;
  }
  return 1;
}
