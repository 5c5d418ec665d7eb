// Fuzzer of the store's reader against a model: parses its input as an INI
// text and compares the handle and the report with a plain model of the
// dialect, built here with std::string; then reads the same text as
// iniFileRead() reads a stream (src/iniFileBuild.h), in reads of
// fuzzer-chosen sizes into a buffer that starts small, and requires the very
// same outcome. Then the
// writer's round trip, both ways: the handle of a text read whole, formatted
// and read again, is the same; and a handle whose fields are written directly
// from the text is formatted exactly when the writer's rules allow it, and
// then reads back the same.
//
// Input: an options byte, a second byte, then the text.
//   options bit 0     INI_READ_COMMENTS
//   options bit 1     the parse's allocation number (second byte % 32) + 1
//                     fails; the outcome is then INI_FAULT_NO_MEMORY exactly
//                     when the parse makes that many allocations
//   options bits 2-7  with the second byte, the seed of the piece sizes
// Every text is handed over in a block of exactly its length, so
// AddressSanitizer reports any read past it.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "alloc_hook.h"
#include "fuzz_check.h"
#include "iniFileBuild.h"
#include "iniScan.h"
#include "inistore.h"
#include "read_outcome.h"

namespace {

// ---- the model -------------------------------------------------------------

bool isComment(char c) { return c == ';' || c == '#'; }

struct Model {
  Outcome outcome;
  std::size_t allocations = 1;  // the handle
  std::size_t line = 0;

  std::string store(const std::string &text) {
    if (text.size() <= INI_TEXT_MAX) {
      return text;
    }
    if (outcome.cutTexts++ == 0) {
      outcome.firstCutLine = line;
    }
    const std::string kept = text.substr(0, INI_TEXT_MAX);
    const std::size_t last = kept.find_last_not_of(kSpaces);
    return last == std::string::npos ? "" : kept.substr(0, last + 1);
  }
  void section(const std::string &name) {
    outcome.sections.emplace_back(store(name), Pairs{});
    ++allocations;
  }
  void property(const std::string &name, const std::string &value) {
    if (outcome.sections.empty()) {
      section("");
    }
    std::string storedName = store(name);
    outcome.sections.back().second.emplace_back(std::move(storedName), store(value));
    ++allocations;
  }
  void fault(int fault) { outcome = Outcome{fault, line, 0, 0, {}}; }
};

// The dialect as docs/format.md states it, line by line.
Model model(std::string text, int flags) {
  Model m;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    text.erase(0, 3);
  }
  std::size_t start = 0;
  for (m.line = 1;; ++m.line) {
    const std::size_t feed = text.find('\n', start);
    const std::string raw = text.substr(start, feed == std::string::npos ? feed : feed - start);
    const std::string line = trim(raw);
    if (raw.find('\0') != std::string::npos) {
      m.fault(INI_FAULT_NUL);
      return m;
    }
    if (line.empty()) {
    } else if (isComment(line[0])) {
      if ((flags & INI_READ_COMMENTS) != 0) {
        m.property(line, "");
      }
    } else if (line[0] == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string::npos) {
        m.fault(INI_FAULT_UNCLOSED_SECTION);
        return m;
      }
      const std::string note = trim(line.substr(close + 1));
      if (!note.empty() && !isComment(note[0])) {
        m.fault(INI_FAULT_TEXT_AFTER_SECTION);
        return m;
      }
      m.section(trim(line.substr(1, close - 1)));
      if (!note.empty() && (flags & INI_READ_COMMENTS) != 0) {
        m.property(note, "");
      }
    } else {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) {
        m.fault(INI_FAULT_NO_EQUALS);
        return m;
      }
      m.property(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
    }
    if (feed == std::string::npos) {
      return m;
    }
    start = feed + 1;
  }
}

// ---- the library -------------------------------------------------------------

bool fieldHolds(const char (&field)[INI_TEXT_MAX + 1]) {
  return std::memchr(field, '\0', sizeof field) != nullptr;
}

// The outcome of a read, checking the lists both ways and the current
// section and property on the way; releases the handle.
Outcome take(iniFile *ini, const iniReadReport &report) {
  Outcome outcome{report.fault, report.line, report.cutTexts, report.firstCutLine, {}};
  CHECK((ini == nullptr) == (report.fault != INI_FAULT_NONE));
  if (ini == nullptr) {
    CHECK(report.cutTexts == 0 && report.firstCutLine == 0);
    return outcome;
  }
  CHECK(report.line == 0);
  const iniSection *previousSection = nullptr;
  std::int32_t sections = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    CHECK(s->prev == previousSection);
    CHECK(fieldHolds(s->name));
    Pairs pairs;
    const iniProperty *previous = nullptr;
    for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
      CHECK(p->prev == previous);
      CHECK(fieldHolds(p->name) && fieldHolds(p->value));
      pairs.emplace_back(p->name, p->value);
      previous = p;
    }
    CHECK(s->lastProperty == previous);
    CHECK(s->propertyCount == static_cast<std::int32_t>(pairs.size()));
    outcome.sections.emplace_back(s->name, std::move(pairs));
    previousSection = s;
    ++sections;
  }
  CHECK(ini->lastSection == previousSection);
  CHECK(ini->sectionCount == sections);
  CHECK(ini->currentSection == ini->lastSection);
  CHECK(ini->currentProperty ==
        (ini->lastSection != nullptr ? ini->lastSection->lastProperty : nullptr));
  CHECK(iniFileRelease(ini) == 1);
  return outcome;
}

// The text read as iniFileRead() reads a stream, each read returning at most
// a size drawn from seed, into a buffer of 1 to 61 bytes at first.
Outcome readInPieces(const std::string &text, int flags, std::uint32_t seed) {
  using namespace inistore::detail;
  iniFile *ini = iniFileCreate();
  CHECK(ini != nullptr);
  Scan scan;
  scanBegin(&scan, flags, "");
  FileBuilder builder{ini, (flags & INI_READ_COMMENTS) != 0, false};
  StreamRead read{nullptr, 1 + seed % 61, 0, 0, 0, 0, 0, false};
  read.buffer = static_cast<char *>(std::malloc(read.size));
  CHECK(read.buffer != nullptr);
  std::uint32_t state = seed * 2654435761U + 1;
  const std::size_t largest = 1 + seed % 97;
  std::size_t at = 0;
  auto source = [&](char *buffer, std::size_t room) -> long {
    CHECK(room > 0);
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t size = std::min({text.size() - at, room, std::size_t{1 + state % largest}});
    std::memcpy(buffer, text.data() + at, size);
    at += size;
    return static_cast<long>(size);
  };
  const int fault = withRowOf(flags, [&](auto row) {
    return streamRead<decltype(row)::dialect>(&read, source, &scan, &builder, flags);
  });
  std::free(read.buffer);
  const std::size_t line =
      fault == INI_FAULT_NONE || fault == INI_FAULT_NO_MEMORY ? 0 : scan.lexer.number;
  iniReadReport report{};
  return take(buildResult(ini, fault, line, scan, &report), report);
}

// ---- the writer's round trip -------------------------------------------------

// A text read whole, with no text cut: its handle, formatted and read again
// with INI_READ_COMMENTS, gives the same sections and properties, and
// formatting that handle gives the same text again.
void checkReadBack(const std::string &text, int flags, const Outcome &whole) {
  if (whole.fault != INI_FAULT_NONE || whole.cutTexts != 0) {
    return;
  }
  iniFile *ini = iniFileParse(text.data(), text.size(), flags, nullptr);
  CHECK(ini != nullptr);
  std::size_t length = 0;
  char *formatted = iniFileFormat(ini, &length);
  CHECK(formatted != nullptr && std::strlen(formatted) == length);
  CHECK(iniFileRelease(ini) == 1);
  const std::string first(formatted, length);
  std::free(formatted);

  const std::vector<char> block(first.begin(), first.end());
  iniReadReport report{};
  const Outcome again =
      take(iniFileParse(block.data(), block.size(), INI_READ_COMMENTS, &report), report);
  CHECK(again.fault == INI_FAULT_NONE && again.cutTexts == 0);
  CHECK(again.sections == whole.sections);

  ini = iniFileParse(block.data(), block.size(), INI_READ_COMMENTS, nullptr);
  CHECK(ini != nullptr);
  formatted = iniFileFormat(ini, &length);
  CHECK(formatted != nullptr && std::string(formatted, length) == first);
  std::free(formatted);
  CHECK(iniFileRelease(ini) == 1);
}

bool isSpace(char c) { return c != '\0' && std::strchr(kSpaces, c) != nullptr; }

// The writer's rules, as its contract states them, on one text.
bool plain(const std::string &text) {
  return text.find('\n') == std::string::npos &&
         (text.empty() || (!isSpace(text.front()) && !isSpace(text.back())));
}

bool writable(const Sections &sections) {
  for (const auto &[name, pairs] : sections) {
    if (!plain(name) || name.find(']') != std::string::npos) {
      return false;
    }
    for (const auto &[key, value] : pairs) {
      const bool comment = !key.empty() && isComment(key[0]);
      if (!plain(key) || !plain(value) || (!key.empty() && key[0] == '[') ||
          (comment && !value.empty()) || (!comment && key.find('=') != std::string::npos)) {
        return false;
      }
    }
  }
  return true;
}

// What a field holds after the raw bytes of piece are written into it: the
// bytes up to the first NUL, at most INI_TEXT_MAX of them.
std::string fieldText(const std::string &piece) {
  return piece.substr(0, std::min<std::size_t>(piece.find('\0'), INI_TEXT_MAX));
}

void writeField(char (&field)[INI_TEXT_MAX + 1], const std::string &piece) {
  const std::size_t size = std::min<std::size_t>(piece.size(), INI_TEXT_MAX);
  std::memcpy(field, piece.data(), size);
  field[size] = '\0';
}

// A handle whose fields are written directly, untrimmed, with the lines of the
// text: a line that begins with 0x1E names a new section, any other line is a
// property whose name ends at its first 0x1F, the rest being its value (empty
// without a 0x1F); 0x1D stands for a LF inside a text. Properties before any section go into one
// with the empty name. Accepted by iniFileFormat() exactly when the rules say so, and then read
// back the same with INI_READ_COMMENTS.
void checkWrittenBack(const std::string &text) {
  iniFile *ini = iniFileCreate();
  CHECK(ini != nullptr);
  Sections sections;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, feed - start);
    std::replace(line.begin(), line.end(), '\x1d', '\n');
    start = feed + 1;
    if (!line.empty() && line[0] == '\x1e') {
      CHECK(iniSectionInsert(ini, "") == 1);
      writeField(ini->currentSection->name, line.substr(1));
      sections.emplace_back(fieldText(line.substr(1)), Pairs{});
      continue;
    }
    if (sections.empty()) {
      CHECK(iniSectionInsert(ini, "") == 1);
      sections.emplace_back("", Pairs{});
    }
    const std::size_t split = line.find('\x1f');
    const std::string name = line.substr(0, split);
    const std::string value = split == std::string::npos ? "" : line.substr(split + 1);
    CHECK(iniPropertyInsert(ini, "", "") == 1);
    writeField(ini->currentProperty->name, name);
    writeField(ini->currentProperty->value, value);
    sections.back().second.emplace_back(fieldText(name), fieldText(value));
  }

  errno = 0;
  std::size_t length = 0;
  char *formatted = iniFileFormat(ini, &length);
  CHECK(iniFileRelease(ini) == 1);
  CHECK((formatted != nullptr) == writable(sections));
  if (formatted == nullptr) {
    CHECK(errno == EINVAL);
    return;
  }
  const std::vector<char> block(formatted, formatted + length);
  std::free(formatted);
  iniReadReport report{};
  const Outcome back =
      take(iniFileParse(block.data(), block.size(), INI_READ_COMMENTS, &report), report);
  CHECK(back.fault == INI_FAULT_NONE && back.cutTexts == 0);
  CHECK(back.sections == sections);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const int flags = (data[0] & 1) != 0 ? INI_READ_COMMENTS : 0;
  const bool failAllocation = (data[0] & 2) != 0;
  const std::size_t failing = 1 + data[1] % 32;  // 1-based, of the parse's allocations
  const std::uint32_t seed = static_cast<std::uint32_t>(data[0] >> 2) << 8 | data[1];
  const std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);

  const Model expected = model(text, flags);
  const std::size_t lines =
      1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));

  alloc_hook::reset();
  const std::vector<char> block(text.begin(), text.end());
  if (failAllocation) {
    alloc_hook::failAfter(failing - 1);
  }
  iniReadReport report{};
  const Outcome whole = take(iniFileParse(block.data(), block.size(), flags, &report), report);
  alloc_hook::cancelFailure();
  CHECK(alloc_hook::live() == 0);
  CHECK(whole.line <= lines);
  if (failAllocation && failing <= expected.allocations) {
    CHECK(whole == (Outcome{INI_FAULT_NO_MEMORY, 0, 0, 0, {}}));
  } else {
    CHECK(whole == expected.outcome);
  }

  CHECK(readInPieces(text, flags, seed) == expected.outcome);
  CHECK(alloc_hook::live() == 0);

  checkReadBack(text, flags, whole);
  checkWrittenBack(text);
  CHECK(alloc_hook::live() == 0);
  return 0;
}
