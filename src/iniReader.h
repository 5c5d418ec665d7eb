#ifndef INISTORE_SRC_INIREADER_H
#define INISTORE_SRC_INIREADER_H

// The line processor behind iniFileParse() and iniFileRead(): it is fed the
// text in pieces of any size, split anywhere, and builds the handle line by
// line. A line that lies whole in one piece is taken straight from it; a line
// that runs over the end of a piece is carried in an iniReader, which keeps at
// most INI_TEXT_MAX bytes of each of its two texts, never the line.

#include <cerrno>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "iniText.h"
#include "inistore.h"

inline bool iniReaderIsComment(char c) { return c == ';' || c == '#'; }

// One text of a line that runs over pieces: a section name, a name, a value
// or a comment. It begins at a byte that is not white space (or is empty).
struct iniReaderText {
  std::size_t seen;         // bytes of the text met so far
  std::size_t length;       // bytes up to its last byte that is not white space
  char kept[INI_TEXT_MAX];  // its first min(seen, INI_TEXT_MAX) bytes
};

// Where a line that runs over pieces stands, by what its bytes so far make it.
enum iniReaderState {
  INI_READER_LINE_START,       // white space only
  INI_READER_SKIPPED_COMMENT,  // a comment that is dropped
  INI_READER_COMMENT,          // a comment that is kept, in first
  INI_READER_NAME,             // a property's name, in first; no `=` yet
  INI_READER_VALUE_START,      // `=` met; white space after it only
  INI_READER_VALUE,            // the value, in second
  INI_READER_SECTION_START,    // `[` met; white space after it only
  INI_READER_SECTION_NAME,     // the section's name, in first; no `]` yet
  INI_READER_SECTION_END,      // `]` met; white space after it only
  INI_READER_SECTION_NOTE,     // a comment after `]`, in second when kept
  INI_READER_SECTION_TRAILER   // other text after `]`: a fault at the line's end
};

// The whole state of one read. Plain data: iniReaderBegin() sets it up.
struct iniReader {
  iniFile *ini;                 // the handle being filled, owned by the caller
  int flags;                    // INI_READ_COMMENTS, INI_READ_BARE_NAMES or 0
  int fault;                    // INI_FAULT_NONE until the read fails
  std::size_t line;             // the line being read, from 1
  std::size_t faultLine;        // the line at fault; 0 for none
  std::size_t cutTexts;         // texts stored cut so far
  std::size_t firstCutLine;     // the line of the first of them; 0 for none
  unsigned markMatched;         // bytes of the byte order mark met; 3 once decided
  iniReaderState state;         // of the line carried over from earlier pieces
  bool noteKept;                // SECTION_NOTE holds a kept comment in second
  iniReaderText first, second;  // texts of the carried line
};

constexpr unsigned char kIniReaderMark[3] = {0xEF, 0xBB, 0xBF};

// Blocks of this many bytes are searched for NUL at once, ahead of the lines.
constexpr std::size_t kIniReaderNulBlock = 16384;

inline void iniReaderBegin(iniReader *reader, iniFile *ini, int flags) {
  reader->ini = ini;
  reader->flags = flags;
  reader->fault = INI_FAULT_NONE;
  reader->line = 1;
  reader->faultLine = 0;
  reader->cutTexts = 0;
  reader->firstCutLine = 0;
  reader->markMatched = 0;
  reader->state = INI_READER_LINE_START;
  reader->noteKept = false;
  reader->first.seen = 0;
  reader->first.length = 0;
  reader->second.seen = 0;
  reader->second.length = 0;
}

inline int iniReaderFail(iniReader *reader, int fault, std::size_t line) {
  reader->fault = fault;
  reader->faultLine = line;
  return 0;
}

// memcpy() of `size` bytes. Most names and values are short: those are moved
// in two overlapping words, without a call.
inline void iniReaderCopy(char *to, const char *from, std::size_t size) {
  if (size > 16) {
    // Knowing the size to be at most INI_TEXT_MAX, GCC expands the copy inline
    // as `rep movsq`, slower than the C library's memcpy(); the empty asm
    // statement hides that bound from it.
    __asm__("" : "+r"(size));
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      to[i] = from[i];
    }
  }
}

// Stores a text of `length` bytes (trimmed at both ends) as the insert
// routines would store it: cut to INI_TEXT_MAX, then trimmed again at the end.
inline void iniReaderStore(iniReader *reader, char (&field)[INI_TEXT_MAX + 1], const char *text,
                           std::size_t length) {
  std::size_t kept = length;
  if (kept > INI_TEXT_MAX) {
    kept = INI_TEXT_MAX;
    while (kept > 0 && iniIsSpace(text[kept - 1])) {
      --kept;
    }
    if (reader->cutTexts++ == 0) {
      reader->firstCutLine = reader->line;
    }
  }
  iniReaderCopy(field, text, kept);
  field[kept] = '\0';
}

inline int iniReaderAddSection(iniReader *reader, const char *name, std::size_t length) {
  if (iniSectionInsert(reader->ini, "") == 0) {
    return iniReaderFail(reader, INI_FAULT_NO_MEMORY, 0);
  }
  iniReaderStore(reader, reader->ini->currentSection->name, name, length);
  return 1;
}

inline int iniReaderAddProperty(iniReader *reader, const char *name, std::size_t nameLength,
                                const char *value, std::size_t valueLength) {
  iniFile *ini = reader->ini;
  if (ini->currentSection == nullptr && iniSectionInsert(ini, "") == 0) {
    return iniReaderFail(reader, INI_FAULT_NO_MEMORY, 0);
  }
  if (iniPropertyInsert(ini, "", "") == 0) {
    return iniReaderFail(reader, INI_FAULT_NO_MEMORY, 0);
  }
  iniReaderStore(reader, ini->currentProperty->name, name, nameLength);
  iniReaderStore(reader, ini->currentProperty->value, value, valueLength);
  return 1;
}

// Where a line ends, and its first `=` as far as it was searched: the bytes
// from the line's start up to `searched` hold no `=` but the one at `equals`
// (nullptr for none).
struct iniReaderScan {
  const char *feed;  // the line feed ending the line; nullptr for none
  const char *equals;
  const char *searched;
};

// Finds the line feed and the `=` of the line at start together, 16 bytes at
// a time over its first 32 bytes, within which most lines end; then hands the
// search for the line feed over to memchr(), faster on long lines. No byte
// from end on is read.
inline iniReaderScan iniReaderScanLine(const char *start, const char *end) {
  const char *at = start;
  const char *equals = nullptr;
#if defined(__SSE2__)
  for (int chunk = 0; chunk < 2 && end - at >= 16; ++chunk, at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    auto feeds =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    auto signs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))));
    if (feeds != 0) {
      const char *feed = at + __builtin_ctz(feeds);
      signs &= (1U << __builtin_ctz(feeds)) - 1;
      if (equals == nullptr && signs != 0) {
        equals = at + __builtin_ctz(signs);
      }
      return {feed, equals, feed};
    }
    if (equals == nullptr && signs != 0) {
      equals = at + __builtin_ctz(signs);
    }
  }
#endif
  const auto *feed = static_cast<const char *>(std::memchr(at, '\n', end - at));
  return {feed, equals, at};
}

// A line that lies whole in one piece, without its line feed and without NUL;
// signs is what iniReaderScanLine() found of its `=`.
inline int iniReaderLine(iniReader *reader, const char *start, const char *end,
                         const iniReaderScan &signs) {
  while (start < end && iniIsSpace(*start)) {
    ++start;
  }
  while (end > start && iniIsSpace(end[-1])) {
    --end;
  }
  if (start == end) {
    return 1;
  }
  if (iniReaderIsComment(*start)) {
    if ((reader->flags & INI_READ_COMMENTS) == 0) {
      return 1;
    }
    return iniReaderAddProperty(reader, start, static_cast<std::size_t>(end - start), "", 0);
  }
  if (*start == '[') {
    const char *name = start + 1;
    const auto *close = static_cast<const char *>(std::memchr(name, ']', end - name));
    if (close == nullptr) {
      return iniReaderFail(reader, INI_FAULT_UNCLOSED_SECTION, reader->line);
    }
    const char *nameEnd = close;
    while (name < nameEnd && iniIsSpace(*name)) {
      ++name;
    }
    while (nameEnd > name && iniIsSpace(nameEnd[-1])) {
      --nameEnd;
    }
    const char *note = close + 1;
    while (note < end && iniIsSpace(*note)) {
      ++note;
    }
    if (note < end && !iniReaderIsComment(*note)) {
      return iniReaderFail(reader, INI_FAULT_TEXT_AFTER_SECTION, reader->line);
    }
    if (iniReaderAddSection(reader, name, static_cast<std::size_t>(nameEnd - name)) == 0) {
      return 0;
    }
    if (note == end || (reader->flags & INI_READ_COMMENTS) == 0) {
      return 1;
    }
    return iniReaderAddProperty(reader, note, static_cast<std::size_t>(end - note), "", 0);
  }
  // White space is no `=`: the line's first `=` is the trimmed line's first.
  const char *equals = signs.equals;
  if (equals == nullptr && signs.searched < end) {
    equals = static_cast<const char *>(std::memchr(signs.searched, '=', end - signs.searched));
  }
  if (equals == nullptr) {
    if ((reader->flags & INI_READ_BARE_NAMES) != 0) {
      return iniReaderAddProperty(reader, start, static_cast<std::size_t>(end - start), "", 0);
    }
    return iniReaderFail(reader, INI_FAULT_NO_EQUALS, reader->line);
  }
  const char *nameEnd = equals;
  while (nameEnd > start && iniIsSpace(nameEnd[-1])) {
    --nameEnd;
  }
  const char *value = equals + 1;
  while (value < end && iniIsSpace(*value)) {
    ++value;
  }
  return iniReaderAddProperty(reader, start, static_cast<std::size_t>(nameEnd - start), value,
                              static_cast<std::size_t>(end - value));
}

// Appends [start, end) to a text of the carried line.
inline void iniReaderAppend(iniReaderText *text, const char *start, const char *end) {
  const auto count = static_cast<std::size_t>(end - start);
  if (text->seen < INI_TEXT_MAX) {
    const std::size_t room = INI_TEXT_MAX - text->seen;
    std::memcpy(text->kept + text->seen, start, count < room ? count : room);
  }
  const char *last = end;
  while (last > start && iniIsSpace(last[-1])) {
    --last;
  }
  if (last > start) {
    text->length = text->seen + static_cast<std::size_t>(last - start);
  }
  text->seen += count;
}

inline const char *iniReaderSkipSpace(const char *start, const char *end) {
  while (start < end && iniIsSpace(*start)) {
    ++start;
  }
  return start;
}

// A part of the carried line, without line feed and without NUL: moves the
// state on. A fault of the line shows only at its end, where a NUL can no
// longer come.
inline void iniReaderPart(iniReader *reader, const char *start, const char *end) {
  while (start < end) {
    switch (reader->state) {
      case INI_READER_LINE_START:
        start = iniReaderSkipSpace(start, end);
        if (start == end) {
          return;
        }
        if (iniReaderIsComment(*start)) {
          reader->state = (reader->flags & INI_READ_COMMENTS) != 0 ? INI_READER_COMMENT
                                                                   : INI_READER_SKIPPED_COMMENT;
        } else if (*start == '[') {
          reader->state = INI_READER_SECTION_START;
          ++start;
        } else {
          reader->state = INI_READER_NAME;
        }
        break;
      case INI_READER_COMMENT:
        iniReaderAppend(&reader->first, start, end);
        return;
      case INI_READER_NAME: {
        const auto *equals = static_cast<const char *>(std::memchr(start, '=', end - start));
        iniReaderAppend(&reader->first, start, equals != nullptr ? equals : end);
        if (equals == nullptr) {
          return;
        }
        reader->state = INI_READER_VALUE_START;
        start = equals + 1;
        break;
      }
      case INI_READER_VALUE_START:
        start = iniReaderSkipSpace(start, end);
        if (start < end) {
          reader->state = INI_READER_VALUE;
        }
        break;
      case INI_READER_VALUE:
        iniReaderAppend(&reader->second, start, end);
        return;
      case INI_READER_SECTION_START:
        start = iniReaderSkipSpace(start, end);
        if (start < end) {
          reader->state = INI_READER_SECTION_NAME;
        }
        break;
      case INI_READER_SECTION_NAME: {
        const auto *close = static_cast<const char *>(std::memchr(start, ']', end - start));
        iniReaderAppend(&reader->first, start, close != nullptr ? close : end);
        if (close == nullptr) {
          return;
        }
        reader->state = INI_READER_SECTION_END;
        start = close + 1;
        break;
      }
      case INI_READER_SECTION_END:
        start = iniReaderSkipSpace(start, end);
        if (start == end) {
          return;
        }
        if (iniReaderIsComment(*start)) {
          reader->state = INI_READER_SECTION_NOTE;
          reader->noteKept = (reader->flags & INI_READ_COMMENTS) != 0;
        } else {
          reader->state = INI_READER_SECTION_TRAILER;
        }
        break;
      case INI_READER_SECTION_NOTE:
        if (reader->noteKept) {
          iniReaderAppend(&reader->second, start, end);
        }
        return;
      case INI_READER_SKIPPED_COMMENT:
      case INI_READER_SECTION_TRAILER:
        return;
    }
  }
}

// Ends the carried line at its line feed or at the end of the text.
inline int iniReaderLineEnd(iniReader *reader) {
  const iniReaderText &first = reader->first;
  const iniReaderText &second = reader->second;
  int result = 1;
  switch (reader->state) {
    case INI_READER_LINE_START:
    case INI_READER_SKIPPED_COMMENT:
      break;
    case INI_READER_COMMENT:
    case INI_READER_VALUE_START:
      result = iniReaderAddProperty(reader, first.kept, first.length, "", 0);
      break;
    case INI_READER_VALUE:
      result = iniReaderAddProperty(reader, first.kept, first.length, second.kept, second.length);
      break;
    case INI_READER_NAME:
      result = (reader->flags & INI_READ_BARE_NAMES) != 0
                   ? iniReaderAddProperty(reader, first.kept, first.length, "", 0)
                   : iniReaderFail(reader, INI_FAULT_NO_EQUALS, reader->line);
      break;
    case INI_READER_SECTION_START:
    case INI_READER_SECTION_NAME:
      result = iniReaderFail(reader, INI_FAULT_UNCLOSED_SECTION, reader->line);
      break;
    case INI_READER_SECTION_END:
    case INI_READER_SECTION_NOTE:
      result = iniReaderAddSection(reader, first.kept, first.length);
      if (result != 0 && reader->noteKept) {
        result = iniReaderAddProperty(reader, second.kept, second.length, "", 0);
      }
      break;
    case INI_READER_SECTION_TRAILER:
      result = iniReaderFail(reader, INI_FAULT_TEXT_AFTER_SECTION, reader->line);
      break;
  }
  reader->state = INI_READER_LINE_START;
  reader->noteKept = false;
  reader->first.seen = 0;
  reader->first.length = 0;
  reader->second.seen = 0;
  reader->second.length = 0;
  return result;
}

// The lines of a piece that holds no part of the byte order mark.
inline int iniReaderLines(iniReader *reader, const char *piece, std::size_t size) {
  const char *end = piece + size;
  // The piece is known to hold no NUL before `clean`; nul is the first NUL
  // at or after it, once a search has found one.
  const char *clean = piece;
  const char *nul = nullptr;
  while (piece < end) {
    const iniReaderScan scan = iniReaderScanLine(piece, end);
    const char *feed = scan.feed;
    const char *lineEnd = feed != nullptr ? feed : end;
    if (nul == nullptr && clean < lineEnd) {
      std::size_t span = static_cast<std::size_t>(lineEnd - clean);
      span = span > kIniReaderNulBlock ? span : kIniReaderNulBlock;
      span = span < static_cast<std::size_t>(end - clean) ? span
                                                          : static_cast<std::size_t>(end - clean);
      nul = static_cast<const char *>(std::memchr(clean, '\0', span));
      clean += span;
    }
    if (nul != nullptr && nul < lineEnd) {
      return iniReaderFail(reader, INI_FAULT_NUL, reader->line);
    }
    if (feed != nullptr && reader->state == INI_READER_LINE_START) {
      if (iniReaderLine(reader, piece, feed, scan) == 0) {
        return 0;
      }
    } else {
      iniReaderPart(reader, piece, lineEnd);
      if (feed == nullptr) {
        return 1;
      }
      if (iniReaderLineEnd(reader) == 0) {
        return 0;
      }
    }
    piece = feed + 1;
    ++reader->line;
  }
  return 1;
}

// Feeds the next piece of the text. Result: 1 to go on, 0 once the read has
// failed (reader->fault says why); a failed reader takes no further piece.
inline int iniReaderFeed(iniReader *reader, const char *piece, std::size_t size) {
  while (reader->markMatched < 3 && size > 0) {
    if (static_cast<unsigned char>(*piece) != kIniReaderMark[reader->markMatched]) {
      const unsigned matched = reader->markMatched;
      reader->markMatched = 3;
      if (matched > 0 &&
          iniReaderLines(reader, reinterpret_cast<const char *>(kIniReaderMark), matched) == 0) {
        return 0;
      }
      break;
    }
    ++reader->markMatched;
    ++piece;
    --size;
  }
  return size == 0 ? 1 : iniReaderLines(reader, piece, size);
}

// Ends the text: its last line need not end in a line feed.
inline int iniReaderEnd(iniReader *reader) {
  if (reader->markMatched > 0 && reader->markMatched < 3) {
    const unsigned matched = reader->markMatched;
    reader->markMatched = 3;
    if (iniReaderLines(reader, reinterpret_cast<const char *>(kIniReaderMark), matched) == 0) {
      return 0;
    }
  }
  return iniReaderLineEnd(reader);
}

// The result of a read that has ended (or failed, with reader->fault set, or
// for the IO faults set by the caller): the handle, or NULL once it has been
// released. Fills the report when there is one and sets errno for a fault
// other than INI_FAULT_IO, whose errno the caller keeps.
inline iniFile *iniReaderResult(iniReader *reader, iniReadReport *report) {
  const int fault = reader->fault;
  if (report != nullptr) {
    report->fault = fault;
    report->line = reader->faultLine;
    report->cutTexts = fault == INI_FAULT_NONE ? reader->cutTexts : 0;
    report->firstCutLine = fault == INI_FAULT_NONE ? reader->firstCutLine : 0;
  }
  if (fault == INI_FAULT_NONE) {
    return reader->ini;
  }
  const int error = fault == INI_FAULT_IO ? errno : fault == INI_FAULT_NO_MEMORY ? ENOMEM : EBADMSG;
  iniFileRelease(reader->ini);
  errno = error;
  return nullptr;
}

// The result of a read refused before any handle was made.
inline iniFile *iniReaderRefuse(iniReadReport *report, int fault, int error) {
  iniReportFault(report, fault, 0);
  errno = error;
  return nullptr;
}

#endif
