/*
 * Gives the reason a text cannot stand as the given part, or -1 with EINVAL for bad arguments;
 * null text is accepted at length 0. Values go to spellCheck(), the other parts to partCheck().
 */
#include <cerrno>

#include "iniDialect.h"
#include "iniScan.h"
#include "iniTextCheck.h"
#include "iniValueSpell.h"
#include "inistore.h"

extern "C" int iniTextCheck(int part, const char *text, size_t length, int flags) {
  if ((part != INI_PART_SECTION && part != INI_PART_NAME && part != INI_PART_VALUE) ||
      (text == nullptr && length > 0) || !inistore::detail::scanTakes(flags)) {
    errno = EINVAL;
    return -1;
  }
  const inistore::detail::Dialect dialect = inistore::detail::dialectOf(flags);
  return part == INI_PART_VALUE ? inistore::detail::spellCheck(dialect, text, length)
                                : inistore::detail::partCheck(dialect, part, text, length);
}
