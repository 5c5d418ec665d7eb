#ifndef INISTORE_SRC_INIUPDATE_H
#define INISTORE_SRC_INIUPDATE_H

// The last step of iniPropertyUpdate() and iniPropertyUpdateAs(), once the
// walk has found what readers take: the property's value set in place, or a
// property appended to the last section of the name, or a new section with
// it.

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "iniName.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// last: the last section of the name, NULL for none; taken: the property
// readers take, NULL for none. section, name and value are the caller's.
inline int iniUpdateTaken(iniFile *ini, const iniSection *last, const iniProperty *taken,
                          const char *section, const char *name, const char *value) {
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

}  // namespace detail
}  // namespace inistore

#endif
