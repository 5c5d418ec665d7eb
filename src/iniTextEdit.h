#ifndef INISTORE_SRC_INITEXTEDIT_H
#define INISTORE_SRC_INITEXTEDIT_H

// What iniTextSet() and iniTextRemove() share: the caller's section, name and
// value taken and checked, names compared as the find routines compare them,
// and the result's last step. Both edit a text through iniTextScan(), the one
// reader of the dialect, and splice it at the parts of its lines.

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "iniText.h"
#include "inistore.h"

// A caller's text without the ASCII white space at its ends, whole: nothing
// is stored, so nothing is cut. The text itself is only read.
struct iniEditText {
  const char *start;
  std::size_t length;
};

inline iniEditText iniEditTextOf(const char *text, std::size_t length) {
  std::size_t start = 0;
  std::size_t end = length;
  while (start < end && iniIsSpace(text[start])) {
    ++start;
  }
  while (end > start && iniIsSpace(text[end - 1])) {
    --end;
  }
  return {text + start, end - start};
}

// Whether a section name, a name or a value as given could stand in a line
// and read back the same. A LF anywhere would end the line; a section name
// ends at its first `]`; a name ends at its first `=` and, beginning with
// `[`, `;` or `#`, would make the line a header or a comment.
inline bool iniEditSectionHeld(const char *given, std::size_t length, iniEditText trimmed) {
  return std::memchr(given, '\n', length) == nullptr &&
         std::memchr(trimmed.start, ']', trimmed.length) == nullptr;
}

inline bool iniEditNameHeld(const char *given, std::size_t length, iniEditText trimmed) {
  if (std::memchr(given, '\n', length) != nullptr ||
      std::memchr(trimmed.start, '=', trimmed.length) != nullptr) {
    return false;
  }
  const char first = trimmed.length > 0 ? trimmed.start[0] : '\0';
  return first != '[' && first != ';' && first != '#';
}

inline bool iniEditValueHeld(const char *given, std::size_t length) {
  return std::memchr(given, '\n', length) == nullptr;
}

inline char iniEditFold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c; }

// Whether a part of a line names what the caller asked for: the same length
// and the same bytes, A to Z equal to a to z, as the find routines match.
inline bool iniEditSame(const char *part, std::size_t length, iniEditText asked) {
  if (length != asked.length) {
    return false;
  }
  // Names of one file often differ only at their end (key1, key2): that byte
  // first.
  if (length > 0 && iniEditFold(part[length - 1]) != iniEditFold(asked.start[length - 1])) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (iniEditFold(part[i]) != iniEditFold(asked.start[i])) {
      return false;
    }
  }
  return true;
}

// Bytes of the UTF-8 byte order mark at the start of the text: 3 or 0.
inline std::size_t iniEditMarkOf(const char *text, std::size_t length) {
  return length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
                 static_cast<unsigned char>(text[1]) == 0xBB &&
                 static_cast<unsigned char>(text[2]) == 0xBF
             ? 3
             : 0;
}

// A refusal before or instead of a scan: the report says why, with line 0.
inline char *iniEditRefuse(iniReadReport *report, int fault, int error) {
  iniReportFault(report, fault, 0);
  errno = error;
  return nullptr;
}

// The result's last step. A result of a text without a byte order mark must
// not begin with the mark's bytes, which a reader would skip: a line that
// began with them further down, brought to the start by the edit, gets a mark
// before it so that it reads as it read before. The block has room for
// three more bytes than `size`, and the terminator.
inline char *iniEditFinish(char *result, std::size_t size, std::size_t mark,
                           std::size_t *newLength) {
  if (mark == 0 && iniEditMarkOf(result, size) != 0) {
    std::memmove(result + 3, result, size);
    std::memcpy(result, "\xEF\xBB\xBF", 3);
    size += 3;
  }
  result[size] = '\0';
  if (newLength != nullptr) {
    *newLength = size;
  }
  return result;
}

#endif
