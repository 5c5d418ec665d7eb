/*
 * Sets a name without a value by giving textSet() a null value; a null name is refused first,
 * since both null mean a section alone.
 */
#include <cerrno>

#include "iniTextEdit.h"
#include "iniTextSet.h"
#include "inistore.h"

extern "C" char *iniTextBareSet(const char *text, size_t length, int flags, const char *section,
                                const char *name, size_t *newLength, iniReadReport *report) {
  if (name == nullptr) {
    return inistore::detail::editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  return inistore::detail::textSet(text, length, flags, section, name, nullptr, newLength, report);
}
