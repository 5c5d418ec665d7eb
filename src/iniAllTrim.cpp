#include <cstring>

#include "inistore.h"

// Bit c of the mask is set for each ASCII white-space character c: \t, \n,
// \v, \f, \r (9 to 13) and space (32). No byte above space is white space.
static bool isAsciiSpace(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((0x100003E00ULL >> byte) & 1U) != 0;
}

extern "C" int iniAllTrim(char *text) {
  if (text == nullptr) {
    return 0;
  }
  std::size_t length = std::strlen(text);
  if (length == 0 || (!isAsciiSpace(text[0]) && !isAsciiSpace(text[length - 1]))) {
    return 1;
  }
  while (length > 0 && isAsciiSpace(text[length - 1])) {
    --length;
  }
  std::size_t start = 0;
  while (start < length && isAsciiSpace(text[start])) {
    ++start;
  }
  length -= start;
  std::memmove(text, text + start, length);
  text[length] = '\0';
  return 1;
}
