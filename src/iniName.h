#ifndef INISTORE_SRC_ININAME_H
#define INISTORE_SRC_ININAME_H

#include <cstddef>
#include <cstring>

#include "inistore.h"

// The part of a caller's text that an insert would store: its first
// INI_TEXT_MAX characters (fewer when it ends sooner) without the ASCII white
// space at either end. The text itself is only read; the slice holds no NUL.
struct iniTextSlice {
  const char *start;
  std::size_t length;
};

inline bool iniIsAsciiSpace(unsigned char byte) {
  return byte <= ' ' && ((0x100003E00ULL >> byte) & 1U) != 0;
}

inline iniTextSlice iniTextSliceOf(const char *text) {
  std::size_t end = strnlen(text, INI_TEXT_MAX);
  std::size_t start = 0;
  while (start < end && iniIsAsciiSpace(static_cast<unsigned char>(text[start]))) {
    ++start;
  }
  while (end > start && iniIsAsciiSpace(static_cast<unsigned char>(text[end - 1]))) {
    --end;
  }
  return {text + start, end - start};
}

// A-Z to a-z; every other byte, 0x80 to 0xFF included, stays as it is.
inline unsigned char iniAsciiLower(unsigned char byte) {
  return static_cast<unsigned char>(byte - 'A') < 26U ? static_cast<unsigned char>(byte | 0x20U)
                                                      : byte;
}

// Whether a stored, terminated name equals the slice, ASCII case-insensitively.
// The stored name is read no further than its terminator: the slice holds no
// NUL, so a shorter name differs at its terminator.
inline bool iniNameMatches(const char *stored, iniTextSlice name) {
  for (std::size_t i = 0; i < name.length; ++i) {
    const auto a = static_cast<unsigned char>(stored[i]);
    const auto b = static_cast<unsigned char>(name.start[i]);
    if (a != b && iniAsciiLower(a) != iniAsciiLower(b)) {
      return false;
    }
  }
  return stored[name.length] == '\0';
}

// The first property of the section with that name, or NULL.
inline iniProperty *iniPropertyNamed(const iniSection *section, iniTextSlice name) {
  iniProperty *property = section->firstProperty;
  while (property != nullptr && !iniNameMatches(property->name, name)) {
    property = property->next;
  }
  return property;
}

#endif
