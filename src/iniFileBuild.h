#ifndef INISTORE_SRC_INIFILEBUILD_H
#define INISTORE_SRC_INIFILEBUILD_H

// The store as a client of the text layer: the handler that the store's
// readers (iniFileParse(), iniFileRead()) give the scan (iniScan.h). It makes
// for each line what iniSectionInsert() and iniPropertyInsert() would make of
// its parts, in the text's order; the scan counts what is cut.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniLexer.h"
#include "iniLineDecode.h"
#include "iniRecord.h"
#include "iniScan.h"
#include "iniSearch.h"
#include "iniText.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// The flags the store's readers take.
constexpr int kBuildFlags = INI_READ_COMMENTS | INI_READ_BARE_NAMES;

// Whether the store's readers take these flags: their own, and under a
// profile the library has, any scan's flags (the profile fixes its bare
// names and continuations, and the store joins continued values).
constexpr bool buildTakes(int flags) {
  return (flags & INI_DIALECT_MASK) == INI_DIALECT_PLAIN ? (flags & ~kBuildFlags) == 0
                                                         : scanTakes(flags);
}

// memcpy() of `size` bytes. Most names and values are short: those are moved
// in two overlapping words, without a call.
inline void buildCopy(char *to, const char *from, std::size_t size) {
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

// Stores a part of `length` bytes (trimmed at both ends, holding no NUL) as
// the insert routines store it: cut to INI_TEXT_MAX, then trimmed again at
// the end.
inline void buildStore(char (&field)[INI_TEXT_MAX + 1], const char *text, std::size_t length) {
  std::size_t kept = length;
  if (kept > INI_TEXT_MAX) {
    kept = INI_TEXT_MAX;
    while (kept > 0 && iniIsSpace(text[kept - 1])) {
      --kept;
    }
  }
  buildCopy(field, text, kept);
  field[kept] = '\0';
}

// The handler: fills `ini` line by line, making each record as the insert
// routines make it (iniRecord.h). Returns 0 only when the heap gave
// nothing (then `failed` is set); the handle keeps what was inserted before.
struct FileBuilder {
  iniFile *ini;
  bool keepComments;
  bool failed;
  // Under a profile, values are stored decoded (iniLineDecode.h): the
  // property whose value its continuation lines still join, and the bytes
  // of it so far, not yet trimmed.
  const Dialect *decoding = nullptr;
  iniProperty *open = nullptr;
  std::size_t fill = 0;

  // The value joined so far, trimmed at both ends as every stored value is.
  void close() {
    if (open != nullptr) {
      open->value[fill] = '\0';
      iniAllTrim(open->value);
      open = nullptr;
    }
  }

  void decode(const iniLine &line) {
    const std::size_t room = INI_TEXT_MAX - fill;
    const std::size_t length = decodeLine(*decoding, line, open->value + fill, room);
    fill += length < room ? length : room;
  }

  int decoded(const iniLine &line) {
    if (line.kind == INI_LINE_CONTINUATION) {
      if (open != nullptr) {
        decode(line);
      }
      return 1;
    }
    if ((line.kind == INI_LINE_COMMENT && decoding->continuedThroughComments) ||
        (line.kind == INI_LINE_BLANK && decoding->continuedThroughBlanks)) {
      // Perhaps inside the value: it stays open.
      return plainLine(line);
    }
    close();
    if (line.kind != INI_LINE_PROPERTY) {
      return plainLine(line);
    }
    if (property(line.name, line.nameLength, "", 0) == 0) {
      return 0;
    }
    open = ini->currentProperty;
    fill = 0;
    decode(line);
    return 1;
  }

  int section(const char *name, std::size_t length) {
    // A profile's header may keep white space at the ends of its name; the
    // store trims it, as it trims every text.
    while (length > 0 && iniIsSpace(*name)) {
      ++name;
      --length;
    }
    while (length > 0 && iniIsSpace(name[length - 1])) {
      --length;
    }
    iniSection *made = sectionAppend(ini);
    if (made == nullptr) {
      failed = true;
      return 0;
    }
    buildStore(made->name, name, length);
    return 1;
  }

  int property(const char *name, std::size_t nameLength, const char *value,
               std::size_t valueLength) {
    if (ini->currentSection == nullptr && section("", 0) == 0) {
      return 0;
    }
    iniProperty *made = propertyAppend(ini);
    if (made == nullptr) {
      failed = true;
      return 0;
    }
    buildStore(made->name, name, nameLength);
    buildStore(made->value, value, valueLength);
    return 1;
  }

  int operator()(const iniLine &line) {
    return decoding != nullptr ? decoded(line) : plainLine(line);
  }

  int plainLine(const iniLine &line) {
    switch (line.kind) {
      case INI_LINE_PROPERTY:
        return property(line.name, line.nameLength, line.value, line.valueLength);
      case INI_LINE_SECTION:
        if (section(line.name, line.nameLength) == 0) {
          return 0;
        }
        return keepComments && line.noteLength > 0 ? property(line.note, line.noteLength, "", 0)
                                                   : 1;
      case INI_LINE_BARE_NAME:
        return property(line.name, line.nameLength, "", 0);
      case INI_LINE_COMMENT:
        return keepComments ? property(line.text, line.textLength, "", 0) : 1;
      default:  // blank; no continuation comes without INI_READ_CONTINUATIONS
        return 1;
    }
  }
};

// The first reads go to a buffer of this size (or of the file's size, when
// less); it grows only for a line longer than what it holds.
constexpr std::size_t kStreamFirstBuffer = 65536;

// One read of a stream into the store: the bytes read and not yet scanned
// are buffer[start, filled); [start, searched) holds no line end and no NUL.
struct StreamRead {
  char *buffer;
  std::size_t size;  // of the buffer
  std::size_t start;
  std::size_t searched;
  std::size_t filled;
  std::uint64_t bufferOffset;  // the file offset of buffer[0]
  std::uint64_t fileSize;      // from fstat() for a regular file; 0 for others
  bool regular;
};

// Makes room after filled: moves the bytes not scanned to the buffer's start,
// or, when they fill it, gives it room for the rest of a regular file (as its
// size said) or twice its size. Result: 0 when the heap gave nothing.
inline int streamMakeRoom(StreamRead *read) {
  if (read->start > 0) {
    const std::size_t kept = read->filled - read->start;
    std::memmove(read->buffer, read->buffer + read->start, kept);
    read->bufferOffset += read->start;
    read->searched -= read->start;
    read->filled = kept;
    read->start = 0;
    if (kept < read->size) {
      return 1;
    }
  }
  if (read->size > SIZE_MAX / 2) {
    return 0;
  }
  std::size_t size = read->size * 2;
  if (read->regular && read->fileSize >= read->bufferOffset) {
    // The rest of the file, and one byte more to see its end.
    const std::uint64_t rest = read->fileSize - read->bufferOffset + 1;
    if (rest > read->size && rest < size) {
      size = static_cast<std::size_t>(rest);
    }
  }
  auto *grown = static_cast<char *>(std::realloc(read->buffer, size));
  if (grown == nullptr) {
    return 0;
  }
  read->buffer = grown;
  read->size = size;
  return 1;
}

// Reads a stream into the scan by the row `dialect` (that of the flags, from
// withRowOf()), handing over each line as soon as it has
// ended, up to the stream's end or the first fault. source(buffer, size)
// reads as read() does (size is never 0). Result: the fault (on line
// scan->lexer.number for a fault of the text); a failed read is INI_FAULT_IO
// with its errno left in place.
template <const Dialect &dialect, class Source>
int streamRead(StreamRead *read, Source &source, Scan *scan, FileBuilder *builder, int flags) {
  constexpr Needles stops = lineStops(dialect);
  bool begun = false;
  for (;;) {
    if (read->filled == read->size && streamMakeRoom(read) == 0) {
      return INI_FAULT_NO_MEMORY;
    }
    const auto count = source(read->buffer + read->filled, read->size - read->filled);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return INI_FAULT_IO;
    }
    const bool last = count == 0;
    read->filled += static_cast<std::size_t>(count);
    if (!begun) {
      // The byte order mark is known once three bytes are read, or the file
      // ended before them.
      if (read->filled < 3 && !last) {
        continue;
      }
      read->start = byteOrderMarkLength(dialect, read->buffer, read->filled);
      read->searched = read->start;
      Variables *variables = scan->variables;
      scanBegin(scan, flags, read->buffer + read->start);
      scan->variables = variables;
      begun = true;
      if (byteOrderMarkRefused(dialect, read->buffer, read->filled)) {
        return INI_FAULT_BYTE_ORDER_MARK;
      }
    }
    if (!last) {
      // A line that has not ended is not lexed again for each read.
      const char *from = read->buffer + read->searched;
      const char *end = read->buffer + read->filled;
      if (findAny(from, end, stops) == end) {
        read->searched = read->filled;
        continue;
      }
    }
    int fault = INI_FAULT_NONE;
    const char *rest = nullptr;
    const ScanEnd ended =
        scanLines<dialect>(scan, read->buffer + read->start, read->buffer + read->filled, last,
                           *builder, &fault, &rest);
    if (ended == ScanEnd::fault) {
      return fault;
    }
    if (ended == ScanEnd::stopped) {
      return INI_FAULT_NO_MEMORY;
    }
    if (last) {
      return INI_FAULT_NONE;
    }
    // What is left is a line not ended: it holds no line end and no NUL.
    read->start = static_cast<std::size_t>(rest - read->buffer);
    read->searched = read->filled;
  }
}

// The result of a read that has ended: the handle, or NULL once it has been
// released for a fault (INI_FAULT_IO keeps the caller's errno; the others set
// it). Fills the report when there is one.
inline iniFile *buildResult(iniFile *ini, int fault, std::size_t line, const Scan &scan,
                            iniReadReport *report) {
  if (fault == INI_FAULT_NONE) {
    if (report != nullptr) {
      report->fault = INI_FAULT_NONE;
      report->line = 0;
      report->cutTexts = scan.cutTexts;
      report->firstCutLine = scan.firstCutLine;
    }
    return ini;
  }
  const int error = fault == INI_FAULT_IO ? errno : fault == INI_FAULT_NO_MEMORY ? ENOMEM : EBADMSG;
  iniReportFault(report, fault, line);
  iniFileRelease(ini);
  errno = error;
  return nullptr;
}

// The result of a read refused before any handle was made.
inline iniFile *buildRefuse(iniReadReport *report, int fault, int error) {
  iniReportFault(report, fault, 0);
  errno = error;
  return nullptr;
}

}  // namespace detail
}  // namespace inistore

#endif
