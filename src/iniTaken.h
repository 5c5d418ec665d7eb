#ifndef INISTORE_SRC_INITAKEN_H
#define INISTORE_SRC_INITAKEN_H

// Which property of a handle readers take for a section name and a name: the
// one definition that iniFileLookup() and the index (iniIndexCreate(),
// iniIndexFind()) share, so that they agree by construction.

#include "iniName.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// Walks a handle's records in the order in which readers weigh them: its
// sections from lastSection back by their prev links and, in each section
// that `enter` takes, its properties from lastProperty back. Of the
// properties of one name in the sections of one name, the first that the
// walk meets is the one readers take (the last in the file). iniFileLookup()
// stops at the first that matches; the index enters each name once, at the
// first property the walk meets with it.
//
//   enter(section): whether to walk the section's properties.
//   visit(section, property): false stops the walk.
//
// Gives false when visit stopped it.
template <class Enter, class Visit>
inline bool walkAsReadersWeigh(const iniFile *ini, Enter &&enter, Visit &&visit) {
  for (const iniSection *section = ini->lastSection; section != nullptr; section = section->prev) {
    if (!enter(section)) {
      continue;
    }
    for (const iniProperty *property = section->lastProperty; property != nullptr;
         property = property->prev) {
      if (!visit(section, property)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace detail
}  // namespace inistore

#endif
