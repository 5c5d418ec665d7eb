/*
 * Makes an empty handle without sections or current pointers, or returns NULL when malloc() gives
 * nothing.
 */
#include <cstdlib>

#include "inistore.h"

extern "C" iniFile *iniFileCreate(void) {
  auto *ini = static_cast<iniFile *>(std::malloc(sizeof(iniFile)));
  if (ini == nullptr) {
    return nullptr;
  }
  ini->firstSection = nullptr;
  ini->lastSection = nullptr;
  ini->currentSection = nullptr;
  ini->sectionCount = 0;
  ini->currentProperty = nullptr;
  return ini;
}
