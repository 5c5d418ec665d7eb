#ifndef INISTORE_SRC_INIERASE_H
#define INISTORE_SRC_INIERASE_H

// The walks of iniPropertyErase() and iniSectionErase(), and of their
// variants under a profile, with the comparison of names given: each frees
// what it unlinks and keeps the handle's current pointers valid.

#include <cstdlib>

#include "inistore.h"

namespace inistore {
namespace detail {

// Removes every property that `named` takes from every section that
// `sectionNamed` takes (each given a stored name); true when it removed one.
template <class SectionNamed, class Named>
inline bool iniEraseProperties(iniFile *ini, SectionNamed &&sectionNamed, Named &&named) {
  bool erased = false;
  for (iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    if (!sectionNamed(s->name)) {
      continue;
    }
    iniProperty *property = s->firstProperty;
    while (property != nullptr) {
      iniProperty *const next = property->next;
      if (named(property->name)) {
        if (property->prev != nullptr) {
          property->prev->next = next;
        } else {
          s->firstProperty = next;
        }
        if (next != nullptr) {
          next->prev = property->prev;
        } else {
          s->lastProperty = property->prev;
        }
        --s->propertyCount;
        if (ini->currentProperty == property) {
          ini->currentProperty = nullptr;
        }
        std::free(property);
        erased = true;
      }
      property = next;
    }
  }
  return erased;
}

// Removes every section that `named` takes, with its properties; true when
// it removed one.
template <class Named>
inline bool iniEraseSections(iniFile *ini, Named &&named) {
  bool erased = false;
  iniSection *section = ini->firstSection;
  while (section != nullptr) {
    iniSection *const next = section->next;
    if (named(section->name)) {
      if (section->prev != nullptr) {
        section->prev->next = next;
      } else {
        ini->firstSection = next;
      }
      if (next != nullptr) {
        next->prev = section->prev;
      } else {
        ini->lastSection = section->prev;
      }
      --ini->sectionCount;
      if (ini->currentSection == section) {
        ini->currentSection = nullptr;
      }
      for (iniProperty *property = section->firstProperty; property != nullptr;) {
        iniProperty *const following = property->next;
        if (ini->currentProperty == property) {
          ini->currentProperty = nullptr;
        }
        std::free(property);
        property = following;
      }
      std::free(section);
      erased = true;
    }
    section = next;
  }
  return erased;
}

}  // namespace detail
}  // namespace inistore

#endif
