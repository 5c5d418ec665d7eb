#ifndef INISTORE_SRC_INILEXER_H
#define INISTORE_SRC_INILEXER_H

// The one lexer of the library: lexLine() reads one line of a text by a row of
// the dialect table (iniDialect.h) and says what it is and where its parts
// lie, in the public record iniLine. Nothing is copied and no length is
// limited. Every reader of the dialect stands on it: the scan (iniScan.h,
// behind iniTextScan(), the text edits, iniFileParse() and iniFileRead()).

#include <cstddef>
#include <cstring>

#include "iniDialect.h"
#include "iniSearch.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// The state that the rules carry from one line to the next. Plain data;
// lexerBegin() sets it up.
struct Lexer {
  std::size_t number;  // of the line lexed next, from 1
  // The property that a deeper line continues (Continuation::deeper): open
  // from a property line to the first line that is no continuation of it.
  // Its name points into that line, so a caller that moves the text between
  // lines does not lex with continuations.
  bool open;
  std::size_t openIndent;
  const char *openName;
  std::size_t openNameLength;
};

inline void lexerBegin(Lexer *lexer) {
  lexer->number = 1;
  lexer->open = false;
  lexer->openIndent = 0;
  lexer->openName = nullptr;
  lexer->openNameLength = 0;
}

// The bytes that end or break a line: its line end and the fault byte.
constexpr Needles lineStops(const Dialect &dialect) {
  return Needles{{static_cast<unsigned char>(dialect.lineEnd),
                  static_cast<unsigned char>(dialect.fault), 0, 0},
                 2};
}

// A row of the table as a type, so that a lexer made for it reads its fields
// as constants: Row<plain>, and the rows of rowOf().
template <const Dialect &D>
struct Row {
  static constexpr const Dialect &dialect = D;
};

// Calls f(Row<R>{}) for the row R that dialectOf(flags) describes. The text
// layer's readers call the lexer through this one switch.
template <class F>
decltype(auto) withRowOf(int flags, F &&f) {
  switch (flags & (INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS)) {
    case INI_READ_BARE_NAMES:
      return f(Row<plainBareNames>{});
    case INI_READ_CONTINUATIONS:
      return f(Row<plainContinuations>{});
    case INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS:
      return f(Row<plainBareNamesContinuations>{});
    default:
      return f(Row<plain>{});
  }
}

// The bytes of the byte order mark at the start of a text of this length: 3
// or 0. A text shorter than the mark that may still grow is not decided here
// (the caller waits for 3 bytes or the text's end).
inline std::size_t byteOrderMarkLength(const Dialect &dialect, const char *text,
                                       std::size_t length) {
  return dialect.byteOrderMark == ByteOrderMark::utf8 && length >= 3 &&
                 std::memcmp(text, "\xEF\xBB\xBF", 3) == 0
             ? 3
             : 0;
}

// The parts of a line that has none: empty, at the end of its text.
inline void lexNoParts(iniLine *line, const char *textEnd) {
  line->name = textEnd;
  line->nameLength = 0;
  line->separator = textEnd;
  line->separatorLength = 0;
  line->value = textEnd;
  line->valueLength = 0;
}

// Fills the header record from the trimmed line [line->text, textEnd), which
// begins with the section's open. Result: INI_FAULT_NONE, or the line's fault.
template <const Dialect &dialect>
inline int lexHeader(iniLine *line, const char *textEnd) {
  const char *name = line->text + 1;
  const auto *close = static_cast<const char *>(
      std::memchr(name, dialect.sectionClose, static_cast<std::size_t>(textEnd - name)));
  if (close == nullptr) {
    return INI_FAULT_UNCLOSED_SECTION;
  }
  const char *nameEnd = close;
  while (name < nameEnd && dialect.space.has(*name)) {
    ++name;
  }
  while (nameEnd > name && dialect.space.has(nameEnd[-1])) {
    --nameEnd;
  }
  const char *note = close + 1;
  while (note < textEnd && dialect.space.has(*note)) {
    ++note;
  }
  if (note < textEnd && !(dialect.headerNote && dialect.commentStart.has(*note))) {
    return INI_FAULT_TEXT_AFTER_SECTION;
  }
  line->kind = INI_LINE_SECTION;
  line->name = name;
  line->nameLength = static_cast<std::size_t>(nameEnd - name);
  line->separator = nameEnd;
  line->separatorLength = 0;
  line->value = textEnd;
  line->valueLength = 0;
  line->note = note;
  line->noteLength = static_cast<std::size_t>(textEnd - note);
  return INI_FAULT_NONE;
}

// Fills the record of a trimmed line [line->text, textEnd) that is no blank,
// comment, header or continuation: a property, or a bare name. `mark` and
// `searched` are what findLine() found of the separator. Result:
// INI_FAULT_NONE, or INI_FAULT_NO_EQUALS.
template <const Dialect &dialect>
inline int lexProperty(iniLine *line, const char *textEnd, const char *mark, const char *searched) {
  constexpr Needles marks = needlesOf(dialect.separator);
  const char *text = line->text;
  if (mark == nullptr && searched < textEnd) {
    mark = findAny(searched, textEnd, marks);
    if (mark == textEnd) {
      mark = nullptr;
    }
  }
  line->name = text;
  if (mark == nullptr) {
    if (!dialect.bareNames) {
      return INI_FAULT_NO_EQUALS;
    }
    line->kind = INI_LINE_BARE_NAME;
    line->nameLength = line->textLength;
    line->separator = textEnd;
    line->separatorLength = 0;
    line->value = textEnd;
    line->valueLength = 0;
    return INI_FAULT_NONE;
  }
  const char *nameEnd = mark;
  while (nameEnd > text && dialect.space.has(nameEnd[-1])) {
    --nameEnd;
  }
  const char *lineEnd = line->start + line->length;
  const char *value = mark + 1;
  while (value < lineEnd && dialect.space.has(*value)) {
    ++value;
  }
  line->kind = INI_LINE_PROPERTY;
  line->nameLength = static_cast<std::size_t>(nameEnd - text);
  line->separator = nameEnd;
  line->separatorLength = static_cast<std::size_t>(value - nameEnd);
  line->value = value;
  line->valueLength = value < textEnd ? static_cast<std::size_t>(textEnd - value) : 0;
  return INI_FAULT_NONE;
}

// Lexes, by the row `dialect`, the line that begins at `at` in [at, end); `last` says that end is
// the text's end (else more text may follow). Fills every field of *line but
// the three of the section it stands in (section, sectionLength,
// sectionLine), which the scan keeps.
//
// Result: where the next line begins (end after the text's last line), with
// *fault INI_FAULT_NONE. nullptr when there is no line to give: with *fault
// the line's fault (on line lexer->number: a NUL, seen even in a line not
// yet ended), or with INI_FAULT_NONE when the line has not ended before end
// and `last` is false: call again from the same `at` with more text. A line
// that was given moves the lexer on to the next.
template <const Dialect &dialect>
inline const char *lexLine(Lexer *lexer, const char *at, const char *end, bool last, iniLine *line,
                           int *fault) {
  static_assert(lexerReads(dialect), "the lexer reads every rule of the row");
  constexpr Needles stops = lineStops(dialect);
  constexpr Needles marks = needlesOf(dialect.separator);
  const LineFound found = findLine(at, end, stops, marks);
  const char *stop = found.stop;
  if (stop < end && *stop == dialect.fault) {
    *fault = INI_FAULT_NUL;
    return nullptr;
  }
  if (stop == end && !last) {
    *fault = INI_FAULT_NONE;
    return nullptr;
  }
  line->number = lexer->number;
  line->start = at;
  line->length = static_cast<std::size_t>(stop - at);
  line->endLength = 0;
  if (stop < end) {
    line->endLength = 1;
    if (line->length > 0 && stop[-1] == '\r') {
      line->endLength = 2;
      --line->length;
    }
  }
  const char *textEnd = at + line->length;
  const char *first = at;
  while (first < textEnd && dialect.space.has(*first)) {
    ++first;
  }
  while (textEnd > first && dialect.space.has(textEnd[-1])) {
    --textEnd;
  }
  line->indentLength = static_cast<std::size_t>(first - at);
  line->text = first;
  line->textLength = static_cast<std::size_t>(textEnd - first);
  line->note = textEnd;
  line->noteLength = 0;
  // Only a row with continuation lines keeps their state.
  constexpr bool continued = dialect.continuation == Continuation::deeper;
  int kind = INI_FAULT_NONE;
  if (first == textEnd) {
    line->kind = INI_LINE_BLANK;
    lexNoParts(line, textEnd);
    if (continued) {
      lexer->open = false;
    }
  } else if (continued && lexer->open && line->indentLength > lexer->openIndent &&
             !dialect.commentStart.has(*first) && *first != dialect.sectionOpen) {
    line->kind = INI_LINE_CONTINUATION;
    line->name = lexer->openName;
    line->nameLength = lexer->openNameLength;
    line->separator = lexer->openName + lexer->openNameLength;
    line->separatorLength = 0;
    line->value = first;
    line->valueLength = line->textLength;
  } else if (dialect.commentStart.has(*first)) {
    line->kind = INI_LINE_COMMENT;
    lexNoParts(line, textEnd);
    if (continued) {
      lexer->open = false;
    }
  } else if (*first == dialect.sectionOpen) {
    if (continued) {
      lexer->open = false;
    }
    kind = lexHeader<dialect>(line, textEnd);
  } else {
    kind = lexProperty<dialect>(line, textEnd, found.mark, found.searched);
    if (continued) {
      lexer->open = kind == INI_FAULT_NONE && line->kind == INI_LINE_PROPERTY;
      if (lexer->open) {
        lexer->openIndent = line->indentLength;
        lexer->openName = line->name;
        lexer->openNameLength = line->nameLength;
      }
    }
  }
  *fault = kind;
  if (kind != INI_FAULT_NONE) {
    return nullptr;
  }
  ++lexer->number;
  return stop < end ? stop + 1 : end;
}

}  // namespace detail
}  // namespace inistore

#endif
