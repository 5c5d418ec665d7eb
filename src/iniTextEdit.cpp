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

// The changes one after the other, as iniTextSet(), iniTextBareSet(),
// iniTextSectionSet() and iniTextRemove() make them: the meaning of a list
// of changes.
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

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// An order of names under a NameCase in which the same names (sameName())
// stand together: by length, then by their bytes as compared.
int compareNames(NameCase rule, const char *a, std::size_t aLength, EditText b) {
  if (rule == NameCase::gitSection) {
    return gitSectionOrder(a, aLength, b.start, b.length);
  }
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

bool fits(const Dialect &dialect, int part, const char *given, EditText *trimmed) {
  const std::size_t length = std::strlen(given);
  *trimmed = part == INI_PART_SECTION ? sectionTextOf(dialect, given, length)
                                      : editTextOf(dialect, given, length);
  return !holdsLineEnd(dialect, given, length) &&
         partCheck(dialect, part, trimmed->start, trimmed->length) == INI_CHECK_FITS;
}

bool startsLikeMark(EditText text) {
  return text.length > 0 && static_cast<unsigned char>(text.start[0]) == 0xEF;
}

// Sorts numbers by `less` in place, in O(n log n) and without a block of
// its own. The library's own, so that no template of the C++ library is
// instantiated for a plain pointer (and exported with it).
template <typename Less>
void heapSort(std::size_t *at, std::size_t count, Less less) {
  const auto sift = [at, &less](std::size_t root, std::size_t end) {
    for (std::size_t child = 2 * root + 1; child < end; child = 2 * root + 1) {
      if (child + 1 < end && less(at[child], at[child + 1])) {
        ++child;
      }
      if (!less(at[root], at[child])) {
        return;
      }
      const std::size_t kept = at[root];
      at[root] = at[child];
      at[child] = kept;
      root = child;
    }
  };
  for (std::size_t i = count / 2; i-- > 0;) {
    sift(i, count);
  }
  for (std::size_t end = count; end > 1; --end) {
    const std::size_t kept = at[0];
    at[0] = at[end - 1];
    at[end - 1] = kept;
    sift(0, end - 1);
  }
}

// One set as the pass sees it: its texts trimmed, and the occurrence of its
// name that readers take, as the scan found it.
struct EditItem {
  EditText section;
  EditText name;
  EditText value;
  int foundKind;                  // INI_LINE_PROPERTY or INI_LINE_BARE_NAME once found, else -1
  std::size_t valueAt, valueEnd;  // the value's bytes of the occurrence found
  bool continued;                 // the occurrence found has continuation lines
};

// The pass over the text: the sets, their numbers in order of section and
// then name, and the run of them that belongs to the lines' section.
struct EditPass {
  const char *text;
  NameCase sectionCase;
  NameCase nameCase;
  EditItem *items;
  std::size_t *order;
  std::size_t count;
  const char *lineSection;
  bool looked;
  std::size_t low, high;  // order[low, high): the sets of the lines' section
  std::size_t following;  // the set whose occurrence's continuation lines follow
};

int compareItems(const EditPass &pass, std::size_t a, std::size_t b) {
  const EditItem &x = pass.items[a];
  const EditItem &y = pass.items[b];
  const int bySection =
      compareNames(pass.sectionCase, x.section.start, x.section.length, y.section);
  return bySection != 0 ? bySection
                        : compareNames(pass.nameCase, x.name.start, x.name.length, y.name);
}

void lookSection(EditPass &pass, const iniLine &line) {
  std::size_t low = 0;
  std::size_t high = pass.count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (compareNames(pass.sectionCase, pass.items[pass.order[middle]].section.start,
                     pass.items[pass.order[middle]].section.length,
                     EditText{line.section, line.sectionLength}) < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  pass.low = low;
  high = low;
  while (high < pass.count && compareNames(pass.sectionCase, line.section, line.sectionLength,
                                           pass.items[pass.order[high]].section) == 0) {
    ++high;
  }
  pass.high = high;
  pass.lineSection = line.section;
  pass.looked = true;
}

std::size_t itemNamed(const EditPass &pass, const iniLine &line) {
  std::size_t low = pass.low;
  std::size_t high = pass.high;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const int order = compareNames(pass.nameCase, line.name, line.nameLength,
                                   pass.items[pass.order[middle]].name);
    if (order == 0) {
      return pass.order[middle];
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return kNone;
}

// What iniTextSet() finds for each set, found for all of them at once: the
// last occurrence wins, as there.
int editSetLine(const iniLine *line, void *context) {
  auto &pass = *static_cast<EditPass *>(context);
  if (line->kind == INI_LINE_CONTINUATION) {
    if (pass.following != kNone) {
      pass.items[pass.following].continued = true;
    }
    return 1;
  }
  pass.following = kNone;
  if (line->kind != INI_LINE_PROPERTY && line->kind != INI_LINE_BARE_NAME) {
    return 1;
  }
  if (!pass.looked || line->section != pass.lineSection) {
    lookSection(pass, *line);
  }
  if (pass.low == pass.high) {
    return 1;
  }
  const std::size_t i = itemNamed(pass, *line);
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
  return 1;
}

// A list of sets of names in one scan: the values found on a property line
// of their own are replaced in one copy, and the other sets (new lines, new
// sections) are then made in turn on that copy by the single routines, whose
// rules style new lines. A replaced value changes nothing those rules look
// at (its line keeps its place, indentation, separator and a value), and no
// name is set twice, so the bytes are those of the changes in turn. Declines
// (*declined) any other list, which the caller then makes in turn.
char *editAtOnce(const char *text, std::size_t length, int flags, const iniTextChange *changes,
                 std::size_t count, std::size_t *missed, std::size_t *newLength,
                 iniReadReport *report, bool *declined) {
  *declined = true;
  const Dialect dialect = dialectOf(flags);
  std::size_t named = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const iniTextChange &change = changes[i];
    EditText section{"", 0};
    EditText name{"", 0};
    EditText value{"", 0};
    if (change.kind != INI_CHANGE_SET || change.section == nullptr ||
        !fits(dialect, INI_PART_SECTION, change.section, &section) || startsLikeMark(section)) {
      return nullptr;
    }
    if (change.name == nullptr && change.value == nullptr) {
      continue;  // a section alone, made in turn
    }
    if (change.name == nullptr || change.value == nullptr ||
        !fits(dialect, INI_PART_NAME, change.name, &name) ||
        !fits(dialect, INI_PART_VALUE, change.value, &value) || name.length == 0 ||
        value.length == 0 || startsLikeMark(name)) {
      return nullptr;
    }
    ++named;
  }
  *declined = false;
  EditPass pass{};
  pass.text = text != nullptr ? text : "";
  pass.sectionCase = dialect.sectionCase;
  pass.nameCase = dialect.nameCase;
  pass.count = named;
  pass.following = kNone;
  pass.items = static_cast<EditItem *>(std::malloc((named + 1) * sizeof(EditItem)));
  pass.order = static_cast<std::size_t *>(std::malloc((named + 1) * sizeof(std::size_t)));
  auto *rest = static_cast<iniTextChange *>(std::malloc(count * sizeof(iniTextChange)));
  const auto release = [&]() {
    std::free(pass.items);
    std::free(pass.order);
    std::free(rest);
  };
  if (pass.items == nullptr || pass.order == nullptr || rest == nullptr) {
    release();
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  for (std::size_t i = 0, k = 0; i < count; ++i) {
    if (changes[i].name == nullptr) {
      continue;
    }
    EditItem &item = pass.items[k];
    fits(dialect, INI_PART_SECTION, changes[i].section, &item.section);
    fits(dialect, INI_PART_NAME, changes[i].name, &item.name);
    fits(dialect, INI_PART_VALUE, changes[i].value, &item.value);
    item.foundKind = -1;
    item.valueAt = item.valueEnd = 0;
    item.continued = false;
    pass.order[k] = k;
    ++k;
  }
  heapSort(pass.order, named,
           [&pass](std::size_t a, std::size_t b) { return compareItems(pass, a, b) < 0; });
  for (std::size_t i = 1; i < named; ++i) {
    if (compareItems(pass, pass.order[i - 1], pass.order[i]) == 0) {
      release();
      *declined = true;  // a later set of the same name
      return nullptr;
    }
  }
  if (iniTextScan(pass.text, length, flags, editSetLine, &pass, report) == 0) {
    const int error = errno;
    release();
    errno = error;
    return nullptr;
  }
  // The sets found, reused in order of their place in the text.
  std::size_t found = 0;
  std::size_t restCount = 0;
  std::size_t size = length;
  for (std::size_t i = 0, k = 0; i < count; ++i) {
    if (changes[i].name == nullptr) {
      rest[restCount++] = changes[i];
      continue;
    }
    const EditItem &item = pass.items[k];
    if (item.foundKind == INI_LINE_PROPERTY && !item.continued && item.valueAt != item.valueEnd) {
      pass.order[found++] = k;
      size = size - (item.valueEnd - item.valueAt) + item.value.length;
    } else if (item.foundKind >= 0) {
      release();
      *declined = true;  // a bare name, an empty value, continuation lines
      return nullptr;
    } else {
      rest[restCount++] = changes[i];
    }
    ++k;
  }
  heapSort(pass.order, found, [&pass](std::size_t a, std::size_t b) {
    return pass.items[a].valueAt < pass.items[b].valueAt;
  });
  auto *result = static_cast<char *>(std::malloc(size + 4));
  if (result == nullptr) {
    release();
    return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  char *to = result;
  std::size_t from = 0;
  for (std::size_t k = 0; k < found; ++k) {
    const EditItem &item = pass.items[pass.order[k]];
    std::memcpy(to, pass.text + from, item.valueAt - from);
    to += item.valueAt - from;
    std::memcpy(to, item.value.start, item.value.length);
    to += item.value.length;
    from = item.valueEnd;
  }
  std::memcpy(to, pass.text + from, length - from);
  std::size_t replacedLength = 0;
  char *replaced = editFinish(result, size, markOf(pass.text, length), &replacedLength,
                              dialect.byteOrderMark == ByteOrderMark::utf8);
  if (restCount == 0) {
    release();
    if (missed != nullptr) {
      *missed = 0;
    }
    if (newLength != nullptr) {
      *newLength = replacedLength;
    }
    return replaced;
  }
  char *made =
      editInTurn(replaced, replacedLength, flags, rest, restCount, missed, newLength, report);
  const int error = errno;
  std::free(replaced);
  release();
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
}
