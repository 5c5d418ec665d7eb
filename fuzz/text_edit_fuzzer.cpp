// Fuzzer of iniTextSet() and iniTextRemove(): for any text and any edit, the
// edited text, scanned again, holds what the original holds with that edit
// made (the last occurrence set, every occurrence removed), and every line
// outside the edit is kept byte for byte, in order. And of iniTextLookup() on
// the original text: the value it hands over is the model's last of that
// section and name, with INI_LOOKUP_EVERY all of them, and its listings are
// the model's names of that section and its section names.
//
// Input: an options byte, then the edit's texts, then the text.
//   options bits 0-1  the edit: 0 and 3 set, 1 remove a property, 2 remove a
//                     section
//   options bits 2-4  INI_READ_COMMENTS, INI_READ_BARE_NAMES,
//                     INI_READ_CONTINUATIONS
//   options bit 5     the allocation fails: NULL with ENOMEM, nothing kept
// The section and the name are taken together: a choice byte c, then, when
// c is odd and the text has property lines, the section and name of line
// (c >> 1) % count of them, with their ASCII letters' case swapped when c
// has bit 6 and white space around them when it has bit 7; otherwise two
// literals. The value is a literal. A literal is a length byte and as many
// bytes, cut at its first NUL.
// The text is handed over in a heap block of exactly its length.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "alloc_hook.h"
#include "fuzz_check.h"
#include "inistore.h"

namespace {

std::string folded(std::string text) {
  for (char &c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c | 0x20);
    }
  }
  return text;
}

// What a scan of a text shows: its lines as they stand (the byte order mark
// aside), and for each section name and name, folded, the values in order.
struct Line {
  std::string bytes;
  int kind;
  std::string section;  // folded
  std::string name;     // folded
  bool leading;         // before the first header
};

using Key = std::pair<std::string, std::string>;

struct Scanned {
  bool read = false;
  iniReadReport report{};
  std::vector<Line> lines;
  std::vector<std::pair<std::string, std::string>> properties;  // section, name as spelt
  std::map<Key, std::vector<std::string>> values;
  std::vector<std::string> headers;  // folded, in order
  bool leadingProperty = false;
  Key last;  // of the last property line, for its continuations
};

int collect(const iniLine *line, void *context) {
  auto *scanned = static_cast<Scanned *>(context);
  Line kept{std::string(line->start, line->length + line->endLength), line->kind,
            folded(std::string(line->section, line->sectionLength)),
            folded(std::string(line->name, line->nameLength)), line->sectionLine == 0};
  switch (line->kind) {
    case INI_LINE_SECTION:
      scanned->headers.push_back(kept.section);
      break;
    case INI_LINE_PROPERTY:
    case INI_LINE_BARE_NAME:
      scanned->last = {kept.section, kept.name};
      scanned->values[scanned->last].emplace_back(line->value, line->valueLength);
      scanned->properties.emplace_back(std::string(line->section, line->sectionLength),
                                       std::string(line->name, line->nameLength));
      scanned->leadingProperty = scanned->leadingProperty || kept.leading;
      break;
    case INI_LINE_CONTINUATION:
      scanned->values[scanned->last].back() += "\n" + std::string(line->value, line->valueLength);
      break;
    default:
      break;
  }
  scanned->lines.push_back(std::move(kept));
  return 1;
}

Scanned scan(const char *text, std::size_t length, int flags) {
  Scanned scanned;
  scanned.read = iniTextScan(text, length, flags, collect, &scanned, &scanned.report) == 1;
  return scanned;
}

// Whether `part` is a subsequence of `whole`, line by line.
bool keptInOrder(const std::vector<std::string> &part, const std::vector<Line> &whole) {
  std::size_t at = 0;
  for (const Line &line : whole) {
    if (at < part.size() && line.bytes == part[at]) {
      ++at;
    }
  }
  return at == part.size();
}

// The lines of a removal's result, without the empty lines (a line end
// alone) that a removal may leave where a line went.
std::vector<std::string> keptBy(const std::vector<Line> &lines) {
  std::vector<std::string> bytes;
  for (const Line &line : lines) {
    if (line.bytes != "\n" && line.bytes != "\r\n") {
      bytes.push_back(line.bytes);
    }
  }
  return bytes;
}

struct Input {
  const std::uint8_t *data;
  std::size_t size;

  std::uint8_t byte() {
    if (size == 0) {
      return 0;
    }
    --size;
    return *data++;
  }
  std::string literal() {
    std::size_t length = byte();
    length = length < size ? length : size;
    std::string text(reinterpret_cast<const char *>(data), length);
    data += length;
    size -= length;
    return text.substr(0, text.find('\0'));
  }
};

bool sectionHeld(const std::string &section) {
  return section.find('\n') == std::string::npos && trim(section).find(']') == std::string::npos;
}

bool nameHeld(const std::string &name) {
  const std::string trimmed = trim(name);
  return name.find('\n') == std::string::npos && trimmed.find('=') == std::string::npos &&
         (trimmed.empty() || (trimmed[0] != '[' && trimmed[0] != ';' && trimmed[0] != '#'));
}

std::string swapped(std::string text) {
  for (char &c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      c = static_cast<char>(c ^ 0x20);
    }
  }
  return text;
}

// What iniTextLookup() hands over: the values, continuation lines joined by
// LF, with the name as handed and, for headers, the section name.
struct Looked {
  std::vector<std::string> values;
  std::vector<std::string> names;
};

int look(const iniLine *line, void *context) {
  auto *looked = static_cast<Looked *>(context);
  if (line->kind == INI_LINE_SECTION) {
    looked->names.emplace_back(line->section, line->sectionLength);
  } else if (line->kind == INI_LINE_CONTINUATION) {
    CHECK(!looked->values.empty());
    looked->values.back() += "\n" + std::string(line->value, line->valueLength);
  } else {
    looked->names.emplace_back(line->name, line->nameLength);
    looked->values.emplace_back(line->value, line->valueLength);
  }
  return 1;
}

// The look-ups of the original text against the model of its scan.
void checkLookups(const char *text, std::size_t length, int flags, const Scanned &before,
                  const std::string &section, const std::string &name, const Key &target) {
  for (const int every : {0, INI_LOOKUP_EVERY}) {
    Looked looked;
    iniReadReport report;
    errno = 0;
    const int found = iniTextLookup(text, length, flags | every, section.c_str(), name.c_str(),
                                    look, &looked, &report);
    if (!before.read) {
      CHECK(found == 0 && errno == EBADMSG && looked.values.empty());
      CHECK(report.fault == before.report.fault && report.line == before.report.line);
      return;
    }
    const auto values = before.values.find(target);
    if (values == before.values.end()) {
      CHECK(found == 0 && errno == ENOENT && looked.values.empty());
      continue;
    }
    CHECK(found == 1);
    CHECK(every != 0 ? looked.values == values->second
                     : looked.values == std::vector<std::string>{values->second.back()});
  }
  // The names of the section: once each, as first spelt, in the order first
  // met, with the last value.
  Looked names;
  errno = 0;
  const int listed =
      iniTextLookup(text, length, flags, section.c_str(), nullptr, look, &names, nullptr);
  Looked expected;
  std::vector<std::string> seen;
  for (const auto &[spelt, property] : before.properties) {
    if (folded(spelt) != target.first) {
      continue;
    }
    bool known = false;
    for (const std::string &one : seen) {
      known = known || one == folded(property);
    }
    if (!known) {
      seen.push_back(folded(property));
      expected.names.push_back(property);
      expected.values.push_back(before.values.at({target.first, folded(property)}).back());
    }
  }
  bool present = !expected.names.empty();
  for (const std::string &header : before.headers) {
    present = present || header == target.first;
  }
  CHECK(listed == (present ? 1 : 0));
  CHECK(present || errno == ENOENT);
  CHECK(names.names == expected.names && names.values == expected.values);
  // The section names: once each, in the order first met.
  Looked sections;
  CHECK(iniTextLookup(text, length, flags, nullptr, nullptr, look, &sections, nullptr) == 1);
  std::vector<std::string> headers;
  for (const std::string &header : before.headers) {
    bool known = false;
    for (const std::string &one : headers) {
      known = known || one == header;
    }
    if (!known) {
      headers.push_back(header);
    }
  }
  for (std::string &one : sections.names) {
    one = folded(one);
  }
  CHECK(sections.names == headers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Input input{data, size};
  const std::uint8_t options = input.byte();
  const int edit = options & 3;
  const int flags = (options >> 2) & 7;
  const bool failing = (options & 32) != 0;
  const std::uint8_t choice = input.byte();
  std::string section = input.literal();
  std::string name = input.literal();
  const std::string value = input.literal();

  // The text, in a block of its own length.
  auto *text = static_cast<char *>(std::malloc(input.size + 1));
  CHECK(text != nullptr);
  std::memcpy(text, input.data, input.size);
  const std::size_t length = input.size;
  const Scanned before = scan(text, length, flags);
  if ((choice & 1) != 0 && !before.properties.empty()) {
    const auto &picked = before.properties[(choice >> 1) % before.properties.size()];
    section = (choice & 64) != 0 ? swapped(picked.first) : picked.first;
    name = (choice & 64) != 0 ? swapped(picked.second) : picked.second;
    if ((choice & 128) != 0) {
      section = " \t" + section + " ";
      name = "\r " + name + "\t";
    }
  }

  const bool set = edit == 0 || edit == 3;
  const bool wholeSection = edit == 2;
  const bool held = sectionHeld(section) && (wholeSection || nameHeld(name)) &&
                    (!set || value.find('\n') == std::string::npos);
  const Key target{folded(trim(section)), folded(trim(name))};
  checkLookups(text, length, flags, before, section, name, target);

  alloc_hook::reset();
  if (failing) {
    alloc_hook::failAfter(0);
  }
  std::size_t newLength = 0;
  iniReadReport report;
  errno = 0;
  char *result = set ? iniTextSet(text, length, flags, section.c_str(), name.c_str(), value.c_str(),
                                  &newLength, &report)
                     : iniTextRemove(text, length, flags, section.c_str(),
                                     wholeSection ? nullptr : name.c_str(), &newLength, &report);
  const int error = errno;
  alloc_hook::cancelFailure();

  if (!held) {
    CHECK(result == nullptr && error == EINVAL && report.fault == INI_FAULT_INVALID);
  } else if (failing && (before.read || !set)) {
    // A set scans before it allocates, a removal allocates before it scans.
    CHECK(result == nullptr && error == ENOMEM && report.fault == INI_FAULT_NO_MEMORY);
  } else if (!before.read) {
    CHECK(result == nullptr && error == EBADMSG);
    CHECK(report.fault == before.report.fault && report.line == before.report.line);
  }
  if (result == nullptr) {
    CHECK(alloc_hook::live() == 0);
  }
  if (!held || failing || !before.read) {
    CHECK(result == nullptr);
    std::free(result);
    std::free(text);
    return 0;
  }

  // A removal that finds nothing.
  bool present = false;
  if (wholeSection) {
    for (const std::string &header : before.headers) {
      present = present || header == target.first;
    }
    present = present || (target.first.empty() && before.leadingProperty);
  } else {
    present = set || before.values.count(target) != 0;
  }
  if (!present) {
    CHECK(result == nullptr && error == ENOENT && alloc_hook::live() == 0);
    std::free(text);
    return 0;
  }
  CHECK(result != nullptr);
  CHECK(result[newLength] == '\0');
  CHECK(alloc_hook::calls() == 1 && alloc_hook::live() == 1);
  const Scanned after = scan(result, newLength, flags);
  CHECK(after.read);

  // What readers find: the edit made, everything else as it was.
  for (const auto &[key, values] : before.values) {
    const bool edited = wholeSection ? key.first == target.first : key == target;
    if (!edited) {
      CHECK(after.values.count(key) != 0 && after.values.at(key) == values);
    }
  }
  for (const auto &[key, values] : after.values) {
    if (set && key == target) {
      CHECK(values.back() == trim(value));
      std::vector<std::string> earlier(values.begin(), values.end() - 1);
      auto old = before.values.count(key) != 0 ? before.values.at(key) : std::vector<std::string>{};
      const bool same =
          earlier == old ||
          (!old.empty() && earlier == std::vector<std::string>(old.begin(), old.end() - 1));
      CHECK(same);
    } else {
      CHECK(!wholeSection || key.first != target.first);
      CHECK(before.values.count(key) != 0);
    }
  }
  if (set && before.values.count(target) != 0 && before.values.at(target).back() == trim(value)) {
    CHECK(newLength == length && std::memcmp(result, text, length) == 0);
  }

  // The lines outside the edit, byte for byte and in order.
  if (set) {
    // The line set, with its continuation lines, and the last line of the
    // text, which may gain a line end, are the only ones that may change.
    std::size_t edited = before.lines.size();
    for (std::size_t i = 0; i < before.lines.size(); ++i) {
      const Line &line = before.lines[i];
      if ((line.kind == INI_LINE_PROPERTY || line.kind == INI_LINE_BARE_NAME) &&
          Key{line.section, line.name} == target) {
        edited = i;
      }
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i + 1 < before.lines.size(); ++i) {
      if (i == edited) {
        while (i + 1 < before.lines.size() && before.lines[i + 1].kind == INI_LINE_CONTINUATION) {
          ++i;
        }
        continue;
      }
      kept.push_back(before.lines[i].bytes);
    }
    CHECK(keptInOrder(kept, after.lines));
    CHECK(after.lines.size() <= kept.size() + 5);
  } else {
    CHECK(keptInOrder(keptBy(after.lines), before.lines));
    std::vector<std::string> headers;
    for (const std::string &header : before.headers) {
      if (!wholeSection || header != target.first) {
        headers.push_back(header);
      }
    }
    CHECK(after.headers == headers);
  }
  std::free(result);
  std::free(text);
  return 0;
}
