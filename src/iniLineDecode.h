#ifndef INISTORE_SRC_INILINEDECODE_H
#define INISTORE_SRC_INILINEDECODE_H

// A line's part of a value as the row's owner reads it: behind
// iniLineDecode() and the store's readers under a profile.

#include <cstddef>

#include "iniDialect.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// The byte that escape letter `letter` reads as under the row; the letter
// itself when the row has no such code (the lexer has refused those).
inline char escapeByte(const Dialect &dialect, char letter) {
  for (const char *code = dialect.escapeCodes; code != nullptr && *code != '\0'; code += 2) {
    if (code[0] == letter) {
      return code[1];
    }
  }
  return letter;
}

// Writes at most `size` bytes of the line's decoded part to `to` (which may
// be nullptr when size is 0); the result is the part's whole length.
inline std::size_t decodeLine(const Dialect &dialect, const iniLine &line, char *to,
                              std::size_t size) {
  if (line.kind != INI_LINE_PROPERTY && line.kind != INI_LINE_CONTINUATION) {
    return 0;
  }
  std::size_t length = 0;
  auto put = [&](char c) {
    if (length < size) {
      to[length] = c;
    }
    ++length;
  };
  if (line.kind == INI_LINE_CONTINUATION && dialect.join != '\0') {
    for (std::size_t i = 0; i < line.joined; ++i) {
      put(dialect.join);
    }
  }
  const char *at = line.value;
  const char *end = line.value + line.valueLength;
  if (!readsValues(dialect)) {
    for (; at < end; ++at) {
      put(*at);
    }
    return length;
  }
  // Quotes that enclose the whole value (MySQL) or begin it (PHP, whose
  // lexer has ended the value at its last quote) are removed; the others
  // stay as written under those rules.
  const bool removed = dialect.quoteRule != QuoteRule::toggle && line.kind == INI_LINE_PROPERTY &&
                       end - at >= 2 && dialect.quotes.has(*at) && dialect.quotes.has(end[-1]) &&
                       (dialect.quoteRule == QuoteRule::leading || end[-1] == *at);
  if (removed) {
    ++at;
    --end;
  }
  bool quoted = line.quoted != 0;
  char openQuote = '\0';
  bool afterSpace = false;
  for (; at < end; ++at) {
    const char c = *at;
    const bool space = dialect.space.has(c);
    if (dialect.spaceRunsAsOne && space && afterSpace) {
      continue;
    }
    afterSpace = space;
    if (dialect.escapeCodes != nullptr && c == dialect.escape && at + 1 < end) {
      ++at;
      if (quoted && dialect.quotedEscapesRaw) {
        put(*at);
        continue;
      }
      bool known = false;
      for (const char *code = dialect.escapeCodes; *code != '\0'; code += 2) {
        known = known || *code == *at;
      }
      if (!known && dialect.unknownEscape == UnknownEscape::kept) {
        put(c);
      }
      put(escapeByte(dialect, *at));
    } else if (dialect.quoteRule == QuoteRule::toggle && dialect.quotes.has(c)) {
      if (!quoted) {
        quoted = true;
        openQuote = c;
      } else if (!dialect.quotesPaired || openQuote == '\0' || c == openQuote) {
        quoted = false;
      } else {
        put(c);
      }
    } else if (dialect.spaceAsSpace && !quoted && space) {
      put(' ');
    } else {
      put(c);
    }
  }
  return length;
}

}  // namespace detail
}  // namespace inistore

#endif
