#include <cstdlib>

#include "inistore.h"

static void releaseProperties(iniProperty *property) {
  while (property != nullptr) {
    iniProperty *next = property->next;
    std::free(property);
    property = next;
  }
}

extern "C" int iniFileRelease(iniFile *ini) {
  if (ini == nullptr) {
    return 0;
  }
  iniSection *section = ini->firstSection;
  while (section != nullptr) {
    iniSection *next = section->next;
    releaseProperties(section->firstProperty);
    std::free(section);
    section = next;
  }
  std::free(ini);
  return 1;
}
