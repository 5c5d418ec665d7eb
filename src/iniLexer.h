#ifndef INISTORE_SRC_INILEXER_H
#define INISTORE_SRC_INILEXER_H

// The one lexer of the library: lexLine() reads one line of a text by a row of
// the dialect table (iniDialect.h) and says what it is and where its parts
// lie, in the public record iniLine. Nothing is copied and no length is
// limited. Every reader of the dialect stands on it: the scan (iniScan.h,
// behind iniTextScan(), the text edits, iniFileParse() and iniFileRead()).

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__) && INISTORE_SIMD
#include <emmintrin.h>
#endif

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
  // A value that a `\\` continues (Continuation::backslash): open from the
  // line that ends with it to the next line that does not; whether that line
  // ended inside quotes and whether the value has no byte yet. For a deeper
  // continuation that goes on past blank lines, the blank lines since its
  // last part.
  bool quoted;
  bool openEmpty;
  bool openSpace;  // the part before the `\\` ends in white space
  std::size_t blanks;
  // A line passed over (no separator) that a `\\` continues, under a row whose
  // owner joins the lines first and then passes the whole over (systemd):
  // the lines it goes on to are passed over too.
  bool skipping;
  // Under a row that continues lines as written (continuedAsWritten): the
  // `\\` ended a comment, whose next line is then part of it, and whether
  // that comment follows a value (the line is then a continuation of its
  // property, with no part of its own).
  bool openComment;
  bool openCommentOfValue;
  // Under a row with variables: the line just lexed holds one in its value.
  bool variable;
};

inline void lexerBegin(Lexer *lexer) {
  lexer->number = 1;
  lexer->open = false;
  lexer->openIndent = 0;
  lexer->openName = nullptr;
  lexer->openNameLength = 0;
  lexer->quoted = false;
  lexer->openEmpty = false;
  lexer->openSpace = false;
  lexer->blanks = 0;
  lexer->skipping = false;
  lexer->openComment = false;
  lexer->openCommentOfValue = false;
  lexer->variable = false;
}

// Whether the line as written (its line end aside) ends in one `\\`: under
// a row that continues lines as written, it then goes on with the next line.
inline bool endsInOneEscape(const iniLine *line) {
  const char *start = line->start;
  const std::size_t length = line->length;
  return length >= 1 && start[length - 1] == '\\' && (length == 1 || start[length - 2] != '\\');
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
  switch (flags & INI_DIALECT_MASK) {
    case INI_DIALECT_GIT:
      return f(Row<git>{});
    case INI_DIALECT_PYTHON:
      return f(Row<python>{});
    case INI_DIALECT_SYSTEMD:
      return f(Row<systemd>{});
    case INI_DIALECT_MYSQL:
      return f(Row<mysql>{});
    case INI_DIALECT_PHP:
      return f(Row<php>{});
    case INI_DIALECT_SAMBA:
      return f(Row<samba>{});
    case INI_DIALECT_OPENSSL:
      return f(Row<openssl>{});
    case INI_DIALECT_DESKTOP:
      return f(Row<desktop>{});
    default:
      break;
  }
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

// Whether the text begins with a byte order mark that the row refuses: the
// text is then INI_FAULT_BYTE_ORDER_MARK on line 1. Decided as
// byteOrderMarkLength() is.
inline bool byteOrderMarkRefused(const Dialect &dialect, const char *text, std::size_t length) {
  return dialect.byteOrderMark == ByteOrderMark::refused && length >= 3 &&
         std::memcmp(text, "\xEF\xBB\xBF", 3) == 0;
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
// begins with the section's open. The name ends where the row's headerName
// says and keeps the white space it says. Result: INI_FAULT_NONE, or the
// line's fault.
template <const Dialect &dialect>
inline int lexHeader(iniLine *line, const char *textEnd) {
  const char *name = line->text + 1;
  const char *close = nullptr;
  if (dialect.headerName == HeaderName::git) {
    close = gitHeaderEnd(name, textEnd);
    if (close == nullptr || close == textEnd || *close != dialect.sectionClose) {
      return std::memchr(name, dialect.sectionClose, static_cast<std::size_t>(textEnd - name)) ==
                     nullptr
                 ? INI_FAULT_UNCLOSED_SECTION
                 : INI_FAULT_BAD_SECTION;
    }
  } else if (dialect.headerName == HeaderName::toLast) {
    for (const char *at = textEnd; at > name; --at) {
      if (at[-1] == dialect.sectionClose) {
        close = at - 1;
        break;
      }
    }
  } else {
    close = static_cast<const char *>(
        std::memchr(name, dialect.sectionClose, static_cast<std::size_t>(textEnd - name)));
  }
  if (close == nullptr) {
    return INI_FAULT_UNCLOSED_SECTION;
  }
  const char *nameEnd = close;
  if (dialect.headerName == HeaderName::trimmed) {
    while (name < nameEnd && dialect.space.has(*name)) {
      ++name;
    }
  }
  if (dialect.headerName == HeaderName::trimmed || dialect.headerName == HeaderName::endTrimmed) {
    while (nameEnd > name && dialect.space.has(nameEnd[-1])) {
      --nameEnd;
    }
  }
  if (dialect.headerEmptyRefused && nameEnd == name) {
    return INI_FAULT_BAD_SECTION;
  }
  constexpr bool refuses = dialect.headerRefused.word[0] != 0 || dialect.headerRefused.word[1] != 0;
  for (const char *at = name; refuses && at < nameEnd; ++at) {
    if (dialect.headerRefused.has(*at)) {
      return INI_FAULT_BAD_SECTION;
    }
  }
  const char *note = close + 1;
  while (note < textEnd && dialect.space.has(*note)) {
    ++note;
  }
  if (note < textEnd && !(dialect.headerNote && dialect.commentStart.has(*note))) {
    if (!dialect.headerTrailerIgnored) {
      return INI_FAULT_TEXT_AFTER_SECTION;
    }
    if (!dialect.commentStart.has(*note)) {
      // Passed over by the owner, and no note: it stays in the line alone.
      note = textEnd;
    }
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

// Whether the line's indentation, before `text`, is of spaces alone (and
// not empty).
inline bool indentedBySpaces(const iniLine &line, const char *text) {
  bool spaces = line.indentLength > 0;
  for (const char *at = line.start; spaces && at < text; ++at) {
    spaces = *at == ' ';
  }
  return spaces;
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
  constexpr bool refuses = dialect.reservedNames != nullptr || dialect.nameRefused.word[0] != 0 ||
                           dialect.nameRefused.word[1] != 0;
  static constexpr ReservedWords words = reservedWordsOf(dialect);
  // PHP refuses its words as names, but for a line indented by spaces alone.
  const auto reserved = [line, text](const char *nameEnd) {
    return words.has(text, static_cast<std::size_t>(nameEnd - text)) &&
           !indentedBySpaces(*line, text);
  };
  bool checked = false;  // the name was checked here: not again below
  if (refuses) {
    // PHP: the name runs to the separator or to an inline comment, which
    // makes the line a name without a value; its owner refuses some names.
    static constexpr ByteTable stopsName = tableOf(unite(
        dialect.nameRefused,
        dialect.inlineComment != InlineComment::none ? dialect.inlineCommentStart : kNoBytes));
    const char *stop = mark != nullptr ? mark : textEnd;
    const auto length = static_cast<std::size_t>(stop - text);
    bool stops = true;
    if (mark != nullptr && length <= 8 && text + 8 <= line->start + line->length) {
      // A short name, as most are: its eight bytes tested without a branch
      // for each, those past its end masked off; its word is looked up
      // once it is trimmed, below.
      const auto hit = [text](std::size_t i) {
        return static_cast<unsigned>(stopsName.has[static_cast<unsigned char>(text[i])]) << i;
      };
      const unsigned hits = hit(0) | hit(1) | hit(2) | hit(3) | hit(4) | hit(5) | hit(6) | hit(7);
      stops = (hits & ((1U << length) - 1U)) != 0;
    }
    if (stops) {
      const char *nameEnd = text;
      while (nameEnd < stop && !stopsName.has[static_cast<unsigned char>(*nameEnd)]) {
        ++nameEnd;
      }
      const bool commented = nameEnd < stop && !dialect.nameRefused.has(*nameEnd);
      if (nameEnd < stop && !commented) {
        return INI_FAULT_RESERVED_NAME;
      }
      while (nameEnd > text && dialect.space.has(nameEnd[-1])) {
        --nameEnd;
      }
      if (reserved(nameEnd)) {
        return INI_FAULT_RESERVED_NAME;
      }
      checked = true;
      if (commented) {
        mark = nullptr;
      }
    }
  }
  line->name = text;
  if (mark == nullptr && dialect.bareNamesIgnored &&
      !(dialect.continuation == Continuation::backslash && textEnd[-1] == dialect.escape)) {
    // PHP passes over such a line: it is no name to any reader here.
    line->kind = INI_LINE_COMMENT;
    lexNoParts(line, textEnd);
    return INI_FAULT_NONE;
  }
  if (mark == nullptr) {
    if (!dialect.bareNames || dialect.bareNamesIgnored) {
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
  if (refuses && !checked && words.mayHave(text, static_cast<std::size_t>(nameEnd - text)) &&
      reserved(nameEnd)) {
    return INI_FAULT_RESERVED_NAME;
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

// The needles of a set of up to six bytes (openssl's quotes, `#`, `\\` and
// `$`; the search of lines takes four), with their closest run as a range.
constexpr ValueNeedles valueNeedlesOf(ByteSet set) {
  ValueNeedles needles{{0, 0, 0, 0, 0, 0}, 0, {false, false, false, false, false, false}, 0, 0, 0};
  for (unsigned byte = 0; byte < 256 && needles.count < 6; ++byte) {
    if (set.has(static_cast<char>(byte))) {
      needles.byte[needles.count++] = static_cast<unsigned char>(byte);
    }
  }
  // The run of needles (in order, within eight bytes of its first) with the
  // most of them; a range pays for three or more.
  int best = 0;
  int bestFirst = 0;
  for (int first = 0; first < needles.count; ++first) {
    int run = 1;
    while (first + run < needles.count && needles.byte[first + run] - needles.byte[first] < 8) {
      ++run;
    }
    if (run > best) {
      best = run;
      bestFirst = first;
    }
  }
  if (best >= 3) {
    needles.inRange = best;
    needles.low = needles.byte[bestFirst];
    needles.span = static_cast<unsigned char>(needles.byte[bestFirst + best - 1] - needles.low);
    for (int i = bestFirst; i < bestFirst + best; ++i) {
      needles.ranged[i] = true;
    }
  }
  return needles;
}

// The bytes that mean something inside a value; the walk jumps between them
// with the one search. A row whose `escape` only continues a line (systemd)
// needs to look at the last byte alone.
constexpr ByteSet valueSpecials(const Dialect &dialect) {
  return unite(unite(unite(dialect.quotes, dialect.inlineComment != InlineComment::none
                                               ? dialect.inlineCommentStart
                                               : kNoBytes),
                     dialect.escapeCodes != nullptr ? bytesOf("\\") : kNoBytes),
               dialect.variables ? bytesOf("$") : kNoBytes);
}

// The needles of a row's valueSpecials(), kept as a constant that the
// searches take by reference.
template <const Dialect &dialect>
struct ValueSpecials {
  static constexpr ValueNeedles needles = valueNeedlesOf(valueSpecials(dialect));
};

// The first byte of [at, end) that is one of the needles, end for none, for
// the short stretches of a value: eight bytes at a time in a word, without
// the call of findAny(), which takes the stretches longer than 128 bytes
// when there are four needles or fewer.
template <const ValueNeedles &needles>
inline const char *findInValue(const char *at, const char *end) {
  if (end - at > 128 && needles.count <= 4) {
    return findAny(at, end,
                   Needles{{needles.byte[0], needles.byte[1], needles.byte[2], needles.byte[3]},
                           needles.count});
  }
#if defined(__SSE2__) && INISTORE_SIMD
  if (end - at >= 16) {
    // Whole vectors, the last one ending at `end` (it looks again at bytes
    // the one before it saw, which held no needle): no byte is left over.
    const char *last = end - 16;
    for (;;) {
      const unsigned mask =
          valueNeedleMask<needles>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)));
      if (mask != 0) {
        return at + __builtin_ctz(mask);
      }
      if (at == last) {
        return end;
      }
      at = last - at >= 16 ? at + 16 : last;
    }
  }
#endif
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  for (; end - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, at, 8);
    std::uint64_t hits = 0;
    for (int i = 0; i < needles.count; ++i) {
      const std::uint64_t probe = word ^ (ones * needles.byte[i]);
      hits |= (probe - ones) & ~probe & highs;
    }
    if (hits != 0) {
      // The lowest flagged byte is a needle; a flag above it may be false.
      return at + (__builtin_ctzll(hits) >> 3);
    }
  }
  for (; at < end; ++at) {
    for (int i = 0; i < needles.count; ++i) {
      if (static_cast<unsigned char>(*at) == needles.byte[i]) {
        return at;
      }
    }
  }
  return end;
}

// What a value leaves the lexer under a row whose `\\` continues lines:
// whether it goes on to the next line (`continued`, or a comment that a `\\`
// continues), ending in white space, inside quotes, and whether the value has
// no byte yet (`empty`: this part has none).
inline void lexValueEnds(Lexer *lexer, bool continued, bool space, bool commentGoesOn, bool quoted,
                         bool empty) {
  lexer->openSpace = continued && space;
  lexer->open = continued || commentGoesOn;
  lexer->openComment = commentGoesOn;
  lexer->openCommentOfValue = commentGoesOn;
  lexer->quoted = quoted;
  lexer->openEmpty = lexer->openEmpty && empty;
}

// The value of a row that reads inside values (readsValues()), walked:
// [from, end), the rest of the trimmed line, with the quotes open as
// `quoted` says, and sets the line's value (as written, up to its inline
// comment or its continuing `escape`) and comment; [quiet, end) is known to
// hold none of the bytes it looks for. Sets lexer->open when the
// line ends with an unescaped `escape` and the row continues so, with the
// quotes' state then. Result: INI_FAULT_NONE or the fault of the value.
template <const Dialect &dialect>
__attribute__((noinline)) int lexValueWalk(Lexer *lexer, iniLine *line, const char *from,
                                           const char *end, bool quoted, const char *quiet) {
  constexpr bool backslash = dialect.continuation == Continuation::backslash;
  constexpr bool leading = dialect.quoteRule == QuoteRule::leading;
  const char *last = nullptr;  // after the line's last quote, for a leading quote
  if (leading && from < end && dialect.quotes.has(*from)) {
    // PHP: the value runs to the line's last quote when only white space or
    // an inline comment follows that quote.
    last = end;
    while (last > from + 1 && !dialect.quotes.has(last[-1])) {
      --last;
    }
    const char *rest = last;
    while (rest < end && dialect.space.has(*rest)) {
      ++rest;
    }
    if (last > from + 1 && (rest == end || dialect.inlineCommentStart.has(*rest))) {
      line->value = from;
      line->valueLength = static_cast<std::size_t>(last - from);
      if (rest < end) {
        line->comment = rest;
        line->commentLength = static_cast<std::size_t>(end - rest);
      }
      return INI_FAULT_NONE;
    }
  }
  constexpr const ValueNeedles &specials = ValueSpecials<dialect>::needles;
  constexpr bool walks = specials.count > 0;
  static_assert(dialect.escapeCodes == nullptr || dialect.escape == '\\',
                "the search for escapes looks for a backslash");
  if (from > end) {
    end = from;
  }
  const char *at = walks ? from : end;
  const char *seen = quiet < end ? quiet : end;
  if (leading && last != nullptr) {
    // Else the stretch up to the line's last quote hides the inline comment
    // (a lone quote hides nothing), and the quotes stay in the value.
    at = last;
  }
  const char *comment = nullptr;
  bool continued = false;
  bool loneEscape = false;  // a `\\` that ends the value and continues nothing
  char openQuote = '\0';    // the quote that opened them, when quotes pair
  while (at < seen) {
    at = findInValue<ValueSpecials<dialect>::needles>(at, seen);
    if (at == seen) {
      break;
    }
    const char c = *at;
    if (specials.inRange > 0 && !valueSpecials(dialect).has(c)) {
      ++at;  // a byte of the searched range that means nothing here
      continue;
    }
    if (dialect.escape != '\0' && c == dialect.escape &&
        (!dialect.escapeHidesOnlyQuoted || quoted)) {
      if (at + 1 == end) {
        if (dialect.continuedAsWritten && !endsInOneEscape(line)) {
          loneEscape = true;
          break;
        }
        if (backslash) {
          continued = true;
          break;
        }
      } else if (dialect.escapeCodes != nullptr) {
        bool known = dialect.unknownEscape != UnknownEscape::fault;
        for (const char *code = dialect.escapeCodes; *code != '\0'; code += 2) {
          known = known || *code == at[1];
        }
        if (!known) {
          return INI_FAULT_BAD_ESCAPE;
        }
        at += 2;
        continue;
      }
    } else if (!leading && dialect.quotes.has(c)) {
      if (!quoted) {
        quoted = true;
        openQuote = c;
      } else if (!dialect.quotesPaired || openQuote == '\0' || c == openQuote) {
        quoted = false;
      }
    } else if (dialect.inlineComment != InlineComment::none && !quoted &&
               dialect.inlineCommentStart.has(c) &&
               (dialect.inlineComment == InlineComment::anywhere ||
                (at > line->text && dialect.space.has(at[-1])))) {
      comment = at;
      break;
    } else if (dialect.variables && c == '$' && !quoted) {
      lexer->variable = true;
    }
    ++at;
  }
  // OpenSSL: the `\\` that ends an inline comment continues the comment.
  const bool commentGoesOn =
      dialect.continuedAsWritten && comment != nullptr && endsInOneEscape(line);
  if (backslash && dialect.escapeCodes == nullptr && comment == nullptr && end > from &&
      end[-1] == dialect.escape) {
    continued = true;
    at = end - 1;
    if (dialect.continuedAtLastByte) {
      // systemd: nothing may follow the `\` on the line, and a `\\` before
      // it is no escape but two bytes of the value.
      std::size_t run = 1;
      while (end - run > from && end[-1 - static_cast<std::ptrdiff_t>(run)] == dialect.escape) {
        ++run;
      }
      continued = end == line->start + line->length && run % 2 == 1;
      at = continued ? end - 1 : end;
    }
  }
  if (quoted && !continued && dialect.openQuoteFault) {
    return INI_FAULT_OPEN_QUOTE;
  }
  const char *valueEnd = continued ? at : comment ? comment : loneEscape ? end - 1 : end;
  if (!continued) {
    while (valueEnd > from && dialect.space.has(valueEnd[-1])) {
      --valueEnd;
    }
  }
  line->value = from;
  line->valueLength = static_cast<std::size_t>(valueEnd - from);
  if (comment != nullptr) {
    line->comment = comment;
    line->commentLength = static_cast<std::size_t>(end - comment);
  }
  if (backslash) {
    // A part with no byte leaves the value's end as it was.
    lexValueEnds(lexer, continued, at > from ? dialect.space.has(at[-1]) : lexer->openSpace,
                 commentGoesOn, quoted, valueEnd == from);
  }
  return INI_FAULT_NONE;
}

// lexValue() where the line is lexed for a value with none of the bytes the
// walk stops at, outside quotes, that no `\\` continues: most values.
template <const Dialect &dialect>
inline int lexValue(Lexer *lexer, iniLine *line, const char *from, const char *end, bool quoted,
                    const char *quiet) {
  constexpr bool backslash = dialect.continuation == Continuation::backslash;
  constexpr bool walks = ValueSpecials<dialect>::needles.count > 0;
  if ((walks && quiet > from) || quoted || from > end ||
      (backslash && end > from && end[-1] == dialect.escape)) {
    return lexValueWalk<dialect>(lexer, line, from, end, quoted, quiet);
  }
  // end is the trimmed line's: the value ends there.
  assert(end == from || !dialect.space.has(end[-1]));
  line->value = from;
  line->valueLength = static_cast<std::size_t>(end - from);
  if (backslash) {
    lexValueEnds(lexer, false, false, false, false, end == from);
  }
  return INI_FAULT_NONE;
}

// Whether a `\\` continues a line whose text is [first, textEnd) under a row
// whose `\\` continues only as the line's very last byte, ending an odd run.
template <const Dialect &dialect>
inline bool continuesAtLastByte(const iniLine *line, const char *first, const char *textEnd) {
  if (textEnd == first || textEnd != line->start + line->length || textEnd[-1] != dialect.escape) {
    return false;
  }
  std::size_t run = 1;
  while (textEnd - run > first &&
         textEnd[-1 - static_cast<std::ptrdiff_t>(run)] == dialect.escape) {
    ++run;
  }
  return run % 2 == 1;
}

// Under a row that continues lines as written: a comment line (or a
// header's note) that ends in one `\\` takes the next line into it.
template <const Dialect &dialect>
inline void lexCommentGoesOn(Lexer *lexer, const iniLine *line) {
  if (dialect.continuedAsWritten && endsInOneEscape(line)) {
    lexer->open = true;
    lexer->openComment = true;
    lexer->openCommentOfValue = false;
  }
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
__attribute__((always_inline)) inline const char *lexLine(Lexer *lexer, const char *at,
                                                          const char *end, bool last, iniLine *line,
                                                          int *fault) {
  static_assert(lexerReads(dialect), "the lexer reads every rule of the row");
  constexpr Needles stops = lineStops(dialect);
  constexpr Needles marks = needlesOf(dialect.separator);
  constexpr const ValueNeedles &specials = ValueSpecials<dialect>::needles;
  const LineFound found = readsValues(dialect) && specials.count > 0
                              ? findLine<8, specials>(at, end, stops, marks)
                              : findLine<2>(at, end, stops, marks);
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
  line->comment = textEnd;
  line->commentLength = 0;
  line->joined = 0;
  line->quoted = 0;
  line->expanded = nullptr;
  line->expandedLength = 0;
  if (dialect.variables) {
    lexer->variable = false;
  }
  // Only a row with continuation lines keeps their state.
  constexpr bool continued = dialect.continuation == Continuation::deeper;
  constexpr bool backslash = dialect.continuation == Continuation::backslash;
  // Samba: whether the line's `\` is data (the text ends there) or goes on
  // to a blank line or to nothing; the next line is looked at up to its
  // first byte that is no white space.
  bool backslashData = false;
  bool backslashSpent = false;
  if (backslash && dialect.backslashNeedsText && textEnd > first && textEnd[-1] == dialect.escape) {
    if (stop == end) {
      backslashData = true;
    } else {
      const char *next = stop + 1;
      while (next < end && *next != dialect.lineEnd && dialect.space.has(*next)) {
        ++next;
      }
      if (next == end && !last) {
        *fault = INI_FAULT_NONE;
        return nullptr;
      }
      backslashSpent = next == end || *next == dialect.lineEnd;
    }
  }
  int kind = INI_FAULT_NONE;
  if (dialect.continuedAtLastByte && lexer->skipping) {
    line->kind = first == textEnd ? INI_LINE_BLANK : INI_LINE_COMMENT;
    lexNoParts(line, textEnd);
    if (first == textEnd) {
      lexer->skipping = false;
    } else if (!(dialect.continuedThroughComments && dialect.commentStart.has(*first))) {
      // systemd joins the lines with a space, then reads the name up to the
      // first separator: a name joined so holds white space, which no setting
      // has, and is passed over, unless the separator stands first on this
      // line (`Description \` and `=x` read as Description=x), a name over
      // two lines that no reader here takes.
      kind = dialect.separator.has(*first) ? INI_FAULT_NO_EQUALS : INI_FAULT_NONE;
      lexer->skipping = continuesAtLastByte<dialect>(line, first, textEnd);
    }
  } else if (backslash && lexer->open) {
    // The line goes on with the value a `\` continued.
    if (first == textEnd) {
      line->kind = INI_LINE_BLANK;
      lexNoParts(line, textEnd);
      lexer->open = false;
      lexer->openComment = false;
    } else if (dialect.continuedAsWritten && lexer->openComment) {
      // The line goes on with a comment: after a value, a continuation of
      // its property with no part of its own.
      lexNoParts(line, textEnd);
      line->kind = INI_LINE_COMMENT;
      if (lexer->openCommentOfValue) {
        line->kind = INI_LINE_CONTINUATION;
        line->name = lexer->openName;
        line->nameLength = lexer->openNameLength;
        line->separator = lexer->openName + lexer->openNameLength;
        line->value = first;
        line->comment = first;
        line->commentLength = line->textLength;
      }
      lexer->open = endsInOneEscape(line);
      lexer->openComment = lexer->open;
    } else if (dialect.continuedThroughComments && dialect.commentStart.has(*first)) {
      line->kind = INI_LINE_COMMENT;
      lexNoParts(line, textEnd);
    } else {
      line->kind = INI_LINE_CONTINUATION;
      line->name = lexer->openName;
      line->nameLength = lexer->openNameLength;
      line->separator = lexer->openName + lexer->openNameLength;
      line->separatorLength = 0;
      line->joined = dialect.join != '\0' ? 1 : 0;
      line->quoted = lexer->quoted ? 1 : 0;
      // systemd trims the joined value: while it holds nothing, a part
      // neither takes the joining space nor its line's indentation.
      const bool bare = dialect.continuedAtLastByte && lexer->openEmpty;
      if (bare) {
        line->joined = 0;
      }
      // git counts the white space that begins the line, once the value has
      // a byte; systemd does not.
      // Samba keeps it too, as one byte, unless the part before ends in white
      // space.
      const char *from = (dialect.spaceAsSpace && !lexer->openEmpty) ||
                                 (dialect.continuedIndentKept && !bare) ||
                                 dialect.continuedAsWritten ||
                                 (dialect.spaceRunsAsOne && !lexer->openEmpty && !lexer->openSpace)
                             ? at
                             : first;
      kind = lexValue<dialect>(lexer, line, from, textEnd, lexer->quoted, found.quiet);
      if (kind == INI_FAULT_NONE && line->valueLength == 0 && lexer->open) {
        line->value = from;
      }
    }
  } else if (first == textEnd) {
    line->kind = INI_LINE_BLANK;
    lexNoParts(line, textEnd);
    if (continued) {
      if (dialect.continuedThroughBlanks && lexer->open) {
        ++lexer->blanks;
      } else {
        lexer->open = false;
      }
    }
  } else if (continued && lexer->open && line->indentLength > lexer->openIndent &&
             !dialect.commentStart.has(*first) &&
             (dialect.continuedHeaders || *first != dialect.sectionOpen)) {
    line->kind = INI_LINE_CONTINUATION;
    line->name = lexer->openName;
    line->nameLength = lexer->openNameLength;
    line->separator = lexer->openName + lexer->openNameLength;
    line->separatorLength = 0;
    line->value = first;
    line->valueLength = line->textLength;
    line->joined = 1 + lexer->blanks;
    lexer->blanks = 0;
  } else if (dialect.commentStart.has(*first)) {
    line->kind = INI_LINE_COMMENT;
    lexNoParts(line, textEnd);
    if (continued && !dialect.continuedThroughComments) {
      lexer->open = false;
    }
    lexCommentGoesOn<dialect>(lexer, line);
  } else if (dialect.directiveStart.has(*first)) {
    // A directive of the file's own (MySQL's `!include`): a line of its own
    // kind to the owner, a comment to every reader here, never a name.
    line->kind = INI_LINE_COMMENT;
    lexNoParts(line, textEnd);
    if (continued) {
      lexer->open = false;
    }
    lexCommentGoesOn<dialect>(lexer, line);
  } else if (*first == dialect.sectionOpen) {
    if (continued) {
      lexer->open = false;
    }
    kind = lexHeader<dialect>(line, textEnd);
    if (kind == INI_FAULT_NONE && line->noteLength > 0) {
      lexCommentGoesOn<dialect>(lexer, line);
    }
  } else {
    kind = lexProperty<dialect>(line, textEnd, found.mark, found.searched);
    if (dialect.continuedAtLastByte && dialect.bareNamesIgnored && kind == INI_FAULT_NO_EQUALS) {
      // A line without a separator that ends in `\\`: passed over, with the
      // lines the `\\` continues it onto, if it does.
      line->kind = INI_LINE_COMMENT;
      lexNoParts(line, textEnd);
      kind = INI_FAULT_NONE;
      lexer->skipping = continuesAtLastByte<dialect>(line, first, textEnd);
    }
    if (continued) {
      lexer->open = kind == INI_FAULT_NONE && line->kind == INI_LINE_PROPERTY;
      lexer->blanks = 0;
      if (lexer->open) {
        lexer->openIndent = line->indentLength;
        lexer->openName = line->name;
        lexer->openNameLength = line->nameLength;
      }
    }
    if (readsValues(dialect) && kind == INI_FAULT_NONE && line->kind == INI_LINE_PROPERTY) {
      lexer->openEmpty = true;
      lexer->openSpace = false;
      // An empty value after white space that ends the line stands at the
      // line's end, past textEnd: it stays empty there.
      kind = lexValue<dialect>(lexer, line, line->value,
                               textEnd > line->value ? textEnd : line->value, false, found.quiet);
      if (backslash && lexer->open) {
        lexer->openName = line->name;
        lexer->openNameLength = line->nameLength;
      }
    }
  }
  if ((backslashData || backslashSpent) && kind == INI_FAULT_NONE && lexer->open &&
      (line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_CONTINUATION)) {
    if (backslashData) {
      line->valueLength = static_cast<std::size_t>(textEnd - line->value);
      lexer->open = false;
    } else {
      while (line->valueLength > 0 && dialect.space.has(line->value[line->valueLength - 1])) {
        --line->valueLength;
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
