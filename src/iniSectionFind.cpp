#include "iniName.h"
#include "inistore.h"

extern "C" int iniSectionFind(iniFile *ini, const char *name) {
  if (ini == nullptr || name == nullptr) {
    return 0;
  }
  const iniTextSlice wanted = iniTextSliceOf(name);
  iniSection *section = ini->firstSection;
  while (section != nullptr && !iniNameMatches(section->name, wanted)) {
    section = section->next;
  }
  if (section == nullptr) {
    return 0;
  }
  ini->currentSection = section;
  ini->currentProperty = nullptr;
  return 1;
}
