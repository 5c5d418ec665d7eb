#ifndef INISTORE_SRC_INITEXTCHECK_H
#define INISTORE_SRC_INITEXTCHECK_H

// Whether a text can stand in a line as a section name, a name or a value and
// read back the same, by the dialect's rules for that part (iniDialect.h):
// the one check behind iniTextCheck(), the text edits' refusals and the
// formatter's.

#include <cstddef>
#include <cstring>

#include "iniDialect.h"
#include "inistore.h"

namespace inistore {
namespace detail {

inline const PartRule &partRuleOf(const Dialect &dialect, int part) {
  return part == INI_PART_SECTION ? dialect.sectionPart
         : part == INI_PART_NAME  ? dialect.namePart
                                  : dialect.valuePart;
}

// Why a byte of the part's `never` set, other than the line end and the
// fault byte, cannot stand in it.
inline int reasonOfByte(const Dialect &dialect, char c) {
  if (c == dialect.sectionClose) {
    return INI_CHECK_SECTION_END;
  }
  return dialect.separator.has(c) ? INI_CHECK_SEPARATOR : INI_CHECK_RESERVED;
}

// One of the INI_CHECK_ reasons for the text as it stands. Whether it fits is
// the table's own test, partFits(); for a text that does not, the reason is
// the first rule it breaks in the order of the reasons' contract: a line end
// anywhere, then a fault byte, white space at an end, the first byte, and any
// other byte the part cannot hold.
inline int partCheck(const Dialect &dialect, int part, const char *text, std::size_t length) {
  const PartRule &rule = partRuleOf(dialect, part);
  if (partFits(dialect, rule, text, length)) {
    return part == INI_PART_NAME && reservedName(dialect, text, length) ? INI_CHECK_RESERVED_WORD
                                                                        : INI_CHECK_FITS;
  }
  int reason = INI_CHECK_RESERVED;
  bool other = false;
  bool fault = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (!rule.never.has(c)) {
      continue;
    }
    if (c == dialect.lineEnd) {
      return INI_CHECK_LINE_END;
    }
    if (c == dialect.fault) {
      fault = true;
    } else if (!other) {
      other = true;
      reason = reasonOfByte(dialect, c);
    }
  }
  if (fault) {
    return INI_CHECK_NUL;
  }
  if ((!rule.spaceFirst && dialect.space.has(text[0])) ||
      (!rule.spaceLast && dialect.space.has(text[length - 1]))) {
    return INI_CHECK_SPACE;
  }
  if (rule.notFirst.has(text[0])) {
    return text[0] == dialect.sectionOpen ? INI_CHECK_HEADER_START : INI_CHECK_COMMENT_START;
  }
  return reason;
}

// Whether a caller's text holds a line end anywhere, its white-space ends
// included: such a text is taken for more than one line and refused whole.
inline bool holdsLineEnd(const Dialect &dialect, const char *text, std::size_t length) {
  return std::memchr(text, dialect.lineEnd, length) != nullptr;
}

}  // namespace detail
}  // namespace inistore

#endif
