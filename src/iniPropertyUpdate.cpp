#include <cerrno>
#include <cstdint>
#include <cstring>

#include "iniName.h"
#include "iniTaken.h"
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
  if (taken != nullptr) {
    // The records are the handle's own; the walk only reads them.
    auto *property = const_cast<iniProperty *>(taken);
    // value may lie in the very field it replaces: the slice is taken before
    // the field is written, and memmove() allows the overlap.
    const iniTextSlice kept = iniTextSliceOf(value != nullptr ? value : "");
    std::memmove(property->value, kept.start, kept.length);
    property->value[kept.length] = '\0';
    ini->currentSection = const_cast<iniSection *>(last);
    ini->currentProperty = property;
    return 1;
  }
  iniSection *const wasSection = ini->currentSection;
  iniProperty *const wasProperty = ini->currentProperty;
  if (last != nullptr) {
    if (last->propertyCount == INT32_MAX) {
      errno = EOVERFLOW;
      return 0;
    }
    ini->currentSection = const_cast<iniSection *>(last);
    if (iniPropertyInsert(ini, name, value) == 1) {
      return 1;
    }
    ini->currentSection = wasSection;
    errno = ENOMEM;
    return 0;
  }
  if (ini->sectionCount == INT32_MAX) {
    errno = EOVERFLOW;
    return 0;
  }
  if (iniSectionInsert(ini, section) != 1) {
    errno = ENOMEM;
    return 0;
  }
  if (iniPropertyInsert(ini, name, value) == 1) {
    return 1;
  }
  // The new section is the last one and holds nothing: it goes again, and
  // the handle is as it was.
  iniSectionRemove(ini);
  ini->currentSection = wasSection;
  ini->currentProperty = wasProperty;
  errno = ENOMEM;
  return 0;
}
