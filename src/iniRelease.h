#ifndef INISTORE_SRC_INIRELEASE_H
#define INISTORE_SRC_INIRELEASE_H

#include <cstdlib>

#include "inistore.h"

namespace inistore {
namespace detail {

// Gives every property from property on, by the next links, back to the heap.
inline void iniPropertiesRelease(iniProperty *property) {
  while (property != nullptr) {
    iniProperty *next = property->next;
    std::free(property);
    property = next;
  }
}

}  // namespace detail
}  // namespace inistore

#endif
