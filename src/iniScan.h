#ifndef INISTORE_SRC_INISCAN_H
#define INISTORE_SRC_INISCAN_H

// The scan of the text layer: the lexer's lines, each with the section it
// stands in, handed to a handler, and the texts that the store would cut
// counted. iniTextScan() is this scan with the caller's handler; the store's
// readers (iniFileParse(), iniFileRead()) are this scan with a handler that
// inserts (iniFileBuild.h), so that what the store holds and what a scan
// reports come from the same lines by construction.

#include <cerrno>
#include <cstddef>

#include "iniDialect.h"
#include "iniLexer.h"
#include "iniText.h"
#include "iniVariables.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// Every flag a scan takes; the store's readers take all but
// INI_READ_CONTINUATIONS.
constexpr int kScanFlags = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

// Whether a scan takes these flags: its own and the bits of a profile the
// library has.
constexpr bool scanTakes(int flags) {
  return (flags & ~(kScanFlags | INI_DIALECT_MASK)) == 0 && profileKnown(flags);
}

struct Scan {
  Lexer lexer;
  bool keepComments;  // INI_READ_COMMENTS: the store keeps comments (and cuts them)
  // The section the next line stands in: its name in the header that began
  // it, and that header's line (0 before the first header).
  const char *section;
  std::size_t sectionLength;
  std::size_t sectionLine;
  std::size_t cutTexts;
  std::size_t firstCutLine;
  // A value with continuation lines: its property's line, the joined value's
  // length so far, and whether it has been counted as cut.
  std::size_t openLine;
  std::size_t openValueLength;
  bool openCut;
  // Under a row with variables, the values they are read from; nullptr
  // when the caller keeps none (the lines are then as written).
  Variables *variables;
};

// Sets up a scan of a text whose first line begins at `start` (after the byte
// order mark): before the first header, lines stand in the empty section
// there.
inline void scanBegin(Scan *scan, int flags, const char *start) {
  lexerBegin(&scan->lexer);
  scan->keepComments = (flags & INI_READ_COMMENTS) != 0;
  scan->section = start;
  scan->sectionLength = 0;
  scan->sectionLine = 0;
  scan->cutTexts = 0;
  scan->firstCutLine = 0;
  scan->openLine = 0;
  scan->openValueLength = 0;
  scan->openCut = false;
  scan->variables = nullptr;
}

inline void scanCountCut(Scan *scan, std::size_t length, std::size_t line) {
  if (length > INI_TEXT_MAX && scan->cutTexts++ == 0) {
    scan->firstCutLine = line;
  }
}

// Counts what the store would cut of a line; a header's line takes its own
// section.
template <const Dialect &dialect>
inline void scanNote(Scan *scan, iniLine *line) {
  switch (line->kind) {
    case INI_LINE_SECTION:
      line->section = line->name;
      line->sectionLength = line->nameLength;
      line->sectionLine = line->number;
      scanCountCut(scan, line->nameLength, line->number);
      if (scan->keepComments) {
        scanCountCut(scan, line->noteLength, line->number);
      }
      break;
    case INI_LINE_PROPERTY:
      scanCountCut(scan, line->nameLength, line->number);
      scanCountCut(scan, line->valueLength, line->number);
      if (dialect.continuation == Continuation::deeper) {
        scan->openLine = line->number;
        scan->openValueLength = line->valueLength;
        scan->openCut = line->valueLength > INI_TEXT_MAX;
      }
      break;
    case INI_LINE_BARE_NAME:
      scanCountCut(scan, line->nameLength, line->number);
      break;
    case INI_LINE_COMMENT:
      if (scan->keepComments) {
        scanCountCut(scan, line->textLength, line->number);
      }
      break;
    case INI_LINE_CONTINUATION:
      scan->openValueLength += 1 + line->textLength;
      if (!scan->openCut && scan->openValueLength > INI_TEXT_MAX) {
        scan->openCut = true;
        scanCountCut(scan, scan->openValueLength, scan->openLine);
      }
      break;
    default:
      break;
  }
}

// How scanLines() ended.
enum class ScanEnd {
  more,     // every whole line was handed over; the rest is a line not ended
  fault,    // a fault of the text, in *fault, on line scan->lexer.number
  stopped,  // the handler returned 0, for the line scan->lexer.number - 1
};

// The caller's handler, as scanLines() calls a handler.
struct CallerHandler {
  int (*handler)(const iniLine *line, void *context);
  void *context;

  int operator()(const iniLine &line) const {
    return handler == nullptr || handler(&line, context) != 0 ? 1 : 0;
  }
};

template <const Dialect &dialect, class Handler>
inline ScanEnd scanLines(Scan *scan, const char *at, const char *end, bool last, Handler &handler,
                         int *fault, const char **rest);

// The first variable of a text stands on the line at `line`: the values of
// the lines above it are read again, from the text's start, and kept from
// there on. False when the heap gave nothing.
template <const Dialect &dialect>
inline bool scanRecordAbove(Variables *variables, const char *line) {
  variables->startRecording();
  Scan above;
  scanBegin(&above, 0, variables->text());
  above.variables = variables;
  // The handler of iniTextScan(), with no caller's handler: one scan of
  // lines for the row, not two.
  CallerHandler pass{nullptr, nullptr};
  int fault = INI_FAULT_NONE;
  const char *rest = nullptr;
  scanLines<dialect>(&above, variables->text(), line, true, pass, &fault, &rest);
  return fault == INI_FAULT_NONE;
}

// Hands each line of [at, end) that has ended, lexed by the row `dialect`
// (withRowOf() gives the row of a scan's flags), to handler(const iniLine &),
// which returns 0 to stop; with `last`, end is the text's end and its last
// line need not end. Result: how it ended; *rest is where the first line not
// handed over begins (end once every line was).
template <const Dialect &dialect, class Handler>
inline ScanEnd scanLines(Scan *scan, const char *at, const char *end, bool last, Handler &handler,
                         int *fault, const char **rest) {
  // The record lives here while the lines are handed over, the section's
  // parts carried in it from line to line: only its address reaches the
  // handler, and an inlined handler that reads some parts leaves the others
  // unwritten.
  iniLine line;
  line.section = scan->section;
  line.sectionLength = scan->sectionLength;
  line.sectionLine = scan->sectionLine;
  ScanEnd ended = ScanEnd::more;
  *fault = INI_FAULT_NONE;
  while (at < end) {
    const char *next = lexLine<dialect>(&scan->lexer, at, end, last, &line, fault);
    if (next == nullptr) {
      ended = *fault == INI_FAULT_NONE ? ScanEnd::more : ScanEnd::fault;
      break;
    }
    if constexpr (dialect.variables) {
      if (scan->variables != nullptr && (scan->lexer.variable || scan->variables->recording())) {
        Variables *variables = scan->variables;
        int expanded = INI_FAULT_NONE;
        if (scan->lexer.variable && !variables->recording() && !variables->replaying() &&
            !scanRecordAbove<dialect>(variables, line.start)) {
          expanded = INI_FAULT_NO_MEMORY;
        }
        if (expanded == INI_FAULT_NONE) {
          expanded = variables->note<dialect>(scan->lexer, &line);
        }
        if (expanded != INI_FAULT_NONE) {
          *fault = expanded;
          scan->lexer.number = line.number;
          ended = ScanEnd::fault;
          break;
        }
      }
    }
    scanNote<dialect>(scan, &line);
    at = next;
    if (handler(static_cast<const iniLine &>(line)) == 0) {
      ended = ScanEnd::stopped;
      break;
    }
  }
  scan->section = line.section;
  scan->sectionLength = line.sectionLength;
  scan->sectionLine = line.sectionLine;
  *rest = at;
  return ended;
}

// iniTextScan() of a text whose flags were checked. `variables`: under a row
// with variables, the values the scan keeps, which the caller releases (set
// up for this text, or replaying another scan's); nullptr for a scan that
// keeps its own while it runs. One function (in iniTextScan.cpp), so that
// the lexer of each row is made once for the text layer's scans.
int scanText(const char *text, std::size_t length, int flags,
             int (*handler)(const iniLine *line, void *context), void *context,
             iniReadReport *report, Variables *variables);

}  // namespace detail
}  // namespace inistore

#endif
