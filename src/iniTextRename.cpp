#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "iniTextCheck.h"
#include "iniTextEdit.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// The text is scanned twice: the first scan counts the lines to rename and
// the bytes of their names, and looks for the new name, which must not be
// there yet; the second copies the text into a block of the length that
// these give, the new name in place of each old one. Offsets count from the text's first byte.
struct iniRenameScan {
  const char *text;
  bool sections;         // renaming a section's headers, not a name
  Occurrences old;       // the lines renamed
  Occurrences taken;     // the lines that hold the new name already
  NameCase sectionCase;  // for headers of the new section name
  EditText oldText;
  EditText newText;
  bool sameName;  // the new name is the old one spelt otherwise
  std::size_t count;
  std::size_t oldBytes;  // of the names renamed, which may be spelt longer or
                         // shorter than the name asked (Samba's white space,
                         // git's subsections)
  bool exists;
  char *result;  // the second scan's copy, nullptr during the first
  std::size_t size;
  std::size_t cursor;
};

// The part of the line that is renamed, or nullptr: a header's name, or a
// property's or bare name's name.
const char *iniRenamePart(iniRenameScan *scan, const iniLine *line) {
  if (scan->sections) {
    if (line->kind != INI_LINE_SECTION) {
      return nullptr;
    }
    if (!scan->sameName &&
        sameSection(scan->sectionCase, line->name, line->nameLength, scan->newText)) {
      scan->exists = true;
    }
    return scan->old.inSection(*line) ? line->name : nullptr;
  }
  if (!scan->sameName && scan->taken.isOccurrence(*line)) {
    scan->exists = true;
  }
  return scan->old.isOccurrence(*line) ? line->name : nullptr;
}

int iniRenameLine(const iniLine *line, void *context) {
  auto *scan = static_cast<iniRenameScan *>(context);
  const char *part = iniRenamePart(scan, line);
  if (part == nullptr) {
    return 1;
  }
  if (scan->result == nullptr) {
    ++scan->count;
    scan->oldBytes += line->nameLength;
    return 1;
  }
  const auto at = static_cast<std::size_t>(part - scan->text);
  std::memcpy(scan->result + scan->size, scan->text + scan->cursor, at - scan->cursor);
  scan->size += at - scan->cursor;
  std::memcpy(scan->result + scan->size, scan->newText.start, scan->newText.length);
  scan->size += scan->newText.length;
  scan->cursor = at + line->nameLength;
  return 1;
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" char *iniTextRename(const char *text, size_t length, int flags, const char *section,
                               const char *name, const char *newName, size_t *newLength,
                               iniReadReport *report) {
  using namespace inistore::detail;
  if ((text == nullptr && length > 0) || section == nullptr || newName == nullptr) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  const Dialect dialect = dialectOf(flags);
  const std::size_t sectionGiven = std::strlen(section);
  const std::size_t nameGiven = name != nullptr ? std::strlen(name) : 0;
  const std::size_t newGiven = std::strlen(newName);
  const EditText sectionText = sectionTextOf(dialect, section, sectionGiven);
  const EditText nameText = editTextOf(dialect, name != nullptr ? name : "", nameGiven);
  const EditText newText = name == nullptr ? sectionTextOf(dialect, newName, newGiven)
                                           : editTextOf(dialect, newName, newGiven);
  const int part = name == nullptr ? INI_PART_SECTION : INI_PART_NAME;
  const EditText oldText = name == nullptr ? sectionText : nameText;
  // The lines before the first header have no header to rename; a name
  // renamed to the empty one would leave a line without a name.
  if (holdsLineEnd(dialect, section, sectionGiven) ||
      (name != nullptr && holdsLineEnd(dialect, name, nameGiven)) ||
      holdsLineEnd(dialect, newName, newGiven) || oldText.length == 0 || newText.length == 0 ||
      partCheck(dialect, part, newText.start, newText.length) != INI_CHECK_FITS) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  // A section or a name that no line can hold is in no text.
  if (partCheck(dialect, INI_PART_SECTION, sectionText.start, sectionText.length) !=
          INI_CHECK_FITS ||
      (name != nullptr &&
       partCheck(dialect, INI_PART_NAME, nameText.start, nameText.length) != INI_CHECK_FITS)) {
    return editRefuse(report, INI_FAULT_NONE, ENOENT);
  }
  if (text == nullptr) {
    text = "";
  }
  const NameCase rule = name == nullptr ? dialect.sectionCase : dialect.nameCase;

  iniRenameScan scan{};
  scan.text = text;
  scan.sections = name == nullptr;
  scan.old = Occurrences(dialect, sectionText, nameText);
  scan.taken = Occurrences(dialect, sectionText, newText);
  scan.sectionCase = dialect.sectionCase;
  scan.oldText = oldText;
  scan.newText = newText;
  scan.sameName = sameSection(rule, oldText.start, oldText.length, newText);
  if (iniTextScan(text, length, flags, iniRenameLine, &scan, report) == 0) {
    return nullptr;
  }
  if (scan.count == 0) {
    return editRefuse(report, INI_FAULT_NONE, ENOENT);
  }
  if (scan.exists) {
    return editRefuse(report, INI_FAULT_NONE, EEXIST);
  }
  const std::size_t size = length - scan.oldBytes + scan.count * newText.length;
  auto *result = static_cast<char *>(std::malloc(size + 4));
  if (result == nullptr) {
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  iniRenameScan copy = scan;
  copy.old = Occurrences(dialect, sectionText, nameText);
  copy.taken = Occurrences(dialect, sectionText, newText);
  copy.result = result;
  iniTextScan(text, length, flags, iniRenameLine, &copy, nullptr);
  std::memcpy(result + copy.size, text + copy.cursor, length - copy.cursor);
  if (!editStillReads(result, size, flags, report)) {
    return nullptr;
  }
  return editFinish(result, size, markOf(text, length), newLength,
                    dialect.byteOrderMark == ByteOrderMark::utf8);
}
