#ifndef INISTORE_SRC_INILINEDECODE_H
#define INISTORE_SRC_INILINEDECODE_H

// A line's part of a value as the row's owner reads it: behind
// iniLineDecode() and the store's readers under a profile.

#include <cstddef>
#include <cstring>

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

// Whether the letter after `escape` is one of the row's codes.
inline bool knownEscape(const Dialect &dialect, char letter) {
  for (const char *code = dialect.escapeCodes; code != nullptr && *code != '\0'; code += 2) {
    if (code[0] == letter) {
      return true;
    }
  }
  return false;
}

// The resolver of a decode that expands no variable: a `$` is a byte.
struct NoVariables {
  static constexpr bool active = false;
  const char *operator()(const char *, const char *, std::size_t, const char **, std::size_t *) {
    return nullptr;
  }
};

// Writes at most `size` bytes of the line's decoded part to `to` (which may
// be nullptr when size is 0); the result is the part's whole length. A part
// that the scan has expanded (iniLine.expanded) is that expansion. Under a
// row with variables, `resolve` (iniVariables.h) reads each variable after
// its `$`, from (`$` + 1, end of the part, bytes written so far, &value,
// &length), and gives where it ends, or nullptr when it has no value: the
// decode then stops there.
template <class Resolve>
inline std::size_t decodePart(const Dialect &dialect, const iniLine &line, char *to,
                              std::size_t size, Resolve &resolve) {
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
  // Bytes that read as they stand are copied a run at a time.
  auto run = [&](const char *from, std::size_t count) {
    if (length < size) {
      std::memcpy(to + length, from, count < size - length ? count : size - length);
    }
    length += count;
  };
  if (line.kind == INI_LINE_CONTINUATION && dialect.join != '\0') {
    for (std::size_t i = 0; i < line.joined; ++i) {
      put(dialect.join);
    }
  }
  if (line.expanded != nullptr) {
    run(line.expanded, line.expandedLength);
    return length;
  }
  const char *at = line.value;
  const char *end = line.value + line.valueLength;
  if (!readsValues(dialect)) {
    run(at, line.valueLength);
    return length;
  }
  // Quotes that enclose the whole value (MySQL) or begin it (PHP, whose
  // lexer has ended the value at its last quote) are removed; the others
  // stay as written under those rules.
  const bool toggles = dialect.quoteRule == QuoteRule::toggle;
  if (!toggles && line.kind == INI_LINE_PROPERTY && end - at >= 2 && dialect.quotes.has(*at) &&
      dialect.quotes.has(end[-1]) && (dialect.quoteRule == QuoteRule::leading || end[-1] == *at)) {
    ++at;
    --end;
  }
  // The bytes that do not read as they stand: quotes, escapes, and white
  // space other than a space where each such byte reads as a space (and, for
  // Samba, a run of white space, which reads as its first byte).
  ByteSet special = toggles ? dialect.quotes : ByteSet{{0, 0, 0, 0}};
  if (dialect.escapeCodes != nullptr) {
    special.word[static_cast<unsigned char>(dialect.escape) >> 6] |=
        1ULL << (static_cast<unsigned char>(dialect.escape) & 63U);
  }
  if (dialect.spaceAsSpace) {
    special = unite(special, bytesOf("\t\n\v\f\r"));
  }
  const bool expands = Resolve::active && dialect.variables;
  if (expands) {
    special = unite(special, bytesOf("$"));
  }

  if (dialect.spaceRunsAsOne && special.word[0] == 0 && special.word[1] == 0 &&
      special.word[2] == 0 && special.word[3] == 0) {
    // Samba's values have nothing else to read: runs of ASCII white space
    // (the row's) are cut to their first byte, the bytes between copied a run
    // at a time.
    const auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    for (const char *p = at; p + 1 < end;) {
      if (!white(p[0]) || !white(p[1])) {
        ++p;
        continue;
      }
      run(at, static_cast<std::size_t>(p + 1 - at));
      p += 2;
      while (p < end && white(*p)) {
        ++p;
      }
      at = p;
    }
    run(at, static_cast<std::size_t>(end - at));
    return length;
  }
  bool quoted = line.quoted != 0;
  char openQuote = '\0';  // when quotes pair, the one that opened them
  while (at < end) {
    const char *stop = at;
    if (dialect.spaceRunsAsOne) {
      // Samba: a white space byte ends the run only when another follows it.
      while (stop < end && !special.has(*stop) &&
             !(dialect.space.has(*stop) && stop + 1 < end && dialect.space.has(stop[1]))) {
        ++stop;
      }
    } else {
      while (stop < end && !special.has(*stop)) {
        ++stop;
      }
    }
    run(at, static_cast<std::size_t>(stop - at));
    if (stop == end) {
      break;
    }
    const char c = *stop;
    if (dialect.escapeCodes != nullptr && c == dialect.escape && stop + 1 < end) {
      ++stop;
      if (quoted && dialect.quotedEscapesRaw) {
        put(*stop);
      } else {
        if (dialect.unknownEscape == UnknownEscape::kept && !knownEscape(dialect, *stop)) {
          put(c);
        }
        put(escapeByte(dialect, *stop));
      }
    } else if (expands && c == '$' && !quoted) {
      const char *value = nullptr;
      std::size_t valueLength = 0;
      const char *next = resolve(stop + 1, end, length, &value, &valueLength);
      if (next == nullptr) {
        return length;
      }
      run(value, valueLength);
      at = next;
      continue;
    } else if (toggles && dialect.quotes.has(c)) {
      if (!quoted) {
        quoted = true;
        openQuote = c;
      } else if (!dialect.quotesPaired || openQuote == '\0' || c == openQuote) {
        quoted = false;
      } else {
        put(c);
      }
    } else if (dialect.spaceRunsAsOne && dialect.space.has(c)) {
      put(c);
      while (stop + 1 < end && dialect.space.has(stop[1])) {
        ++stop;
      }
    } else if (dialect.spaceAsSpace && !quoted && dialect.space.has(c)) {
      put(' ');
    } else {
      put(c);
    }
    at = stop + 1;
  }
  return length;
}

inline std::size_t decodeLine(const Dialect &dialect, const iniLine &line, char *to,
                              std::size_t size) {
  NoVariables none;
  return decodePart(dialect, line, to, size, none);
}

}  // namespace detail
}  // namespace inistore

#endif
