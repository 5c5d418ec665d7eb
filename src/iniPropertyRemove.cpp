#include <cstdlib>

#include "inistore.h"

extern "C" int iniPropertyRemove(iniFile *ini) {
  if (ini == nullptr || ini->currentSection == nullptr || ini->currentProperty == nullptr) {
    return 0;
  }
  iniSection *section = ini->currentSection;
  iniProperty *property = section->firstProperty;
  // Only a walk of the section's own list proves that the property is in it:
  // links of a property elsewhere may look just as plausible.
  while (property != nullptr && property != ini->currentProperty) {
    property = property->next;
  }
  if (property == nullptr) {
    return 0;
  }
  if (property->prev != nullptr) {
    property->prev->next = property->next;
  } else {
    section->firstProperty = property->next;
  }
  if (property->next != nullptr) {
    property->next->prev = property->prev;
  } else {
    section->lastProperty = property->prev;
  }
  --section->propertyCount;
  ini->currentProperty = property->next;
  std::free(property);
  return 1;
}
