/*
 * Reads an optional sign and decimal digits filling the whole text, and writes *number only on
 * success.
 */
#include <cerrno>
#include <climits>

#include "iniValue.h"
#include "inistore.h"

using inistore::detail::iniDigitsAt;

// Accumulated as a magnitude in unsigned long long, which holds the magnitude
// of LLONG_MIN.
extern "C" int iniValueLong(const char *text, long long *number) {
  if (text == nullptr || number == nullptr) {
    errno = EINVAL;
    return 0;
  }
  const bool negative = *text == '-';
  const char *digits = text + (*text == '-' || *text == '+' ? 1 : 0);
  const std::size_t count = iniDigitsAt(digits);
  if (count == 0 || digits[count] != '\0') {
    errno = EINVAL;
    return 0;
  }
  // The negative side reaches one further, to 9223372036854775808.
  const unsigned long long limit =
      negative ? static_cast<unsigned long long>(LLONG_MAX) + 1U : LLONG_MAX;
  unsigned long long magnitude = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto digit = static_cast<unsigned>(digits[i] - '0');
    // Tested before the multiplication, so magnitude never wraps: at 922337203685477580 with the
    // positive limit, digit 7 still passes and digit 8 gives ERANGE.
    if (magnitude > (limit - digit) / 10U) {
      errno = ERANGE;
      return 0;
    }
    magnitude = magnitude * 10U + digit;
  }
  *number = negative ? static_cast<long long>(0U - magnitude) : static_cast<long long>(magnitude);
  return 1;
}
