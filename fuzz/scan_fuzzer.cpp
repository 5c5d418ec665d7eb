// Differential fuzzer of iniTextScan(): the scan and iniFileParse() are two
// readers of one dialect, and must agree on every text.
//
// Input: a flags byte, a stop byte, then the text.
//   flags bit 0  INI_READ_COMMENTS
//   flags bit 1  INI_READ_BARE_NAMES
//   flags bit 2  INI_READ_CONTINUATIONS
//   stop         the handler returns 0 on line (stop % (lines + 1)), 0: never
//
// Checked: every record keeps the rules of iniLine against the text (tests/
// scan_outcome.h); without INI_READ_CONTINUATIONS the store that the lines
// describe, faults, lines and cut counts included, is what iniFileParse()
// builds with the same flags; with it, each line is what the rule makes of it:
// a continuation where the rule says, otherwise the line as the scan without
// the flag gives it, and the cut counts add up; a stop hands over the same
// lines up to the stop and reports them. The text is in a block of exactly its
// length, so AddressSanitizer reports any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "inistore.h"
#include "read_outcome.h"
#include "scan_outcome.h"

namespace {

Outcome parsed(const std::string &text, int flags) {
  iniReadReport report{};
  iniFile *ini = iniFileParse(text.data(), text.size(), flags, &report);
  Outcome outcome{report.fault, report.line, report.cutTexts, report.firstCutLine, {}};
  if (ini == nullptr) {
    return outcome;
  }
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    Pairs pairs;
    for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
      pairs.emplace_back(p->name, p->value);
    }
    outcome.sections.emplace_back(s->name, std::move(pairs));
  }
  iniFileRelease(ini);
  return outcome;
}

bool same(const iniLine &a, const iniLine &b) {
  return a.kind == b.kind && part(a.text, a.textLength) == part(b.text, b.textLength) &&
         part(a.name, a.nameLength) == part(b.name, b.nameLength) &&
         part(a.separator, a.separatorLength) == part(b.separator, b.separatorLength) &&
         part(a.value, a.valueLength) == part(b.value, b.valueLength) &&
         part(a.note, a.noteLength) == part(b.note, b.noteLength) &&
         a.indentLength == b.indentLength && a.length == b.length && a.endLength == b.endLength;
}

// The continuation rule, applied line by line; each other line is scanned
// alone, after a LF so that no byte order mark is taken from it.
void checkContinuations(const std::string &text, int flags, const ScanRun &run) {
  const std::size_t skip = text.compare(0, 3, "\xEF\xBB\xBF") == 0 && text.size() >= 3 ? 3 : 0;
  bool open = false;
  std::size_t openIndent = 0;
  std::size_t openLine = 0;
  std::size_t joined = 0;
  std::string openName;
  std::size_t cutTexts = 0;
  std::size_t firstCutLine = 0;
  const auto cut = [&](std::size_t count, std::size_t line) {
    if (count > 0 && cutTexts == 0) {
      firstCutLine = line;
    }
    cutTexts += count;
  };
  std::size_t number = 0;
  for (std::size_t at = skip; at < text.size(); ++number) {
    std::size_t feed = text.find('\n', at);
    const std::string line = text.substr(at, feed == std::string::npos ? feed : feed - at + 1);
    at = feed == std::string::npos ? text.size() : feed + 1;
    const std::string after = "\n" + line;
    const ScanRun alone = scanText(after, flags & ~INI_READ_CONTINUATIONS);
    CHECK(alone.lines.size() >= 1);
    if (alone.lines.size() == 1) {  // a fault of the line, or a NUL
      CHECK(alone.result == 0);
    }
    const std::size_t indent = line.find_first_not_of(" \t\n\v\f\r");
    const bool blank = indent == std::string::npos;
    const char first = blank ? '\0' : line[indent];
    if (!blank && open && indent > openIndent && first != ';' && first != '#' && first != '[') {
      if (line.find('\0') != std::string::npos) {
        CHECK(run.result == 0 && run.report.fault == INI_FAULT_NUL &&
              run.report.line == number + 1 && run.lines.size() == number);
        return;
      }
      CHECK(number < run.lines.size());
      const iniLine &l = run.lines[number];
      CHECK(l.kind == INI_LINE_CONTINUATION);
      CHECK(part(l.name, l.nameLength) == openName);
      const std::string own =
          line.substr(indent, line.find_last_not_of(" \t\n\v\f\r") - indent + 1);
      CHECK(part(l.value, l.valueLength) == own);
      const std::size_t before = joined;
      joined += 1 + own.size();
      if (before <= INI_TEXT_MAX && joined > INI_TEXT_MAX) {
        cut(1, openLine);
      }
      continue;
    }
    if (alone.result == 0 && alone.lines.size() == 1) {
      CHECK(run.result == 0 && run.report.fault == alone.report.fault &&
            run.report.line == number + 1 && run.lines.size() == number);
      return;
    }
    CHECK(number < run.lines.size());
    const iniLine &l = run.lines[number];
    CHECK(same(l, alone.lines[1]));
    cut(alone.report.cutTexts, number + 1);
    open = l.kind == INI_LINE_PROPERTY;
    if (open) {
      openIndent = l.indentLength;
      openLine = number + 1;
      openName = part(l.name, l.nameLength);
      joined = l.valueLength;
    }
  }
  CHECK(run.result == 1 && run.lines.size() == number);
  CHECK(run.report.cutTexts == cutTexts && run.report.firstCutLine == firstCutLine);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const int flags = data[0] & 7;
  const std::uint8_t stop = data[1];
  // A block of exactly the text's length.
  std::vector<char> block(data + 2, data + size);
  const std::string text(block.begin(), block.end());
  iniReadReport report{};
  const int checked = iniTextScan(block.data(), block.size(), flags, nullptr, nullptr, &report);
  const ScanRun run = scanText(text, flags);
  if (!run.broken.empty()) {
    fail(run.broken.c_str());
  }
  CHECK(checked == run.result && report.fault == run.report.fault &&
        report.line == run.report.line && report.cutTexts == run.report.cutTexts &&
        report.firstCutLine == run.report.firstCutLine);
  if ((flags & INI_READ_CONTINUATIONS) == 0) {
    CHECK(storeOf(run, flags) == parsed(text, flags));
  } else {
    checkContinuations(text, flags, run);
  }
  const std::size_t stopAt = stop % (run.lines.size() + 1);
  if (stopAt > 0) {
    const ScanRun stopped = scanText(text, flags, stopAt);
    CHECK(stopped.result == 0 && stopped.report.fault == INI_FAULT_NONE &&
          stopped.report.line == stopAt && stopped.lines.size() == stopAt);
    for (std::size_t i = 0; i < stopAt; ++i) {
      CHECK(same(stopped.lines[i], run.lines[i]));
    }
  }
  return 0;
}
