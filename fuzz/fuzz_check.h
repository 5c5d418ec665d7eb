// What the fuzzers share: a check that aborts with the condition that failed,
// so that libFuzzer keeps the input, and the trim of the dialect's models.
#ifndef INISTORE_FUZZ_FUZZ_CHECK_H
#define INISTORE_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void fail(const char *what) {
  std::fprintf(stderr, "inistore fuzzer: check failed: %s\n", what);
  std::abort();
}

#define CHECK(condition) \
  do {                   \
    if (!(condition)) {  \
      fail(#condition);  \
    }                    \
  } while (0)

// The white space that the library trims (iniAllTrim()).
inline constexpr const char *kSpaces = " \t\n\v\f\r";

inline std::string trim(const std::string &text) {
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string::npos) {
    return "";
  }
  return text.substr(first, text.find_last_not_of(kSpaces) - first + 1);
}

#endif
