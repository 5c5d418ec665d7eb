#include <cstdint>
#include <cstdlib>

#include "iniText.h"
#include "inistore.h"

extern "C" int iniPropertyInsert(iniFile *ini, const char *name, const char *value) {
  if (ini == nullptr) {
    return 0;
  }
  iniSection *section = ini->currentSection;
  if (section == nullptr || name == nullptr || section->propertyCount == INT32_MAX) {
    return 0;
  }
  auto *property = static_cast<iniProperty *>(std::malloc(sizeof(iniProperty)));
  if (property == nullptr) {
    return 0;
  }
  // iniAllTrim() reads the stored value back at once; in a new block its cache
  // line is seldom present, so it is requested before the copies begin.
  __builtin_prefetch(property->value, 1);
  iniTextCopy(property->name, name);
  iniTextCopy(property->value, value != nullptr ? value : "");
  property->next = nullptr;
  iniAllTrim(property->name);
  iniAllTrim(property->value);

  if (section->firstProperty == nullptr) {
    section->firstProperty = property;
  }
  property->prev = section->lastProperty;
  section->lastProperty = property;
  if (property->prev != nullptr) {
    property->prev->next = property;
  }
  ini->currentProperty = property;
  ++section->propertyCount;
  return 1;
}
