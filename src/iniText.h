#ifndef INISTORE_SRC_INITEXT_H
#define INISTORE_SRC_INITEXT_H

#include <cstddef>
#include <cstring>

#include "inistore.h"

// Copies at most INI_TEXT_MAX characters of text into field, reading no
// further than text's terminator, and terminates the copy. Writes only the
// characters kept and the terminator.
inline void iniTextCopy(char (&field)[INI_TEXT_MAX + 1], const char *text) {
  const std::size_t length = strnlen(text, INI_TEXT_MAX);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

#endif
