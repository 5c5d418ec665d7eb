#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "iniTextCheck.h"
#include "iniTextEdit.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);

// One scan of the text copies the result as it goes. Every byte of the text
// before `cursor` has been copied to the result or dropped; while no section
// is being removed, `cursor` stands at or before the current line. Offsets
// count from the text's first byte.
struct iniRemoveScan {
  const char *text;
  char *result;
  std::size_t size;  // bytes of the result so far
  std::size_t cursor;
  Occurrences occurrences;  // of the name, or with the empty name the section's headers
  const Dialect *dialect;
  bool dropping;           // the property line above was dropped: so go its continuations
  std::size_t droppedEnd;  // line end of the line above when it was dropped, else 0
  bool above;              // the kept line above is a property line or continues one
  std::size_t aboveDepth;  // the depth of that property line
  bool removing;           // the current line stands in a section being removed
  std::size_t run;         // start of the comment lines directly above, kNoRun for none
  bool sectionEmpty;       // the section asked for is that of the lines before the first header
  bool found;
  std::size_t joins;  // removing a section: the first header that would join a value, else 0
};

void iniRemoveCopyTo(iniRemoveScan *scan, std::size_t at) {
  std::memcpy(scan->result + scan->size, scan->text + scan->cursor, at - scan->cursor);
  scan->size += at - scan->cursor;
  scan->cursor = at;
}

void iniRemoveDrop(iniRemoveScan *scan, std::size_t at, std::size_t end) {
  iniRemoveCopyTo(scan, at);
  scan->cursor = end;
  scan->found = true;
}

// Removing a property: each of its lines, with their continuation lines.
// With INI_READ_CONTINUATIONS, a line after the lines dropped that is deeper
// than the kept property line above them would read as that property's
// continuation (a bare name takes none, so a deeper line after one is a line
// of its own): the line end of the last line dropped then stays, an empty
// line between them.
int iniRemoveProperty(const iniLine *line, void *context) {
  auto *scan = static_cast<iniRemoveScan *>(context);
  const auto start = static_cast<std::size_t>(line->start - scan->text);
  const std::size_t end = start + line->length + line->endLength;
  const bool property = isPropertyLine(*line);
  if (scan->occurrences.isOccurrence(*line)) {
    iniRemoveDrop(scan, start, end);
    scan->dropping = true;
    scan->droppedEnd = line->endLength;
    return 1;
  }
  if (line->kind == INI_LINE_CONTINUATION && scan->dropping) {
    // With the comment and blank lines inside the value, which the cursor
    // has not yet passed.
    iniRemoveDrop(scan, scan->cursor, end);
    scan->droppedEnd = line->endLength;
    return 1;
  }
  if (scan->dropping &&
      ((line->kind == INI_LINE_COMMENT && scan->dialect->continuedThroughComments) ||
       (line->kind == INI_LINE_BLANK && scan->dialect->continuedThroughBlanks))) {
    return 1;  // inside the value when a continuation line follows
  }
  if (scan->droppedEnd > 0 && property && scan->above && line->indentLength > scan->aboveDepth) {
    std::memcpy(scan->result + scan->size, line->start - scan->droppedEnd, scan->droppedEnd);
    scan->size += scan->droppedEnd;
  }
  scan->dropping = false;
  scan->droppedEnd = 0;
  if (line->kind == INI_LINE_PROPERTY) {
    scan->above = scan->dialect->continuation == Continuation::deeper;
    scan->aboveDepth = line->indentLength;
  } else if (line->kind != INI_LINE_CONTINUATION) {
    scan->above = false;
  }
  return 1;
}

// Notes in `above` whether a value is open after a line that stays, for the
// lines after it: a property line opens one under a row whose deeper lines
// continue values; its continuation lines, and the blank and comment lines
// the row reads past inside one (`passedComments`: comment lines stayed just
// before this line), leave it open; any other line ends it.
void iniRemoveKept(iniRemoveScan *scan, const iniLine &line, bool passedComments) {
  const Dialect &dialect = *scan->dialect;
  if (passedComments && !dialect.continuedThroughComments) {
    scan->above = false;
  }
  if (line.kind == INI_LINE_PROPERTY) {
    scan->above = dialect.continuation == Continuation::deeper;
    scan->aboveDepth = line.indentLength;
  } else if (line.kind != INI_LINE_CONTINUATION &&
             (line.kind != INI_LINE_BLANK || !dialect.continuedThroughBlanks)) {
    scan->above = false;
  }
}

// Removing a section: from the comment lines directly above its header to the
// comment lines directly above the next header of another name, or to the end
// of the text. Before the first header, only the property lines go.
// Under a row whose deeper headers continue a value (python), the next header
// would read as a part of the value kept above the lines removed when it is
// deeper than that value's property line: its line is noted in `joins`, and
// the removal is refused.
int iniRemoveSection(const iniLine *line, void *context) {
  auto *scan = static_cast<iniRemoveScan *>(context);
  const auto start = static_cast<std::size_t>(line->start - scan->text);
  const bool passedComments = scan->run != kNoRun;
  switch (line->kind) {
    case INI_LINE_COMMENT:
      if (scan->run == kNoRun) {
        scan->run = start;
      }
      return 1;
    case INI_LINE_SECTION: {
      const bool named = scan->occurrences.inSection(*line);
      const std::size_t from = scan->run != kNoRun ? scan->run : start;
      scan->run = kNoRun;
      if (named && !scan->removing) {
        iniRemoveCopyTo(scan, from);
        scan->removing = true;
        scan->found = true;
        return 1;  // the comment lines above go with it
      }
      if (!named && scan->removing) {
        scan->cursor = from;
        scan->removing = false;
        if (scan->dialect->continuedHeaders && scan->above && scan->joins == 0 &&
            (!passedComments || scan->dialect->continuedThroughComments) &&
            line->indentLength > scan->aboveDepth) {
          scan->joins = line->number;
        }
      }
      if (!scan->removing) {
        iniRemoveKept(scan, *line, passedComments);
      }
      return 1;
    }
    case INI_LINE_BLANK:
      break;
    default:
      if (line->sectionLine == 0 && scan->sectionEmpty) {
        iniRemoveDrop(scan, start, start + line->length + line->endLength);
        scan->run = kNoRun;
        return 1;
      }
      break;
  }
  if (!scan->removing) {
    iniRemoveKept(scan, *line, passedComments);
  }
  scan->run = kNoRun;
  return 1;
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" char *iniTextRemove(const char *text, size_t length, int flags, const char *section,
                               const char *name, size_t *newLength, iniReadReport *report) {
  using namespace inistore::detail;
  if ((text == nullptr && length > 0) || section == nullptr) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  const Dialect dialect = dialectOf(flags);
  const std::size_t sectionGiven = std::strlen(section);
  const EditText sectionText = sectionTextOf(dialect, section, sectionGiven);
  EditText nameText{"", 0};
  if (holdsLineEnd(dialect, section, sectionGiven) ||
      partCheck(dialect, INI_PART_SECTION, sectionText.start, sectionText.length) !=
          INI_CHECK_FITS) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  if (name != nullptr) {
    const std::size_t nameGiven = std::strlen(name);
    nameText = editTextOf(dialect, name, nameGiven);
    if (holdsLineEnd(dialect, name, nameGiven) ||
        partCheck(dialect, INI_PART_NAME, nameText.start, nameText.length) != INI_CHECK_FITS) {
      return editRefuse(report, INI_FAULT_INVALID, EINVAL);
    }
  }
  if (text == nullptr) {
    text = "";
  }
  // The result is never longer than the text, save for a byte order mark
  // that editFinish() may put before it.
  auto *result = static_cast<char *>(std::malloc(length + 4));
  if (result == nullptr) {
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  iniRemoveScan scan{};
  scan.text = text;
  scan.result = result;
  scan.occurrences = Occurrences(dialect, sectionText, nameText);
  // Under a row with a default section (OpenSSL's `default`), the lines
  // before the first header are that section too.
  scan.sectionEmpty = sectionText.length == 0 ||
                      (dialect.sectionDefault != nullptr &&
                       sameName(dialect.sectionCase, sectionText.start, sectionText.length,
                                dialect.sectionDefault, std::strlen(dialect.sectionDefault)));
  scan.dialect = &dialect;
  scan.run = kNoRun;
  if (iniTextScan(text, length, flags, name != nullptr ? iniRemoveProperty : iniRemoveSection,
                  &scan, report) == 0) {
    const int error = errno;
    std::free(result);
    errno = error;
    return nullptr;
  }
  if (!scan.found) {
    std::free(result);
    errno = ENOENT;
    return nullptr;
  }
  if (scan.joins != 0) {
    std::free(result);
    iniReportFault(report, INI_FAULT_HEADER_CONTINUES, scan.joins);
    errno = EBADMSG;
    return nullptr;
  }
  if (scan.removing) {
    scan.cursor = length;
  }
  iniRemoveCopyTo(&scan, length);
  if (!editStillReads(result, scan.size, flags, report)) {
    return nullptr;
  }
  return editFinish(result, scan.size, markOf(text, length), newLength,
                    dialect.byteOrderMark == ByteOrderMark::utf8);
}
