#ifndef INISTORE_SRC_INITEXT_H
#define INISTORE_SRC_INITEXT_H

#include <cstddef>
#include <cstring>

#include "inistore.h"

namespace inistore {
namespace detail {

// ASCII white space, the set iniAllTrim() removes: bit c of the mask is set
// for \t, \n, \v, \f, \r (9 to 13) and space (32); no byte above space is
// white space, so bytes 0x80 to 0xFF never are.
inline bool iniIsSpace(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((0x100003E00ULL >> byte) & 1U) != 0;
}

// Copies at most INI_TEXT_MAX characters of text into field, reading no
// further than text's terminator, and terminates the copy. Writes only the
// characters kept and the terminator.
inline void iniTextCopy(char (&field)[INI_TEXT_MAX + 1], const char *text) {
  const std::size_t length = strnlen(text, INI_TEXT_MAX);
  std::memcpy(field, text, length);
  field[length] = '\0';
}

// Fills the report of a read, a scan or a text edit that gives nothing, when
// the caller passed one: the fault and its line, and no cut text counted.
inline void iniReportFault(iniReadReport *report, int fault, std::size_t line) {
  if (report != nullptr) {
    report->fault = fault;
    report->line = line;
    report->cutTexts = 0;
    report->firstCutLine = 0;
  }
}

}  // namespace detail
}  // namespace inistore

#endif
