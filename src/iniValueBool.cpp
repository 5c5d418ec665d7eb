/*
 * Matches the whole text against fixed true and false words and writes *truth only on a match;
 * other text, empty included, fails with EINVAL.
 */
#include <cerrno>

#include "iniValue.h"
#include "inistore.h"

using inistore::detail::iniAsciiLower;

// Whether text equals word, whose letters are lower case, ASCII
// case-insensitively.
static bool isWord(const char *text, const char *word) {
  while (*word != '\0' && iniAsciiLower(*text) == *word) {
    ++text;
    ++word;
  }
  // Both must end together: against "on", "o" stops at the n and "only" has letters left over.
  return *word == '\0' && *text == '\0';
}

extern "C" int iniValueBool(const char *text, int *truth) {
  if (text == nullptr || truth == nullptr) {
    errno = EINVAL;
    return 0;
  }
  static const char *const kTrue[] = {"true", "yes", "on", "1"};
  static const char *const kFalse[] = {"false", "no", "off", "0"};
  for (int i = 0; i < 4; ++i) {
    if (isWord(text, kTrue[i])) {
      *truth = 1;
      return 1;
    }
    if (isWord(text, kFalse[i])) {
      *truth = 0;
      return 1;
    }
  }
  errno = EINVAL;
  return 0;
}
