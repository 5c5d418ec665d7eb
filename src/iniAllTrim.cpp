#include <cstring>

#include "inistore.h"

static bool isAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

extern "C" int iniAllTrim(char *text) {
  if (text == nullptr) {
    return 0;
  }
  const char *start = text;
  while (isAsciiSpace(*start)) {
    ++start;
  }
  std::size_t length = std::strlen(start);
  while (length > 0 && isAsciiSpace(start[length - 1])) {
    --length;
  }
  if (start != text) {
    std::memmove(text, start, length);
  }
  text[length] = '\0';
  return 1;
}
