#include "iniRecord.h"
#include "iniText.h"
#include "inistore.h"

using inistore::detail::iniTextCopy;

extern "C" int iniPropertyInsert(iniFile *ini, const char *name, const char *value) {
  if (ini == nullptr || name == nullptr) {
    return 0;
  }
  iniProperty *property = inistore::detail::propertyMake(ini);
  if (property == nullptr) {
    return 0;
  }
  // iniAllTrim() reads the stored value back at once; in a new block its cache
  // line is seldom present, so it is requested before the copies begin.
  __builtin_prefetch(property->value, 1);
  iniTextCopy(property->name, name);
  iniTextCopy(property->value, value != nullptr ? value : "");
  iniAllTrim(property->name);
  iniAllTrim(property->value);
  inistore::detail::propertyLink(ini, property);
  return 1;
}
