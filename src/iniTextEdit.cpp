#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "iniTextCheck.h"
#include "iniTextEdit.h"
#include "iniTextSet.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One change as the pass sees it: its texts trimmed, its section's group,
// and what the scan found of it.
struct EditItem {
  bool named;  // a name was given, not only the section
  EditText name;
  EditText value;
  std::size_t group;
  int foundKind;                  // INI_LINE_PROPERTY or INI_LINE_BARE_NAME once found, else -1
  std::size_t valueAt, valueEnd;  // the value's bytes of the occurrence found
  bool continued;                 // the occurrence found has continuation lines
  bool found;                     // a removal found an occurrence
};

// The changes of one section name, in their order.
struct EditGroup {
  EditText section;
  std::vector<std::size_t> members;
  std::vector<std::size_t> byName;  // the named members in order of compareNames()
};

struct EditPass {
  const char *text;
  int flags;
  NameCase sectionCase;
  NameCase nameCase;
  std::vector<EditItem> items;
  std::vector<EditGroup> groups;
  std::vector<std::size_t> bySection;  // the groups in order of compareNames()
  const char *lineSection;             // the section of the lines being read, and its group
  bool looked;
  std::size_t current;

  // Sets: the text as a whole.
  std::size_t following;  // the item whose occurrence's continuation lines follow

  // Removals: the result copied as the scan goes, as iniTextRemove() copies.
  char *result;
  std::size_t size;
  std::size_t cursor;
  bool dropping;
  std::size_t droppedEnd;
  bool tangled;  // a kept line's bytes would depend on the order of the removals
};

// An order of names under a NameCase in which the same names (sameName())
// stand together: by length, then by their bytes as compared.
int compareNames(NameCase rule, const char *a, std::size_t aLength, EditText b) {
  if (aLength != b.length) {
    return aLength < b.length ? -1 : 1;
  }
  for (std::size_t i = 0; i < aLength; ++i) {
    const unsigned char x = foldName(rule, a[i]);
    const unsigned char y = foldName(rule, b.start[i]);
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return 0;
}

// The entry of `sorted` whose text is the one given, or kNone.
template <typename TextOf>
std::size_t findSorted(NameCase rule, const std::vector<std::size_t> &sorted, const char *text,
                       std::size_t length, TextOf textOf) {
  std::size_t low = 0;
  std::size_t high = sorted.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = compareNames(rule, text, length, textOf(sorted[middle]));
    if (order == 0) {
      return sorted[middle];
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return kNone;
}

std::size_t groupOf(EditPass &pass, const iniLine &line) {
  if (line.section != pass.lineSection || !pass.looked) {
    pass.lineSection = line.section;
    pass.looked = true;
    pass.current = findSorted(pass.sectionCase, pass.bySection, line.section, line.sectionLength,
                              [&pass](std::size_t g) { return pass.groups[g].section; });
  }
  return pass.current;
}

std::size_t memberNamed(EditPass &pass, std::size_t group, const iniLine &line) {
  return findSorted(pass.nameCase, pass.groups[group].byName, line.name, line.nameLength,
                    [&pass](std::size_t i) { return pass.items[i].name; });
}

// Sorts the entries by their texts; false when two are the same.
template <typename TextOf>
bool sortDistinct(NameCase rule, std::vector<std::size_t> &sorted, TextOf textOf) {
  std::sort(sorted.begin(), sorted.end(), [rule, &textOf](std::size_t a, std::size_t b) {
    const EditText x = textOf(a);
    return compareNames(rule, x.start, x.length, textOf(b)) < 0;
  });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const EditText x = textOf(sorted[i - 1]);
    if (compareNames(rule, x.start, x.length, textOf(sorted[i])) == 0) {
      return false;
    }
  }
  return true;
}

// What iniTextSet() finds for one change, found for all of them at once.
int editSetLine(const iniLine *line, void *context) {
  auto &pass = *static_cast<EditPass *>(context);
  if (line->kind == INI_LINE_CONTINUATION && pass.following != kNone) {
    pass.items[pass.following].continued = true;
  }
  if (line->kind != INI_LINE_CONTINUATION) {
    pass.following = kNone;
  }
  if (line->kind != INI_LINE_SECTION && line->kind != INI_LINE_PROPERTY &&
      line->kind != INI_LINE_BARE_NAME && line->kind != INI_LINE_CONTINUATION) {
    return 1;
  }
  const std::size_t group = groupOf(pass, *line);
  if (group == kNone) {
    return 1;
  }
  if (isPropertyLine(*line)) {
    const std::size_t i = memberNamed(pass, group, *line);
    if (i != kNone) {
      EditItem &item = pass.items[i];
      item.foundKind = line->kind;
      item.continued = false;
      if (line->kind == INI_LINE_PROPERTY) {
        item.valueAt = static_cast<std::size_t>(line->value - pass.text);
        item.valueEnd = item.valueAt + line->valueLength;
        pass.following = i;
      }
    }
  }
  return 1;
}

void removeCopyTo(EditPass &pass, std::size_t at) {
  std::memcpy(pass.result + pass.size, pass.text + pass.cursor, at - pass.cursor);
  pass.size += at - pass.cursor;
  pass.cursor = at;
}

void removeDrop(EditPass &pass, std::size_t at, std::size_t end) {
  removeCopyTo(pass, at);
  pass.cursor = end;
}

// iniTextRemove()'s removal of a property, for all the names at once. Where
// the removal of one could keep a line end for a deeper line after it, the
// bytes could depend on the order: the pass says so and the changes are
// made one after the other instead.
int editRemoveLine(const iniLine *line, void *context) {
  auto &pass = *static_cast<EditPass *>(context);
  const auto start = static_cast<std::size_t>(line->start - pass.text);
  const std::size_t end = start + line->length + line->endLength;
  const bool property = isPropertyLine(*line);
  // Any deeper line after lines dropped: the kept line above it may be
  // another one when the removals are made in turn.
  if (pass.droppedEnd > 0 && line->indentLength > 0 && (pass.flags & INI_READ_CONTINUATIONS) != 0 &&
      line->kind != INI_LINE_CONTINUATION) {
    pass.tangled = true;
  }
  std::size_t i = kNone;
  if (property) {
    const std::size_t group = groupOf(pass, *line);
    i = group != kNone ? memberNamed(pass, group, *line) : kNone;
  } else if (line->kind == INI_LINE_SECTION) {
    groupOf(pass, *line);
  }
  if (i != kNone) {
    pass.items[i].found = true;
    removeDrop(pass, start, end);
    pass.dropping = true;
    pass.droppedEnd = line->endLength;
    return 1;
  }
  if (line->kind == INI_LINE_CONTINUATION && pass.dropping) {
    removeDrop(pass, start, end);
    pass.droppedEnd = line->endLength;
    return 1;
  }
  pass.dropping = false;
  pass.droppedEnd = 0;
  return 1;
}

bool fits(const Dialect &dialect, int part, const char *given, EditText *trimmed) {
  const std::size_t length = std::strlen(given);
  *trimmed = editTextOf(dialect, given, length);
  return !holdsLineEnd(dialect, given, length) &&
         partCheck(dialect, part, trimmed->start, trimmed->length) == INI_CHECK_FITS;
}

bool startsLikeMark(EditText text) {
  return text.length > 0 && static_cast<unsigned char>(text.start[0]) == 0xEF;
}

// The changes one after the other, as iniTextSet(), iniTextBareSet(),
// iniTextSectionSet() and iniTextRemove() make them: the meaning of a list
// of changes, and the way for the lists one pass cannot make.
char *editInTurn(const char *text, std::size_t length, int flags, const iniTextChange *changes,
                 std::size_t count, std::size_t *missed, std::size_t *newLength,
                 iniReadReport *report) {
  const char *current = text != nullptr ? text : "";
  std::size_t currentLength = length;
  bool owned = false;  // current is a block of this call's
  std::size_t absent = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const iniTextChange &change = changes[i];
    iniReadReport step{};
    iniReadReport *into = i == 0 ? report : &step;
    std::size_t nextLength = 0;
    char *next = nullptr;
    if (change.kind == INI_CHANGE_SET) {
      next = textSet(current, currentLength, flags, change.section, change.name, change.value,
                     &nextLength, into);
    } else if (change.kind == INI_CHANGE_REMOVE && change.value == nullptr) {
      next = iniTextRemove(current, currentLength, flags, change.section, change.name, &nextLength,
                           into);
    } else {
      editRefuse(into, INI_FAULT_INVALID, EINVAL);
    }
    if (next == nullptr && change.kind == INI_CHANGE_REMOVE && errno == ENOENT) {
      ++absent;
      continue;
    }
    if (next == nullptr) {
      const int error = errno;
      if (i > 0 && report != nullptr) {
        *report = step;
      }
      if (owned) {
        std::free(const_cast<char *>(current));
      }
      errno = error;
      return nullptr;
    }
    if (owned) {
      std::free(const_cast<char *>(current));
    }
    current = next;
    currentLength = nextLength;
    owned = true;
  }
  if (!owned) {
    // Nothing was made: the result is a copy.
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) {
      return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
    }
    if (length > 0 && text != nullptr) {
      std::memcpy(copy, text, length);
    }
    copy[length] = '\0';
    current = copy;
  }
  if (missed != nullptr) {
    *missed = absent;
  }
  if (newLength != nullptr) {
    *newLength = currentLength;
  }
  return const_cast<char *>(current);
}

struct EditPiece {
  const char *bytes;
  std::size_t length;
};

// The bytes [at, end) of the text give way to the pieces.
struct EditSplice {
  std::size_t at, end;
  std::vector<EditPiece> pieces;

  void add(const char *bytes, std::size_t length) {
    if (length > 0) {
      pieces.push_back({bytes, length});
    }
  }
};

// Sets only (of names with values, or of sections alone) or removals of
// names only, in one scan and one copy. nullptr with *declined set when the
// list is one the pass cannot make exactly as the changes in turn would make
// it (a name changed twice, a refused change, a line whose bytes would depend
// on the order), which the caller then makes in turn.
char *editAtOnce(const char *text, std::size_t length, int flags, const iniTextChange *changes,
                 std::size_t count, std::size_t *missed, std::size_t *newLength,
                 iniReadReport *report, bool *declined) {
  *declined = true;
  if (text == nullptr && length > 0) {
    return nullptr;
  }
  const Dialect dialect = dialectOf(flags);
  const bool removing = changes[0].kind == INI_CHANGE_REMOVE;
  EditPass pass{};
  pass.text = text != nullptr ? text : "";
  pass.flags = flags;
  pass.sectionCase = dialect.sectionCase;
  pass.nameCase = dialect.nameCase;
  pass.items.resize(count);
  const std::size_t mark = markOf(pass.text, length);
  for (std::size_t i = 0; i < count; ++i) {
    const iniTextChange &change = changes[i];
    EditItem &item = pass.items[i];
    EditText section{"", 0};
    if (change.kind != (removing ? INI_CHANGE_REMOVE : INI_CHANGE_SET) ||
        change.section == nullptr || !fits(dialect, INI_PART_SECTION, change.section, &section) ||
        startsLikeMark(section)) {
      return nullptr;
    }
    item.named = change.name != nullptr;
    item.foundKind = -1;
    if (removing ? change.name == nullptr || change.value != nullptr
                 : (change.name == nullptr) != (change.value == nullptr)) {
      return nullptr;
    }
    if (item.named && (!fits(dialect, INI_PART_NAME, change.name, &item.name) ||
                       item.name.length == 0 || startsLikeMark(item.name))) {
      return nullptr;
    }
    if (!removing && item.named &&
        (!fits(dialect, INI_PART_VALUE, change.value, &item.value) || item.value.length == 0)) {
      return nullptr;
    }
    // The groups are looked up as they are made: the sorted list grows
    // with them, one insertion each.
    std::size_t g = findSorted(dialect.sectionCase, pass.bySection, section.start, section.length,
                               [&pass](std::size_t at) { return pass.groups[at].section; });
    if (g == kNone) {
      g = pass.groups.size();
      EditGroup group{};
      group.section = section;
      pass.groups.push_back(group);
      const auto place =
          std::lower_bound(pass.bySection.begin(), pass.bySection.end(), g,
                           [&pass, &dialect](std::size_t x, std::size_t y) {
                             const EditText left = pass.groups[x].section;
                             return compareNames(dialect.sectionCase, left.start, left.length,
                                                 pass.groups[y].section) < 0;
                           });
      pass.bySection.insert(place, g);
    }
    EditGroup &group = pass.groups[g];
    item.group = g;
    group.members.push_back(i);
    if (item.named) {
      group.byName.push_back(i);
    }
  }
  for (EditGroup &group : pass.groups) {
    if (!sortDistinct(dialect.nameCase, group.byName,
                      [&pass](std::size_t at) { return pass.items[at].name; })) {
      return nullptr;  // a later change of the same name
    }
  }
  pass.following = kNone;
  *declined = false;

  if (removing) {
    // The result is never longer than the text, save for a byte order mark.
    pass.result = static_cast<char *>(std::malloc(length + 4));
    if (pass.result == nullptr) {
      return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
    }
    if (iniTextScan(pass.text, length, flags, editRemoveLine, &pass, report) == 0) {
      const int error = errno;
      std::free(pass.result);
      errno = error;
      return nullptr;
    }
    if (pass.tangled) {
      std::free(pass.result);
      *declined = true;
      return nullptr;
    }
    removeCopyTo(pass, length);
    std::size_t absent = 0;
    for (const EditItem &item : pass.items) {
      absent += item.found ? 0 : 1;
    }
    if (missed != nullptr) {
      *missed = absent;
    }
    return editFinish(pass.result, pass.size, mark, newLength);
  }

  if (iniTextScan(pass.text, length, flags, editSetLine, &pass, report) == 0) {
    return nullptr;
  }
  // The pass replaces the values that stand on a property line of their
  // own. Every other set (a new line, a new section) is made afterwards by
  // the edits in turn, which style new lines by iniTextSet()'s rules; a
  // replaced value changes nothing those rules look at (its line keeps its
  // place, indentation and separator, and a value), and no name is changed
  // twice, so the bytes are those of the changes in turn.
  *declined = true;
  std::vector<EditSplice> splices;
  std::vector<iniTextChange> rest;
  for (std::size_t i = 0; i < pass.items.size(); ++i) {
    const EditItem &item = pass.items[i];
    if (item.foundKind == INI_LINE_PROPERTY && !item.continued && item.valueAt != item.valueEnd) {
      splices.push_back({item.valueAt, item.valueEnd, {}});
      splices.back().add(item.value.start, item.value.length);
    } else if (item.foundKind >= 0) {
      return nullptr;  // a bare name, an empty value, continuation lines
    } else {
      rest.push_back(changes[i]);
    }
  }
  std::stable_sort(splices.begin(), splices.end(),
                   [](const EditSplice &a, const EditSplice &b) { return a.at < b.at; });
  std::size_t size = length;
  for (const EditSplice &splice : splices) {
    size -= splice.end - splice.at;
    for (const EditPiece &piece : splice.pieces) {
      size += piece.length;
    }
  }
  *declined = false;
  auto *result = static_cast<char *>(std::malloc(size + 4));
  if (result == nullptr) {
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  char *to = result;
  std::size_t from = 0;
  for (const EditSplice &splice : splices) {
    std::memcpy(to, pass.text + from, splice.at - from);
    to += splice.at - from;
    for (const EditPiece &piece : splice.pieces) {
      std::memcpy(to, piece.bytes, piece.length);
      to += piece.length;
    }
    from = splice.end;
  }
  std::memcpy(to, pass.text + from, length - from);
  if (missed != nullptr) {
    *missed = 0;
  }
  std::size_t replacedLength = 0;
  char *replaced = editFinish(result, size, mark, &replacedLength);
  if (rest.empty()) {
    if (newLength != nullptr) {
      *newLength = replacedLength;
    }
    return replaced;
  }
  char *made = editInTurn(replaced, replacedLength, flags, rest.data(), rest.size(), missed,
                          newLength, report);
  const int error = errno;
  std::free(replaced);
  errno = error;
  return made;
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" char *iniTextEdit(const char *text, size_t length, int flags,
                             const iniTextChange *changes, size_t count, size_t *missed,
                             size_t *newLength, iniReadReport *report) {
  using namespace inistore::detail;
  if ((changes == nullptr && count > 0) || (text == nullptr && length > 0)) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  try {
    // The one pass writes values as plain writes them; a profile's quoting
    // and escaping are the edits' in turn.
    if (count > 0 && (flags & INI_DIALECT_MASK) == INI_DIALECT_PLAIN) {
      bool declined = false;
      char *result =
          editAtOnce(text, length, flags, changes, count, missed, newLength, report, &declined);
      if (!declined) {
        return result;
      }
    }
    return editInTurn(text, length, flags, changes, count, missed, newLength, report);
  } catch (const std::bad_alloc &) {
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
}
