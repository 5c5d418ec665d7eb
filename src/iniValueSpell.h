#ifndef INISTORE_SRC_INIVALUESPELL_H
#define INISTORE_SRC_INIVALUESPELL_H

// How the text edits write a value under a profile so that its owner reads
// it back exactly: as it stands when it can, else quoted and escaped as the
// owner's writer does (git), else as continuation lines (a LF under
// configparser); or why it has no spelling at all. Under plain a value is
// written as it stands or refused (partCheck()).

#include <cstddef>

#include "iniDialect.h"
#include "iniTextCheck.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// What a value's continuation lines begin and end with, when the row writes
// a LF as one.
struct SpellLines {
  const char *indent;  // the property line's indentation, or a continuation line's
  std::size_t indentLength;
  std::size_t deeper;  // spaces after it, to stand deeper than the property line
  const char *end;     // the line end
  std::size_t endLength;
};

// The escape letter that writes byte c under the row, or '\0' for none.
inline char escapeLetter(const Dialect &dialect, char c) {
  const char *codes =
      dialect.escapeWritten != nullptr ? dialect.escapeWritten : dialect.escapeCodes;
  for (const char *code = codes; code != nullptr && *code != '\0'; code += 2) {
    if (code[1] == c) {
      return code[0];
    }
  }
  return '\0';
}

// Whether the value needs quotes or escapes to read back under the row: it
// holds a byte the row reads inside a value, or white space that the row
// trims or changes.
inline bool needsQuoting(const Dialect &dialect, const char *value, std::size_t length) {
  if (length > 0 && (dialect.space.has(value[0]) || dialect.space.has(value[length - 1]))) {
    return true;
  }
  for (std::size_t i = 0; i < length; ++i) {
    const char c = value[i];
    if (dialect.quotes.has(c) || (dialect.escapeCodes != nullptr && c == dialect.escape) ||
        (dialect.escapeWritten != nullptr && escapeLetter(dialect, c) != '\0') ||
        (dialect.inlineComment != InlineComment::none && dialect.inlineCommentStart.has(c)) ||
        c == dialect.lineEnd || (dialect.spaceAsSpace && dialect.space.has(c) && c != ' ')) {
      return true;
    }
  }
  return false;
}

// Why the value has no spelling under the row (an INI_CHECK_ reason), or
// INI_CHECK_FITS when spellValue() can write it.
inline int spellCheck(const Dialect &dialect, const char *value, std::size_t length) {
  for (std::size_t i = 1; dialect.spaceRunsAsOne && i < length; ++i) {
    if (dialect.space.has(value[i - 1]) && dialect.space.has(value[i])) {
      return INI_CHECK_RESERVED;  // the owner reads a run of white space as one byte
    }
  }
  if (!dialect.valueWhole) {
    return partCheck(dialect, INI_PART_VALUE, value, length);
  }
  if (!needsQuoting(dialect, value, length)) {
    return partCheck(dialect, INI_PART_VALUE, value, length);
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (value[i] == dialect.fault) {
      return INI_CHECK_NUL;
    }
  }
  const bool quotes = dialect.quotes.word[0] != 0;
  if (dialect.escapeCodes != nullptr) {
    return INI_CHECK_FITS;  // quoted, every byte escaped that must be (GLib: escaped only)
  }
  if (quotes) {
    // Quoted, nothing escaped (PHP): every byte but a line end.
    for (std::size_t i = 0; i < length; ++i) {
      if (value[i] == dialect.lineEnd) {
        return INI_CHECK_LINE_END;
      }
    }
    return INI_CHECK_FITS;
  }
  if (dialect.continuation == Continuation::deeper) {
    // Each line's part: no white space at its ends, and no line after the
    // first that begins a comment or is empty at the value's end.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= length; ++i) {
      if (i < length && value[i] != dialect.lineEnd) {
        continue;
      }
      const int reason = partCheck(dialect, INI_PART_VALUE, value + start, i - start);
      if (reason != INI_CHECK_FITS && reason != INI_CHECK_LINE_END) {
        return reason;
      }
      if (start > 0 && i > start && dialect.commentStart.has(value[start])) {
        return INI_CHECK_COMMENT_START;
      }
      if (start > 0 && i == length && i == start) {
        return INI_CHECK_SPACE;  // a LF at the end, which the owner strips
      }
      start = i + 1;
    }
    return INI_CHECK_FITS;
  }
  return partCheck(dialect, INI_PART_VALUE, value, length);
}

// Writes the value as the row spells it to `to` (nullptr: only counts);
// the result is its length. spellCheck() has said that it fits.
inline std::size_t spellValue(const Dialect &dialect, const char *value, std::size_t length,
                              const SpellLines &lines, char *to) {
  std::size_t size = 0;
  auto put = [&](const char *bytes, std::size_t count) {
    if (to != nullptr) {
      for (std::size_t i = 0; i < count; ++i) {
        to[size + i] = bytes[i];
      }
    }
    size += count;
  };
  if (!dialect.valueWhole || !needsQuoting(dialect, value, length)) {
    put(value, length);
    return size;
  }
  const bool quotes = dialect.quotes.word[0] != 0;
  const auto escaped = [&](char c) {
    const char letter = escapeLetter(dialect, c);
    if (letter != '\0') {
      const char pair[2] = {dialect.escape, letter};
      put(pair, 2);
    } else {
      put(&c, 1);
    }
  };
  if (dialect.escapeCodes != nullptr && (!quotes || dialect.quoteSpaceOnly)) {
    // GLib's writer: every byte with a code escaped, and a space at either
    // end written `\s`. OpenSSL's: the same, but white space at the ends in
    // quotes, and the line end and CR there escaped between them.
    std::size_t first = 0;
    while (first < length && dialect.space.has(value[first])) {
      ++first;
    }
    std::size_t last = length;
    while (last > first && dialect.space.has(value[last - 1])) {
      --last;
    }
    const auto ends = [&](std::size_t from, std::size_t to) {
      bool open = false;
      for (std::size_t i = from; i < to; ++i) {
        const char c = value[i];
        if (!quotes) {
          if (c == ' ') {
            put("\\s", 2);
          } else {
            escaped(c);
          }
        } else if (c == dialect.lineEnd || c == '\r') {
          if (open) {
            put("\"", 1);
            open = false;
          }
          escaped(c);
        } else {
          if (!open) {
            put("\"", 1);
            open = true;
          }
          put(&c, 1);
        }
      }
      if (open) {
        put("\"", 1);
      }
    };
    ends(0, first);
    for (std::size_t i = first; i < last; ++i) {
      escaped(value[i]);
    }
    ends(last, length);
    return size;
  }
  if (quotes && dialect.escapeCodes == nullptr) {
    // PHP's raw reading: the value in double quotes, nothing escaped.
    put("\"", 1);
    put(value, length);
    put("\"", 1);
    return size;
  }
  if (dialect.escapeCodes != nullptr && quotes) {
    // git's writer: quotes when the value begins or ends with a space or
    // holds a comment start; `\`, the quote, LF, tab and backspace escaped.
    char quote = '"';
    for (int byte = 0; byte < 256; ++byte) {
      if (dialect.quotes.has(static_cast<char>(byte))) {
        quote = static_cast<char>(byte);
        break;
      }
    }
    bool quoted =
        length > 0 && (dialect.space.has(value[0]) || dialect.space.has(value[length - 1]));
    for (std::size_t i = 0; i < length && !quoted; ++i) {
      const char c = value[i];
      // MySQL: a quote outside quotes would open quotes that hide the inline
      // comment after the value, escaped or not.
      quoted = dialect.inlineCommentStart.has(c) ||
               (dialect.escapeHidesOnlyQuoted && dialect.quotes.has(c)) ||
               (dialect.space.has(c) && c != ' ' && escapeLetter(dialect, c) == '\0');
    }
    if (quoted) {
      put(&quote, 1);
    }
    for (std::size_t i = 0; i < length; ++i) {
      const char letter = escapeLetter(dialect, value[i]);
      if (letter != '\0') {
        const char pair[2] = {dialect.escape, letter};
        put(pair, 2);
      } else {
        put(value + i, 1);
      }
    }
    if (quoted) {
      put(&quote, 1);
    }
    return size;
  }
  // Continuation lines: each LF begins one, indented deeper than the
  // property's line; an empty part is an empty line.
  std::size_t start = 0;
  for (std::size_t i = 0; i <= length; ++i) {
    if (i < length && value[i] != dialect.lineEnd) {
      continue;
    }
    if (start > 0) {
      put(lines.end, lines.endLength);
      if (i > start) {
        put(lines.indent, lines.indentLength);
        put("    ", lines.deeper);
      }
    }
    put(value + start, i - start);
    start = i + 1;
  }
  return size;
}

}  // namespace detail
}  // namespace inistore

#endif
