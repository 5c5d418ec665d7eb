/*
 * Makes the first section with a matching name current; a miss returns 0 and leaves the handle's
 * position unchanged.
 */
#include "iniName.h"
#include "inistore.h"

extern "C" int iniSectionFind(iniFile *ini, const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || name == nullptr) {
    return 0;
  }
  iniNameKey key;
  iniNameKeyOf(key, iniTextSliceOf(name));
  iniSection *section = ini->firstSection;
  while (section != nullptr && !iniNameMatches(section->name, key)) {
    section = section->next;
  }
  if (section == nullptr) {
    return 0;
  }
  ini->currentSection = section;
  // The old property may belong to another section.
  ini->currentProperty = nullptr;
  return 1;
}
