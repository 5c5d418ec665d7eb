#include <cerrno>

#include "iniName.h"
#include "iniTaken.h"
#include "iniUpdate.h"
#include "inistore.h"

extern "C" int iniPropertyUpdate(iniFile *ini, const char *section, const char *name,
                                 const char *value) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || name == nullptr) {
    errno = EINVAL;
    return 0;
  }
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniNameKeyOf(sectionKey, iniTextSliceOf(section));
  iniNameKeyOf(nameKey, iniTextSliceOf(name));
  // One walk, as iniFileLookup() walks: the first section of the name it
  // meets is the last in the file, where a new property goes; the first
  // property of the name it meets is the one readers take.
  const iniSection *last = nullptr;
  const iniProperty *taken = nullptr;
  walkAsReadersWeigh(
      ini,
      [&](const iniSection *s) {
        if (!iniNameMatches(s->name, sectionKey)) {
          return false;
        }
        if (last == nullptr) {
          last = s;
        }
        return true;
      },
      [&](const iniSection *s, const iniProperty *p) {
        if (!iniNameMatches(p->name, nameKey)) {
          return true;
        }
        last = s;
        taken = p;
        return false;
      });
  return iniUpdateTaken(ini, last, taken, section, name, value);
}
