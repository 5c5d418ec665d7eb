/*
 * Unlinks the current section from the handle's list and frees it with its properties, leaving
 * nothing current; returns 0 if there is none.
 */
#include <cstdlib>

#include "iniRelease.h"
#include "inistore.h"

using inistore::detail::iniPropertiesRelease;

extern "C" int iniSectionRemove(iniFile *ini) {
  if (ini == nullptr || ini->currentSection == nullptr) {
    return 0;
  }
  iniSection *section = ini->firstSection;
  // Only a walk of the handle's own list proves that the section is in it.
  while (section != nullptr && section != ini->currentSection) {
    section = section->next;
  }
  if (section == nullptr) {
    return 0;
  }
  // Without a neighbour on one side, that end of the list moves instead; removing the only section
  // leaves both ends null.
  if (section->prev != nullptr) {
    section->prev->next = section->next;
  } else {
    ini->firstSection = section->next;
  }
  if (section->next != nullptr) {
    section->next->prev = section->prev;
  } else {
    ini->lastSection = section->prev;
  }
  --ini->sectionCount;
  ini->currentSection = nullptr;
  ini->currentProperty = nullptr;
  iniPropertiesRelease(section->firstProperty);
  std::free(section);
  return 1;
}
