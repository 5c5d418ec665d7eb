#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "iniTextCheck.h"
#include "iniTextEdit.h"
#include "iniTextSet.h"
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
  int flags;
  bool named;               // a name was asked for, not only the section
  Occurrences occurrences;  // of the name asked for, in the sections of that name

  int foundKind;                  // INI_LINE_PROPERTY or INI_LINE_BARE_NAME once found, else -1
  std::size_t valueAt, valueEnd;  // the value's bytes, for a property
  const char *separator;          // the property's separator
  std::size_t separatorLength;
  std::size_t nameEnd;          // end of the name found
  std::size_t foundIndent;      // depth of the line found
  iniSetStyle bareStyle;        // the nearest property line before the bare name
  std::size_t dropAt, dropEnd;  // its continuation lines
  bool bareTakesLine;           // a deeper line after the bare name would continue it
  iniSetFollow follow;

  bool sectionFound;
  std::size_t insertAt;   // just after the line a new line follows
  const char *beforeEnd;  // that line's line end
  std::size_t beforeEndLength;
  bool lineBefore;    // false at the very start of the text
  iniSetStyle style;  // of the nearest property line before insertAt

  iniSetStyle lastProperty;  // of the last property line so far
  const char *firstEnd;      // the first line end of the text; nullptr for none
  std::size_t firstEndLength;
  int lastKind;
  std::size_t lastEndLength;
};

int iniSetLine(const iniLine *line, void *context) {
  auto *scan = static_cast<iniSetScan *>(context);
  const auto start = static_cast<std::size_t>(line->start - scan->text);
  const std::size_t end = start + line->length + line->endLength;
  if (scan->firstEnd == nullptr && line->endLength > 0) {
    scan->firstEnd = line->start + line->length;
    scan->firstEndLength = line->endLength;
  }
  scan->lastKind = line->kind;
  scan->lastEndLength = line->endLength;

  if (scan->follow == INI_SET_FOLLOW_CONTINUATIONS && line->kind == INI_LINE_CONTINUATION) {
    scan->dropEnd = end;
  } else if (scan->follow == INI_SET_FOLLOW_BARE) {
    scan->bareTakesLine = (scan->flags & INI_READ_CONTINUATIONS) != 0 &&
                          (line->kind == INI_LINE_PROPERTY || line->kind == INI_LINE_BARE_NAME) &&
                          line->indentLength > scan->foundIndent;
  }
  if (line->kind != INI_LINE_CONTINUATION) {
    scan->follow = INI_SET_FOLLOW_NONE;
  }

  switch (line->kind) {
    case INI_LINE_SECTION:
      if (!scan->occurrences.inSection(*line)) {
        return 1;
      }
      break;
    case INI_LINE_PROPERTY:
      scan->lastProperty = {line->start, line->indentLength, line->separator,
                            line->separatorLength};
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
  scan->insertAt = end;
  scan->beforeEnd = line->start + line->length;
  scan->beforeEndLength = line->endLength;
  scan->lineBefore = true;
  scan->style = scan->lastProperty;
  return 1;
}

// At most two splices, in the text's order: the bytes [at, end) of the text
// give way to the pieces.
struct iniSetPiece {
  const char *bytes;
  std::size_t length;
};

struct iniSetSplice {
  std::size_t at, end;
  std::size_t count;
  iniSetPiece pieces[12];

  void add(const char *bytes, std::size_t length) {
    if (length > 0) {
      pieces[count++] = {bytes, length};
    }
  }
};

// The pieces of a new property line: indentation, name, separator, value;
// of a new bare name (bare), indentation and name. Without a name, the
// separator's white space before `=` would deepen the line, which could then
// read as a continuation: it is left out.
void iniSetAddLine(iniSetSplice &splice, const iniSetStyle &style, EditText name, EditText value,
                   bool bare = false) {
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
  splice.add(value.start, value.length);
}

}  // namespace
}  // namespace detail
}  // namespace inistore

namespace inistore {
namespace detail {

char *textSet(const char *text, std::size_t length, int flags, const char *section,
              const char *name, const char *value, std::size_t *newLength, iniReadReport *report) {
  // name NULL: the section only; value NULL: a bare name.
  const bool bare = name != nullptr && value == nullptr;
  if ((text == nullptr && length > 0) || section == nullptr ||
      (name == nullptr && value != nullptr) || (bare && (flags & INI_READ_BARE_NAMES) == 0)) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  const Dialect dialect = dialectOf(flags);
  const std::size_t sectionGiven = std::strlen(section);
  const std::size_t nameGiven = name != nullptr ? std::strlen(name) : 0;
  const std::size_t valueGiven = value != nullptr ? std::strlen(value) : 0;
  const EditText sectionText = editTextOf(dialect, section, sectionGiven);
  const EditText nameText = editTextOf(dialect, name != nullptr ? name : "", nameGiven);
  const EditText valueText = editTextOf(dialect, value != nullptr ? value : "", valueGiven);
  if ((bare && nameText.length == 0) || holdsLineEnd(dialect, section, sectionGiven) ||
      (name != nullptr && holdsLineEnd(dialect, name, nameGiven)) ||
      (value != nullptr && holdsLineEnd(dialect, value, valueGiven)) ||
      partCheck(dialect, INI_PART_SECTION, sectionText.start, sectionText.length) !=
          INI_CHECK_FITS ||
      partCheck(dialect, INI_PART_NAME, nameText.start, nameText.length) != INI_CHECK_FITS ||
      partCheck(dialect, INI_PART_VALUE, valueText.start, valueText.length) != INI_CHECK_FITS) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  if (text == nullptr) {
    text = "";
  }
  const std::size_t mark = markOf(text, length);

  iniSetScan scan{};
  scan.text = text;
  scan.flags = flags;
  scan.named = name != nullptr;
  scan.occurrences = Occurrences(dialect, sectionText, nameText);
  scan.foundKind = -1;
  scan.sectionFound = sectionText.length == 0;
  scan.insertAt = mark;
  scan.lastKind = -1;
  if (iniTextScan(text, length, flags, iniSetLine, &scan, report) == 0) {
    return nullptr;
  }

  const char *end = scan.firstEnd != nullptr ? scan.firstEnd : "\n";
  const std::size_t endLength = scan.firstEnd != nullptr ? scan.firstEndLength : 1;
  iniSetSplice splices[2];
  std::size_t count = 0;
  if (name == nullptr && scan.sectionFound) {
    // The section is there: the text stays as it is.
  } else if (bare && scan.foundKind == INI_LINE_PROPERTY) {
    // The name stays, its separator and value go (and its continuations).
    iniSetSplice &splice = splices[count++];
    splice = {scan.nameEnd, scan.valueEnd, 0, {}};
  } else if (bare && scan.foundKind == INI_LINE_BARE_NAME) {
    // A bare name already: the text stays as it is.
  } else if (scan.foundKind == INI_LINE_PROPERTY) {
    // An empty value on a line that ends at its `=` gets the spacing that
    // stands before the `=`, so that "deps =" becomes "deps = new".
    iniSetSplice &splice = splices[count++];
    splice = {scan.valueAt, scan.valueEnd, 0, {}};
    const std::size_t separatorLength = scan.separatorLength;
    if (scan.valueAt == scan.valueEnd && valueText.length > 0 && separatorLength > 0 &&
        scan.separator[separatorLength - 1] == '=') {
      splice.add(scan.separator, separatorLength - 1);
    }
    splice.add(valueText.start, valueText.length);
  } else if (scan.foundKind == INI_LINE_BARE_NAME && valueText.length == 0) {
    // A bare name already has the empty value: the text stays as it is.
  } else if (scan.foundKind == INI_LINE_BARE_NAME && !scan.bareTakesLine) {
    iniSetSplice &splice = splices[count++];
    splice = {scan.nameEnd, scan.nameEnd, 0, {}};
    const iniSetStyle style = scan.bareStyle;
    splice.add(style.separatorLength > 0 ? style.separator : "=",
               style.separatorLength > 0 ? style.separatorLength : 1);
    splice.add(valueText.start, valueText.length);
  } else if (scan.sectionFound) {
    iniSetSplice &splice = splices[count++];
    splice = {scan.insertAt, scan.insertAt, 0, {}};
    if (!scan.lineBefore) {
      iniSetAddLine(splice, iniSetStyle{}, nameText, valueText, bare);
      splice.add(end, endLength);
    } else if (scan.beforeEndLength == 0) {
      splice.add(end, endLength);
      iniSetAddLine(splice, scan.style, nameText, valueText, bare);
    } else {
      iniSetAddLine(splice, scan.style, nameText, valueText, bare);
      splice.add(scan.beforeEnd, scan.beforeEndLength);
    }
  } else {
    iniSetSplice &splice = splices[count++];
    splice = {length, length, 0, {}};
    if (length > mark) {
      if (scan.lastEndLength == 0) {
        splice.add(end, endLength);
      }
      if (scan.lastKind != INI_LINE_BLANK) {
        splice.add(end, endLength);
      }
    }
    splice.add("[", 1);
    splice.add(sectionText.start, sectionText.length);
    splice.add("]", 1);
    splice.add(end, endLength);
    if (name != nullptr) {
      iniSetAddLine(splice, scan.lastProperty, nameText, valueText, bare);
      splice.add(end, endLength);
    }
  }
  if (scan.foundKind >= 0 && !scan.bareTakesLine && scan.dropEnd > scan.dropAt) {
    splices[count++] = {scan.dropAt, scan.dropEnd, 0, {}};
  }

  std::size_t size = length;
  for (std::size_t i = 0; i < count; ++i) {
    size -= splices[i].end - splices[i].at;
    for (std::size_t j = 0; j < splices[i].count; ++j) {
      size += splices[i].pieces[j].length;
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
      std::memcpy(to, splices[i].pieces[j].bytes, splices[i].pieces[j].length);
      to += splices[i].pieces[j].length;
    }
    from = splices[i].end;
  }
  std::memcpy(to, text + from, length - from);
  return editFinish(result, size, mark, newLength);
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
