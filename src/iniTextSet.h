#ifndef INISTORE_SRC_INITEXTSET_H
#define INISTORE_SRC_INITEXTSET_H

// The set of a text, shared by iniTextSet(), iniTextBareSet() and
// iniTextSectionSet(): name NULL (with value NULL) makes the section only,
// value NULL makes name a name without a value; otherwise as iniTextSet().

#include <cstddef>

#include "inistore.h"

namespace inistore {
namespace detail {

char *textSet(const char *text, std::size_t length, int flags, const char *section,
              const char *name, const char *value, std::size_t *newLength, iniReadReport *report);

}  // namespace detail
}  // namespace inistore

#endif
