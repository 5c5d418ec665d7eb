#include <cstring>

#include "iniName.h"
#include "inistore.h"

extern "C" int iniPropertySet(iniFile *ini, const char *name, const char *value) {
  using namespace inistore::detail;
  if (ini == nullptr || ini->currentSection == nullptr || name == nullptr) {
    return 0;
  }
  iniProperty *property = iniPropertyNamed(ini->currentSection, iniTextSliceOf(name));
  if (property == nullptr) {
    return iniPropertyInsert(ini, name, value);
  }
  // value may lie in the very field it replaces: the slice is taken before the
  // field is written, and memmove() allows the overlap.
  const iniTextSlice kept = iniTextSliceOf(value != nullptr ? value : "");
  std::memmove(property->value, kept.start, kept.length);
  property->value[kept.length] = '\0';
  ini->currentProperty = property;
  return 1;
}
