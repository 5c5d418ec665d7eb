#include <cstdint>
#include <cstdlib>

#include "iniText.h"
#include "inistore.h"

extern "C" int iniSectionInsert(iniFile *ini, const char *name) {
  if (ini == nullptr || name == nullptr || ini->sectionCount == INT32_MAX) {
    return 0;
  }
  auto *section = static_cast<iniSection *>(std::malloc(sizeof(iniSection)));
  if (section == nullptr) {
    return 0;
  }
  iniTextCopy(section->name, name);
  iniAllTrim(section->name);
  section->next = nullptr;
  section->prev = ini->lastSection;
  section->firstProperty = nullptr;
  section->lastProperty = nullptr;
  section->propertyCount = 0;

  if (section->prev != nullptr) {
    section->prev->next = section;
  } else {
    ini->firstSection = section;
  }
  ini->lastSection = section;
  ini->currentSection = section;
  ini->currentProperty = nullptr;
  ++ini->sectionCount;
  return 1;
}
