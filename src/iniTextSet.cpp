#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniTextCheck.h"
#include "iniTextEdit.h"
#include "iniTextSet.h"
#include "iniValueSpell.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// The bytes around a property line that a new line copies: its indentation
// and its separator. length 0 and start nullptr for none.
struct iniSetStyle {
  const char *indent;
  std::size_t indentLength;
  const char *separator;
  std::size_t separatorLength;
};

enum iniSetFollow { INI_SET_FOLLOW_NONE, INI_SET_FOLLOW_CONTINUATIONS, INI_SET_FOLLOW_BARE };

// What one scan of the text finds for a set: the occurrence readers take,
// the place of a new line in the last section of that name, and the line ends
// and styles a new line copies. Offsets count from the text's first byte.
struct iniSetScan {
  const char *text;
  const Dialect *dialect;
  Occurrences occurrences;  // of the name asked for, in the sections of that name

  int foundKind;                  // INI_LINE_PROPERTY or INI_LINE_BARE_NAME once found, else -1
  std::size_t valueAt, valueEnd;  // the value's bytes, for a property
  std::size_t foundTextEnd;       // the end of its trimmed line (a `\\` that continues it)
  iniSetStyle lines;              // the indentation of its first continuation line
  const char *separator;          // the property's separator
  std::size_t separatorLength;
  std::size_t nameEnd;          // end of the name found
  std::size_t foundIndent;      // depth of the line found
  iniSetStyle bareStyle;        // the nearest property line before the bare name
  std::size_t dropAt, dropEnd;  // its continuation lines
  bool bareTakesLine;           // a deeper line after the bare name would continue it
  iniSetFollow follow;

  bool sectionFound;
  bool lastHasValue;      // lastProperty has a value
  bool beforeContinued;   // a `\` continues the line a new line follows
  bool lastContinued;     // a `\` continues the text's last line
  bool named;             // a name was asked for, not only the section
  std::size_t insertAt;   // just after the line a new line follows
  const char *beforeEnd;  // that line's line end
  std::size_t beforeEndLength;
  bool lineBefore;    // false at the very start of the text
  iniSetStyle style;  // of the nearest property line before insertAt
  // The property line that a deeper line after insertAt would continue, and
  // its depth (SIZE_MAX after a header: none).
  const char *ownerStart;
  std::size_t ownerIndent;
  // The first line after insertAt that a deeper row could take for a
  // continuation of a new line, and its depth; nullptr for none.
  const char *nextStart;
  std::size_t nextIndent;
  bool nextSeen;

  iniSetStyle lastProperty;  // of the last property line with a value so far, else
                             // of the last property line
  const char *firstEnd;      // the first line end of the text; nullptr for none
  std::size_t firstEndLength;
  int lastKind;
  // Samba: a `\\` that ends the text's last line, a value's, is data, and
  // would continue the line once a line end followed it. The new text then
  // goes before that property (its first line), and a new section before the
  // header of the section it stands in, or the comment lines directly above
  // that header.
  bool lastData;            // the text's last line ends so
  bool headerSeen;          // headerAt is set
  bool commentsAfterBlank;  // no line, or a blank one, before commentsAt
  bool headerAfterBlank;    // likewise before headerAt
  std::size_t lastEndLength;
  std::size_t propertyAt;  // the first line of the last property line so far
  std::size_t beforeAt;    // the first line of the property insertAt follows
  std::size_t commentsAt;  // the first of the comment lines just before, or SIZE_MAX
  std::size_t headerAt;    // the last header, or the comment lines directly above it
  std::size_t lastNumber;  // the number of the text's last line
};

// Whether a `\\` at its end continues the line into the next (a row with
// Continuation::backslash): not in an inline comment, and under a row with
// escape codes not itself escaped.
bool continuesLine(const Dialect &dialect, const iniLine &line) {
  if (dialect.continuation != Continuation::backslash ||
      (line.kind != INI_LINE_PROPERTY && line.kind != INI_LINE_CONTINUATION) ||
      line.commentLength > 0) {
    return false;
  }
  const char *end = line.text + line.textLength;
  if (dialect.continuedAtLastByte && end != line.start + line.length) {
    return false;  // white space after the `\\`
  }
  std::size_t run = 0;
  while (end - run > line.value && *(end - run - 1) == dialect.escape) {
    ++run;
  }
  return dialect.escapeCodes != nullptr || dialect.continuedAtLastByte ? run % 2 == 1 : run > 0;
}

int iniSetLine(const iniLine *line, void *context) {
  auto *scan = static_cast<iniSetScan *>(context);
  const auto start = static_cast<std::size_t>(line->start - scan->text);
  const std::size_t end = start + line->length + line->endLength;
  if (scan->firstEnd == nullptr && line->endLength > 0) {
    scan->firstEnd = line->start + line->length;
    scan->firstEndLength = line->endLength;
  }
  const bool afterBlank = scan->lastKind == -1 || scan->lastKind == INI_LINE_BLANK;
  scan->lastNumber = line->number;
  scan->lastKind = line->kind;
  scan->lastEndLength = line->endLength;
  scan->lastContinued = continuesLine(*scan->dialect, *line);

  const Dialect &dialect = *scan->dialect;
  scan->lastData = dialect.backslashNeedsText && line->endLength == 0 && line->textLength > 0 &&
                   (line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_CONTINUATION) &&
                   line->text[line->textLength - 1] == dialect.escape;
  if (line->kind == INI_LINE_PROPERTY) {
    scan->propertyAt = start;
  } else if (line->kind == INI_LINE_SECTION) {
    const bool comments = scan->commentsAt != SIZE_MAX;
    scan->headerAt = comments ? scan->commentsAt : start;
    scan->headerAfterBlank = comments ? scan->commentsAfterBlank : afterBlank;
    scan->headerSeen = true;
  }
  if (line->kind != INI_LINE_COMMENT) {
    scan->commentsAt = SIZE_MAX;
  } else if (scan->commentsAt == SIZE_MAX) {
    scan->commentsAt = start;
    scan->commentsAfterBlank = afterBlank;
  }
  if (!scan->nextSeen && dialect.continuation == Continuation::deeper) {
    const bool passed = (line->kind == INI_LINE_BLANK && dialect.continuedThroughBlanks) ||
                        (line->kind == INI_LINE_COMMENT && dialect.continuedThroughComments);
    if (!passed) {
      scan->nextSeen = true;
      const bool continues = line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_BARE_NAME ||
                             (line->kind == INI_LINE_SECTION && dialect.continuedHeaders);
      scan->nextStart = continues ? line->start : nullptr;
      scan->nextIndent = line->indentLength;
    }
  }
  if (scan->follow == INI_SET_FOLLOW_CONTINUATIONS && line->kind == INI_LINE_CONTINUATION &&
      dialect.continuedAsWritten && scan->dropEnd == scan->dropAt && line->valueLength == 0 &&
      line->commentLength == line->textLength) {
    // OpenSSL: the first line after the value's holds nothing but the
    // comment that took it in (or that begins it): the value is the first
    // line's alone, and the comment stays with the lines it goes on to.
    scan->follow = INI_SET_FOLLOW_NONE;
  } else if (scan->follow == INI_SET_FOLLOW_CONTINUATIONS && line->kind == INI_LINE_CONTINUATION) {
    if (scan->dropEnd == scan->dropAt) {
      scan->lines = {line->start, line->indentLength, nullptr, 0};
      if (dialect.continuation == Continuation::backslash) {
        scan->valueEnd = scan->foundTextEnd;
      }
    }
    scan->dropEnd = end;
  } else if (scan->follow == INI_SET_FOLLOW_BARE) {
    scan->bareTakesLine = dialect.continuation == Continuation::deeper &&
                          (line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_BARE_NAME) &&
                          line->indentLength > scan->foundIndent;
  }
  // Comment and blank lines inside a continued value go with it when the row
  // reads past them.
  const bool inside = scan->follow == INI_SET_FOLLOW_CONTINUATIONS &&
                      ((line->kind == INI_LINE_COMMENT && dialect.continuedThroughComments) ||
                       (line->kind == INI_LINE_BLANK && dialect.continuedThroughBlanks));
  if (line->kind != INI_LINE_CONTINUATION && !inside) {
    scan->follow = INI_SET_FOLLOW_NONE;
  }

  switch (line->kind) {
    case INI_LINE_SECTION:
      if (!scan->occurrences.inSection(*line)) {
        return 1;
      }
      if (scan->occurrences.restarts(*line)) {
        scan->foundKind = -1;  // the owner forgets what the section held
      }
      break;
    case INI_LINE_PROPERTY:
      if (line->valueLength > 0 || !scan->lastHasValue) {
        scan->lastProperty = {line->start, line->indentLength, line->separator,
                              line->separatorLength};
        scan->lastHasValue = line->valueLength > 0;
      }
      if (!scan->occurrences.inSection(*line)) {
        return 1;
      }
      if (scan->named && scan->occurrences.named(*line)) {
        scan->foundKind = INI_LINE_PROPERTY;
        scan->bareTakesLine = false;
        scan->nameEnd = static_cast<std::size_t>(line->name - scan->text) + line->nameLength;
        scan->valueAt = static_cast<std::size_t>(line->value - scan->text);
        scan->valueEnd = scan->valueAt + line->valueLength;
        scan->separator = line->separator;
        scan->separatorLength = line->separatorLength;
        scan->foundTextEnd = static_cast<std::size_t>(line->text - scan->text) + line->textLength;
        scan->lines = {line->start, line->indentLength, nullptr, 0};
        scan->dropAt = end;
        scan->dropEnd = end;
        scan->follow = INI_SET_FOLLOW_CONTINUATIONS;
      }
      break;
    case INI_LINE_BARE_NAME:
      if (!scan->occurrences.inSection(*line)) {
        return 1;
      }
      if (scan->named && scan->occurrences.named(*line)) {
        scan->foundKind = INI_LINE_BARE_NAME;
        scan->nameEnd = static_cast<std::size_t>(line->name - scan->text) + line->nameLength;
        scan->foundIndent = line->indentLength;
        scan->bareStyle = scan->lastProperty;
        scan->bareTakesLine = false;
        scan->dropAt = end;
        scan->dropEnd = end;
        scan->follow = INI_SET_FOLLOW_BARE;
      }
      break;
    case INI_LINE_CONTINUATION:
      if (!scan->occurrences.inSection(*line)) {
        return 1;
      }
      break;
    default:
      return 1;
  }
  scan->sectionFound = true;
  scan->nextSeen = false;
  scan->nextStart = nullptr;
  scan->beforeContinued = scan->lastContinued;
  scan->insertAt = end;
  scan->beforeAt = line->kind == INI_LINE_CONTINUATION ? scan->propertyAt : start;
  scan->beforeEnd = line->start + line->length;
  scan->beforeEndLength = line->endLength;
  scan->lineBefore = true;
  scan->style = scan->lastProperty;
  if (line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_BARE_NAME) {
    scan->ownerStart = line->start;
    scan->ownerIndent = line->indentLength;
  } else if (line->kind == INI_LINE_SECTION) {
    scan->ownerIndent = SIZE_MAX;
  }
  // A new line no deeper than the property line it follows, which would
  // otherwise take it for a continuation.
  if (dialect.continuation == Continuation::deeper &&
      scan->style.indentLength > scan->ownerIndent) {
    scan->style.indent = scan->ownerStart;
    scan->style.indentLength = scan->ownerIndent;
  }
  return 1;
}

// At most two splices, in the text's order: the bytes [at, end) of the text
// give way to the pieces.
struct iniSetPiece {
  const char *bytes;
  std::size_t length;
  bool spelt;  // the value, written as the row spells it (iniValueSpell.h)
};

struct iniSetSplice {
  std::size_t at, end;
  std::size_t count;
  iniSetPiece pieces[12];

  void add(const char *bytes, std::size_t length) {
    if (length > 0) {
      pieces[count++] = {bytes, length, false};
    }
  }
};

// The value's bytes as the row spells them, and how its continuation lines
// begin and end when it is written as some.
struct iniSetValue {
  const Dialect *dialect;
  EditText text;
  SpellLines lines;
  std::size_t length;  // spelt

  void addTo(iniSetSplice &splice) const {
    if (length > 0) {
      splice.pieces[splice.count++] = {text.start, text.length, true};
    }
  }
};

// The pieces of a new property line: indentation, name, separator, value;
// of a new bare name (bare), indentation and name. Without a name, the
// separator's white space before `=` would deepen the line, which could then
// read as a continuation: it is left out.
void iniSetAddLine(iniSetSplice &splice, const iniSetStyle &style, EditText name,
                   const iniSetValue &value, bool bare = false) {
  splice.add(style.indent, style.indentLength);
  splice.add(name.start, name.length);
  if (bare) {
    return;
  }
  const char *separator = style.separatorLength > 0 ? style.separator : "=";
  std::size_t separatorLength = style.separatorLength > 0 ? style.separatorLength : 1;
  while (name.length == 0 && *separator != '=') {
    ++separator;
    --separatorLength;
  }
  splice.add(separator, separatorLength);
  value.addTo(splice);
}

}  // namespace

char *textSet(const char *text, std::size_t length, int flags, const char *section,
              const char *name, const char *value, std::size_t *newLength, iniReadReport *report) {
  // name NULL: the section only; value NULL: a bare name.
  const bool bare = name != nullptr && value == nullptr;
  if ((text == nullptr && length > 0) || section == nullptr ||
      (name == nullptr && value != nullptr) || !profileKnown(flags)) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  const Dialect dialect = dialectOf(flags);
  // A bare name where the row reads none would read otherwise.
  if (bare && (!dialect.bareNames || dialect.bareNamesIgnored)) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  const std::size_t sectionGiven = std::strlen(section);
  const std::size_t nameGiven = name != nullptr ? std::strlen(name) : 0;
  const std::size_t valueGiven = value != nullptr ? std::strlen(value) : 0;
  const EditText sectionText = sectionTextOf(dialect, section, sectionGiven);
  const EditText nameText = editTextOf(dialect, name != nullptr ? name : "", nameGiven);
  // Under a profile the value is taken whole, quoted or escaped as its owner
  // writes it, or refused when it has no spelling.
  const char *const valueBytes = value != nullptr ? value : "";
  const EditText valueText = dialect.valueWhole ? EditText{valueBytes, valueGiven}
                                                : editTextOf(dialect, valueBytes, valueGiven);
  if ((bare && nameText.length == 0) || holdsLineEnd(dialect, section, sectionGiven) ||
      (name != nullptr && holdsLineEnd(dialect, name, nameGiven)) ||
      (value != nullptr && !dialect.valueWhole && holdsLineEnd(dialect, value, valueGiven)) ||
      (name != nullptr && dialect.valueWhole && nameText.length == 0) ||
      partCheck(dialect, INI_PART_SECTION, sectionText.start, sectionText.length) !=
          INI_CHECK_FITS ||
      (name != nullptr &&
       partCheck(dialect, INI_PART_NAME, nameText.start, nameText.length) != INI_CHECK_FITS) ||
      (value != nullptr &&
       spellCheck(dialect, valueText.start, valueText.length) != INI_CHECK_FITS)) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  if (text == nullptr) {
    text = "";
  }
  // A byte order mark that the owner reads as data (Samba) is part of the
  // first line: a new line goes before it, never between it and that line.
  const std::size_t mark = dialect.byteOrderMark == ByteOrderMark::utf8 ? markOf(text, length) : 0;

  iniSetScan scan{};
  scan.text = text;
  scan.dialect = &dialect;
  scan.named = name != nullptr;
  scan.occurrences = Occurrences(dialect, sectionText, nameText);
  scan.foundKind = -1;
  scan.sectionFound = sectionText.length == 0;
  scan.insertAt = mark;
  scan.lastKind = -1;
  scan.ownerIndent = SIZE_MAX;
  scan.commentsAt = SIZE_MAX;
  if (iniTextScan(text, length, flags, iniSetLine, &scan, report) == 0) {
    return nullptr;
  }
  // PHP: a quoted value runs to the line's last quote, so a quote in the
  // inline comment kept after it would take the comment into the value.
  if (dialect.quoteRule == QuoteRule::leading && scan.foundKind == INI_LINE_PROPERTY && !bare &&
      needsQuoting(dialect, valueText.start, valueText.length)) {
    for (std::size_t i = scan.valueEnd; i < scan.foundTextEnd; ++i) {
      if (dialect.quotes.has(text[i])) {
        return editRefuse(report, INI_FAULT_INVALID, EINVAL);
      }
    }
  }

  const char *end = scan.firstEnd != nullptr ? scan.firstEnd : "\n";
  const std::size_t endLength = scan.firstEnd != nullptr ? scan.firstEndLength : 1;
  // A new line in the section stands no shallower than the line after it,
  // which a deeper row would otherwise take for the new line's continuation.
  iniSetStyle newStyle = scan.style;
  if (dialect.continuation == Continuation::deeper && scan.nextStart != nullptr &&
      scan.nextIndent > newStyle.indentLength) {
    newStyle.indent = scan.nextStart;
    newStyle.indentLength = scan.nextIndent;
  }
  const bool onBareLine = scan.foundKind == INI_LINE_BARE_NAME && !scan.bareTakesLine;
  // A value written as continuation lines: indented as the property's first
  // continuation line, or deeper than the line it goes on (a new line's
  // as it stands).
  const iniSetStyle &owner = scan.foundKind == INI_LINE_PROPERTY ? scan.lines
                             : scan.sectionFound ? (onBareLine ? scan.style : newStyle)
                                                 : scan.lastProperty;
  const bool ownIndent = scan.foundKind == INI_LINE_PROPERTY && scan.dropEnd > scan.dropAt;
  iniSetValue spelt{&dialect, valueText,
                    SpellLines{owner.indent, owner.indentLength,
                               static_cast<std::size_t>(ownIndent ? 0 : 4), end, endLength},
                    0};
  spelt.length = spellValue(dialect, valueText.start, valueText.length, spelt.lines, nullptr);
  iniSetSplice splices[2];
  std::size_t count = 0;
  // A new section's header, and its name's line when a name is set.
  const auto addSection = [&](iniSetSplice &splice) {
    splice.add("[", 1);
    splice.add(sectionText.start, sectionText.length);
    splice.add("]", 1);
    splice.add(end, endLength);
    if (name != nullptr) {
      iniSetAddLine(splice, scan.lastProperty, nameText, spelt, bare);
      splice.add(end, endLength);
    }
  };
  if ((name == nullptr && scan.sectionFound) ||
      (scan.foundKind == INI_LINE_BARE_NAME && (bare || valueText.length == 0))) {
    // The section is there, or a bare name already has what is asked (no
    // value, or the empty one): the text stays as it is.
  } else if (bare && scan.foundKind == INI_LINE_PROPERTY) {
    // The name stays, its separator and value go (and its continuations);
    // an inline comment after the value stays.
    iniSetSplice &splice = splices[count++];
    splice = {scan.nameEnd, scan.valueEnd, 0, {}};
  } else if (scan.foundKind == INI_LINE_PROPERTY) {
    // An empty value on a line that ends at its `=` gets the spacing that
    // stands before the `=`, so that "deps =" becomes "deps = new".
    iniSetSplice &splice = splices[count++];
    splice = {scan.valueAt, scan.valueEnd, 0, {}};
    const std::size_t separatorLength = scan.separatorLength;
    if (scan.valueAt == scan.valueEnd && valueText.length > 0 &&
        valueText.start[0] != dialect.lineEnd && separatorLength > 0 &&
        dialect.separator.has(scan.separator[separatorLength - 1])) {
      splice.add(scan.separator, separatorLength - 1);
    }
    spelt.addTo(splice);
  } else if (scan.foundKind == INI_LINE_BARE_NAME && !scan.bareTakesLine) {
    iniSetSplice &splice = splices[count++];
    splice = {scan.nameEnd, scan.nameEnd, 0, {}};
    const iniSetStyle style = scan.bareStyle;
    splice.add(style.separatorLength > 0 ? style.separator : "=",
               style.separatorLength > 0 ? style.separatorLength : 1);
    spelt.addTo(splice);
  } else if (scan.sectionFound) {
    iniSetSplice &splice = splices[count++];
    splice = {scan.insertAt, scan.insertAt, 0, {}};
    if (!scan.lineBefore) {
      iniSetAddLine(splice, iniSetStyle{}, nameText, spelt, bare);
      splice.add(end, endLength);
    } else if (scan.beforeEndLength == 0 && scan.lastData) {
      // Samba would join the last line's `\\` with the new line: it goes
      // before that property instead.
      splice.at = scan.beforeAt;
      splice.end = scan.beforeAt;
      iniSetAddLine(splice, newStyle, nameText, spelt, bare);
      splice.add(end, endLength);
    } else if (scan.beforeEndLength == 0) {
      splice.add(end, endLength);
      if (scan.beforeContinued) {
        splice.add(end, endLength);  // a blank line ends the continued value
      }
      iniSetAddLine(splice, newStyle, nameText, spelt, bare);
    } else {
      if (scan.beforeContinued) {
        splice.add(scan.beforeEnd, scan.beforeEndLength);
      }
      iniSetAddLine(splice, newStyle, nameText, spelt, bare);
      splice.add(scan.beforeEnd, scan.beforeEndLength);
    }
  } else if (scan.lastData) {
    // Samba would join the last line's `\\` with the new section: it goes
    // before the section that line stands in, or, for the lines before the
    // first header, has no place that keeps them as they read.
    if (!scan.headerSeen) {
      iniReportFault(report, INI_FAULT_INVALID, scan.lastNumber);
      errno = EINVAL;
      return nullptr;
    }
    iniSetSplice &splice = splices[count++];
    splice = {scan.headerAt, scan.headerAt, 0, {}};
    if (!scan.headerAfterBlank) {
      splice.add(end, endLength);
    }
    addSection(splice);
    splice.add(end, endLength);
  } else {
    iniSetSplice &splice = splices[count++];
    splice = {length, length, 0, {}};
    if (length > mark) {
      if (scan.lastEndLength == 0) {
        splice.add(end, endLength);
      }
      if (scan.lastKind != INI_LINE_BLANK || scan.lastContinued) {
        splice.add(end, endLength);
      }
    }
    addSection(splice);
  }
  if (scan.foundKind >= 0 && !scan.bareTakesLine && scan.dropEnd > scan.dropAt) {
    splices[count++] = {scan.dropAt, scan.dropEnd, 0, {}};
  }

  std::size_t size = length;
  for (std::size_t i = 0; i < count; ++i) {
    size -= splices[i].end - splices[i].at;
    for (std::size_t j = 0; j < splices[i].count; ++j) {
      size += splices[i].pieces[j].spelt ? spelt.length : splices[i].pieces[j].length;
    }
  }
  auto *result = static_cast<char *>(std::malloc(size + 4));
  if (result == nullptr) {
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  char *to = result;
  std::size_t from = 0;
  for (std::size_t i = 0; i < count; ++i) {
    std::memcpy(to, text + from, splices[i].at - from);
    to += splices[i].at - from;
    for (std::size_t j = 0; j < splices[i].count; ++j) {
      const iniSetPiece &piece = splices[i].pieces[j];
      if (piece.spelt) {
        to += spellValue(dialect, piece.bytes, piece.length, spelt.lines, to);
      } else {
        std::memcpy(to, piece.bytes, piece.length);
        to += piece.length;
      }
    }
    from = splices[i].end;
  }
  std::memcpy(to, text + from, length - from);
  if (!editStillReads(result, size, flags, report)) {
    return nullptr;
  }
  return editFinish(result, size, mark, newLength, dialect.byteOrderMark == ByteOrderMark::utf8);
}

}  // namespace detail
}  // namespace inistore

extern "C" char *iniTextSet(const char *text, size_t length, int flags, const char *section,
                            const char *name, const char *value, size_t *newLength,
                            iniReadReport *report) {
  if (name == nullptr || value == nullptr) {
    return inistore::detail::editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  return inistore::detail::textSet(text, length, flags, section, name, value, newLength, report);
}
