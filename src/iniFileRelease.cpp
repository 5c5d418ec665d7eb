/*
 * Frees a handle's properties, sections and the handle itself.
 */
#include <cstdlib>

#include "iniRelease.h"
#include "inistore.h"

using inistore::detail::iniPropertiesRelease;

extern "C" int iniFileRelease(iniFile *ini) {
  if (ini == nullptr) {
    return 0;
  }
  iniSection *section = ini->firstSection;
  while (section != nullptr) {
    // Read first, since the free below gives up the memory holding the link.
    iniSection *next = section->next;
    iniPropertiesRelease(section->firstProperty);
    std::free(section);
    section = next;
  }
  std::free(ini);
  return 1;
}
