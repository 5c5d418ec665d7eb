/*
 * Searches the current section alone for a name and selects the property found.
 */
#include "iniName.h"
#include "inistore.h"

extern "C" int iniPropertyFind(iniFile *ini, const char *name) {
  using namespace inistore::detail;
  if (ini == nullptr || ini->currentSection == nullptr || name == nullptr) {
    return 0;
  }
  iniProperty *property = iniPropertyNamed(ini->currentSection, iniTextSliceOf(name));
  if (property == nullptr) {
    return 0;
  }
  // Reached only on a match: a miss leaves the earlier selection.
  ini->currentProperty = property;
  return 1;
}
