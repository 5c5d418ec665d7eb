/*
 * Adds a section's header to a text that lacks it, by calling textSet() without name or value.
 */
#include "iniTextSet.h"
#include "inistore.h"

extern "C" char *iniTextSectionSet(const char *text, size_t length, int flags, const char *section,
                                   size_t *newLength, iniReadReport *report) {
  return inistore::detail::textSet(text, length, flags, section, nullptr, nullptr, newLength,
                                   report);
}
