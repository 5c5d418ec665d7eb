#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <cstdlib>

#include "iniValue.h"
#include "inistore.h"

using inistore::detail::iniDigitsAt;

// Whether the text is [sign] (digits [. digits] | . digits) [(e|E) [sign] digits]
// and nothing else: the form strtod() reads as a decimal number, without its
// infinities, NaN and hexadecimal forms.
static bool isDecimal(const char *text) {
  text += *text == '-' || *text == '+' ? 1 : 0;
  const std::size_t whole = iniDigitsAt(text);
  text += whole;
  std::size_t fraction = 0;
  if (*text == '.') {
    fraction = iniDigitsAt(text + 1);
    text += 1 + fraction;
  }
  if (whole + fraction == 0) {
    return false;
  }
  if (*text == 'e' || *text == 'E') {
    ++text;
    text += *text == '-' || *text == '+' ? 1 : 0;
    const std::size_t exponent = iniDigitsAt(text);
    if (exponent == 0) {
      return false;
    }
    text += exponent;
  }
  return *text == '\0';
}

// strtod_l() with a C locale made for the call, so that neither the process's
// locale nor another thread's setlocale() changes the decimal point. glibc
// gives its static C locale for "C" without allocating.
extern "C" int iniValueDouble(const char *text, double *number) {
  if (text == nullptr || number == nullptr || !isDecimal(text)) {
    errno = EINVAL;
    return 0;
  }
  const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
  if (c == static_cast<locale_t>(nullptr)) {
    errno = ENOMEM;
    return 0;
  }
  const int saved = errno;
  const double value = strtod_l(text, nullptr, c);
  freelocale(c);
  // Compared, not classified: std::isinf() would be a C++ symbol of the library.
  if (value > DBL_MAX || value < -DBL_MAX) {
    errno = ERANGE;
    return 0;
  }
  errno = saved;
  *number = value;
  return 1;
}
