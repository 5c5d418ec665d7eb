#ifndef INISTORE_SRC_INIRECORD_H
#define INISTORE_SRC_INIRECORD_H

// The making of the store's records, shared by the insert routines
// (iniSectionInsert(), iniPropertyInsert()) and the store's readers
// (iniFileBuild.h): a new record linked at the end, made current, its text
// fields left for the caller to write.

#include <cstdint>
#include <cstdlib>

#include "inistore.h"

namespace inistore {
namespace detail {

// A new section after the last, made current with no current property.
// nullptr, with nothing changed, when the handle holds INT32_MAX sections or
// the heap gives nothing.
inline iniSection *sectionAppend(iniFile *ini) {
  if (ini->sectionCount == INT32_MAX) {
    return nullptr;
  }
  auto *section = static_cast<iniSection *>(std::malloc(sizeof(iniSection)));
  if (section == nullptr) {
    return nullptr;
  }
  section->next = nullptr;
  section->prev = ini->lastSection;
  section->firstProperty = nullptr;
  section->lastProperty = nullptr;
  section->propertyCount = 0;
  if (section->prev != nullptr) {
    section->prev->next = section;
  } else {
    ini->firstSection = section;
  }
  ini->lastSection = section;
  ini->currentSection = section;
  ini->currentProperty = nullptr;
  ++ini->sectionCount;
  return section;
}

// A new property record for the current section, not yet linked. nullptr
// when there is no current section, it holds INT32_MAX properties, or the
// heap gives nothing; the handle is not changed either way.
inline iniProperty *propertyMake(const iniFile *ini) {
  const iniSection *section = ini->currentSection;
  if (section == nullptr || section->propertyCount == INT32_MAX) {
    return nullptr;
  }
  return static_cast<iniProperty *>(std::malloc(sizeof(iniProperty)));
}

// Links a record from propertyMake() after the last property of the current
// section, makes it current and counts it.
inline void propertyLink(iniFile *ini, iniProperty *property) {
  iniSection *section = ini->currentSection;
  property->next = nullptr;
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
}

// A new property after the last of the current section, made current, its
// texts left for the caller; nullptr as for propertyMake().
inline iniProperty *propertyAppend(iniFile *ini) {
  iniProperty *property = propertyMake(ini);
  if (property != nullptr) {
    propertyLink(ini, property);
  }
  return property;
}

}  // namespace detail
}  // namespace inistore

#endif
