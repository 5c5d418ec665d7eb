// Fuzzer of the lexer through iniTextScan(): every line it hands over, and
// the fault, line and cut counts of its report, against a model of the
// dialect written here with std::string, line by line, as docs/format.md
// states it. The store's readers lex through the same scan, so this also
// checks what they read (the parse fuzzer checks what they store).
//
// Input: a flags byte, a stop byte, then the text.
//   flags bit 0  INI_READ_COMMENTS
//   flags bit 1  INI_READ_BARE_NAMES
//   flags bit 2  INI_READ_CONTINUATIONS
//   stop         the handler returns 0 on line (stop % (lines + 1)), 0: never
//
// Checked: every record keeps the rules of iniLine against the text (tests/
// scan_outcome.h) and is, part by part, the model's line (every part as an
// offset in the text and a length); the report is the model's; without
// INI_READ_CONTINUATIONS the store the lines describe is what iniFileParse()
// builds; a stop hands over the same lines up to the stop and reports them.
// The text is in a block of exactly its length, so AddressSanitizer reports
// any read past it.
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

// ---- the model ---------------------------------------------------------------

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isComment(char c) { return c == ';' || c == '#'; }

// A line as the model reads it: each part an offset in the text and a length.
struct Part {
  std::size_t at = 0;
  std::size_t length = 0;
  bool operator==(const Part &o) const { return at == o.at && length == o.length; }
};

struct ModelLine {
  int kind = INI_LINE_BLANK;
  std::size_t number = 0;
  Part line;  // without its line end
  std::size_t endLength = 0;
  std::size_t indent = 0;
  Part text, section, name, separator, value, note;
  std::size_t sectionLine = 0;
};

struct ModelRun {
  std::vector<ModelLine> lines;
  int fault = INI_FAULT_NONE;
  std::size_t faultLine = 0;
  std::size_t cutTexts = 0;
  std::size_t firstCutLine = 0;
};

ModelRun model(const std::string &t, int flags) {
  ModelRun run;
  const bool comments = (flags & INI_READ_COMMENTS) != 0;
  const bool bare = (flags & INI_READ_BARE_NAMES) != 0;
  const bool continuations = (flags & INI_READ_CONTINUATIONS) != 0;
  const auto cut = [&](std::size_t length, std::size_t line) {
    if (length > INI_TEXT_MAX && run.cutTexts++ == 0) {
      run.firstCutLine = line;
    }
  };
  std::size_t at = t.compare(0, 3, "\xEF\xBB\xBF") == 0 && t.size() >= 3 ? 3 : 0;
  Part section{at, 0};
  std::size_t sectionLine = 0;
  bool open = false;
  std::size_t openIndent = 0, openLine = 0, joined = 0;
  bool openCut = false;
  Part openName;
  for (std::size_t number = 1; at < t.size(); ++number) {
    const std::size_t feed = t.find('\n', at);
    const std::size_t stop = feed == std::string::npos ? t.size() : feed;
    if (t.find('\0', at) < stop) {
      run.fault = INI_FAULT_NUL;
      run.faultLine = number;
      return run;
    }
    ModelLine l;
    l.number = number;
    l.line = {at, stop - at};
    if (feed != std::string::npos) {
      l.endLength = 1;
      if (stop > at && t[stop - 1] == '\r') {
        l.endLength = 2;
        --l.line.length;
      }
    }
    const std::size_t lineEnd = at + l.line.length;
    std::size_t first = at;
    while (first < lineEnd && isSpace(t[first])) {
      ++first;
    }
    std::size_t last = lineEnd;
    while (last > first && isSpace(t[last - 1])) {
      --last;
    }
    l.indent = first - at;
    l.text = {first, last - first};
    l.name = l.separator = l.value = l.note = {last, 0};
    int fault = INI_FAULT_NONE;
    if (first == last) {
      l.kind = INI_LINE_BLANK;
      open = false;
    } else if (open && l.indent > openIndent && !isComment(t[first]) && t[first] != '[') {
      l.kind = INI_LINE_CONTINUATION;
      l.name = openName;
      l.separator = {openName.at + openName.length, 0};
      l.value = l.text;
      joined += 1 + l.text.length;
      if (!openCut && joined > INI_TEXT_MAX) {
        openCut = true;
        cut(joined, openLine);
      }
    } else if (isComment(t[first])) {
      l.kind = INI_LINE_COMMENT;
      open = false;
      if (comments) {
        cut(l.text.length, number);
      }
    } else if (t[first] == '[') {
      open = false;
      const std::string inside = t.substr(first + 1, last - first - 1);
      const std::size_t close = inside.find(']');
      if (close == std::string::npos) {
        fault = INI_FAULT_UNCLOSED_SECTION;
      } else {
        std::size_t from = first + 1, to = first + 1 + close;
        while (from < to && isSpace(t[from])) {
          ++from;
        }
        while (to > from && isSpace(t[to - 1])) {
          --to;
        }
        std::size_t note = first + 1 + close + 1;
        while (note < last && isSpace(t[note])) {
          ++note;
        }
        if (note < last && !isComment(t[note])) {
          fault = INI_FAULT_TEXT_AFTER_SECTION;
        } else {
          l.kind = INI_LINE_SECTION;
          l.name = {from, to - from};
          l.separator = {to, 0};
          l.note = {note, last - note};
          section = l.name;
          sectionLine = number;
          cut(l.name.length, number);
          if (comments) {
            cut(l.note.length, number);
          }
        }
      }
    } else {
      const std::size_t equals = t.substr(first, last - first).find('=');
      if (equals == std::string::npos) {
        if (bare) {
          l.kind = INI_LINE_BARE_NAME;
          l.name = l.text;
          cut(l.name.length, number);
        } else {
          fault = INI_FAULT_NO_EQUALS;
        }
      } else {
        std::size_t nameEnd = first + equals;
        while (nameEnd > first && isSpace(t[nameEnd - 1])) {
          --nameEnd;
        }
        std::size_t value = first + equals + 1;
        while (value < lineEnd && isSpace(t[value])) {
          ++value;
        }
        l.kind = INI_LINE_PROPERTY;
        l.name = {first, nameEnd - first};
        l.separator = {nameEnd, value - nameEnd};
        l.value = {value, value < last ? last - value : 0};
        cut(l.name.length, number);
        cut(l.value.length, number);
        open = continuations;
        openIndent = l.indent;
        openLine = number;
        openName = l.name;
        joined = l.value.length;
        openCut = joined > INI_TEXT_MAX;
      }
      if (l.kind != INI_LINE_PROPERTY) {
        open = false;
      }
    }
    if (fault != INI_FAULT_NONE) {
      run.fault = fault;
      run.faultLine = number;
      return run;
    }
    l.section = section;
    l.sectionLine = sectionLine;
    run.lines.push_back(l);
    at = feed == std::string::npos ? t.size() : feed + 1;
  }
  return run;
}

Part partOf(const char *base, const char *at, std::size_t length) {
  return {static_cast<std::size_t>(at - base), length};
}

bool same(const iniLine &a, const iniLine &b) {
  return a.kind == b.kind && a.number == b.number && a.start == b.start && a.length == b.length &&
         a.endLength == b.endLength && a.indentLength == b.indentLength && a.text == b.text &&
         a.textLength == b.textLength && a.section == b.section &&
         a.sectionLength == b.sectionLength && a.sectionLine == b.sectionLine && a.name == b.name &&
         a.nameLength == b.nameLength && a.separator == b.separator &&
         a.separatorLength == b.separatorLength && a.value == b.value &&
         a.valueLength == b.valueLength && a.note == b.note && a.noteLength == b.noteLength;
}

bool matches(const char *base, const iniLine &l, const ModelLine &m) {
  return l.kind == m.kind && l.number == m.number && partOf(base, l.start, l.length) == m.line &&
         l.endLength == m.endLength && l.indentLength == m.indent &&
         partOf(base, l.text, l.textLength) == m.text &&
         partOf(base, l.section, l.sectionLength) == m.section && l.sectionLine == m.sectionLine &&
         partOf(base, l.name, l.nameLength) == m.name &&
         partOf(base, l.separator, l.separatorLength) == m.separator &&
         partOf(base, l.value, l.valueLength) == m.value &&
         partOf(base, l.note, l.noteLength) == m.note;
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

  const ModelRun expected = model(text, flags);
  CHECK(run.lines.size() == expected.lines.size());
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    CHECK(matches(text.data(), run.lines[i], expected.lines[i]));
  }
  if (expected.fault != INI_FAULT_NONE) {
    CHECK(run.result == 0 && run.report.fault == expected.fault &&
          run.report.line == expected.faultLine && run.report.cutTexts == 0 &&
          run.report.firstCutLine == 0);
  } else {
    CHECK(run.result == 1 && run.report.fault == INI_FAULT_NONE && run.report.line == 0 &&
          run.report.cutTexts == expected.cutTexts &&
          run.report.firstCutLine == expected.firstCutLine);
  }
  if ((flags & INI_READ_CONTINUATIONS) == 0) {
    CHECK(storeOf(run, flags) == parsed(text, flags));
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
