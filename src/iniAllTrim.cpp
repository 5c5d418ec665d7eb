/*
 * Strips white space from both ends of a string in place; only a null pointer gives 0.
 */
#include <cstring>

#include "iniText.h"
#include "inistore.h"

using inistore::detail::iniIsSpace;

extern "C" int iniAllTrim(char *text) {
  if (text == nullptr) {
    return 0;
  }
  std::size_t length = std::strlen(text);
  if (length == 0 || (!iniIsSpace(text[0]) && !iniIsSpace(text[length - 1]))) {
    return 1;
  }
  while (length > 0 && iniIsSpace(text[length - 1])) {
    --length;
  }
  std::size_t start = 0;
  while (start < length && iniIsSpace(text[start])) {
    ++start;
  }
  length -= start;
  // Source and target can overlap, hence memmove; an all-space text moves 0 bytes.
  std::memmove(text, text + start, length);
  text[length] = '\0';
  return 1;
}
