#ifndef INISTORE_SRC_INIVALUE_H
#define INISTORE_SRC_INIVALUE_H

#include <cstddef>

namespace inistore {
namespace detail {

inline bool iniIsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits from text on.
inline std::size_t iniDigitsAt(const char *text) {
  std::size_t n = 0;
  while (iniIsDigit(text[n])) {
    ++n;
  }
  return n;
}

inline char iniAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace detail
}  // namespace inistore

#endif
