#include <cerrno>

#include "iniDialect.h"
#include "iniTextCheck.h"
#include "inistore.h"

extern "C" int iniTextCheck(int part, const char *text, size_t length, int flags) {
  constexpr int kKnown = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;
  if ((part != INI_PART_SECTION && part != INI_PART_NAME && part != INI_PART_VALUE) ||
      (text == nullptr && length > 0) || (flags & ~kKnown) != 0) {
    errno = EINVAL;
    return -1;
  }
  return inistore::detail::partCheck(inistore::detail::dialectOf(flags), part, text, length);
}
