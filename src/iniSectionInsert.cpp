#include "iniRecord.h"
#include "iniText.h"
#include "inistore.h"

using inistore::detail::iniTextCopy;

extern "C" int iniSectionInsert(iniFile *ini, const char *name) {
  if (ini == nullptr || name == nullptr) {
    return 0;
  }
  iniSection *section = inistore::detail::sectionAppend(ini);
  if (section == nullptr) {
    return 0;
  }
  // The cut to INI_TEXT_MAX characters comes before the trim, so leading white space uses up part
  // of that room.
  iniTextCopy(section->name, name);
  iniAllTrim(section->name);
  return 1;
}
