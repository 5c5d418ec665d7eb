// What iniTextScan() gave, shared by its tests and its fuzzer (which has no
// GoogleTest): the lines it handed over, checked against the text they point
// into, and the handle a store would build from them.
#ifndef INISTORE_TESTS_SCAN_OUTCOME_H
#define INISTORE_TESTS_SCAN_OUTCOME_H

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "inistore.h"
#include "read_outcome.h"

// The records point into the scanned text, so that text must outlive the run; do not pass
// scanText() a temporary and use the lines later.
struct ScanRun {
  int result = 0;
  iniReadReport report{};
  std::vector<iniLine> lines;
  std::string broken;  // the first record that breaks the rules of iniLine; empty for none
};

namespace scan_outcome {

struct Context {
  const char *text;
  std::size_t length;
  ScanRun *run;
  std::size_t stopAt;  // the line whose call returns 0; 0 for none
  const char *next;    // where the next line must start
};

// Written out so that no locale has a say, and so that a byte above 0x7f, negative where char is
// signed, is simply no white space.
inline bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Whether [part, part + length) lies within [from, to].
inline bool within(const char *part, std::size_t length, const char *from, const char *to) {
  // The length is compared with the room left, which cannot overflow as part + length could. An
  // empty part may stand right at the end, but a null one fails even with length 0.
  return part != nullptr && part >= from && part <= to &&
         length <= static_cast<std::size_t>(to - part);
}

// The order of the checks matters: the line is shown to lie within the text before its bytes are
// read, and its trimmed text to lie within the line before its parts are held against it.
inline std::string breaks(const Context &c, const iniLine &l) {
  const char *end = c.text + c.length;
  if (l.start != c.next) {
    return "line does not start where the last one ended";
  }
  // The line itself is not in the list yet, so the first one must carry number 1.
  if (l.number != c.run->lines.size() + 1) {
    return "line number";
  }
  if (!within(l.start, l.length + l.endLength, c.next, end)) {
    return "line beyond the text";
  }
  const char *lineEnd = l.start + l.length;
  const char *lineEndBytes[] = {"", "\n", "\r\n"};
  // The length is tested first, as it is the index into the table.
  if (l.endLength > 2 || std::memcmp(lineEnd, lineEndBytes[l.endLength], l.endLength) != 0) {
    return "line end";
  }
  if ((l.endLength == 0) != (lineEnd == end)) {
    return "a line without line end before the text's end";
  }
  // A line feed cannot be part of a line, and "ab\r\n" must be 2 bytes with an end of 2, not 3
  // with an end of 1.
  if (std::memchr(l.start, '\n', l.length) != nullptr ||
      (l.endLength == 1 && l.length > 0 && lineEnd[-1] == '\r')) {
    return "line bytes";
  }
  if (l.text != l.start + l.indentLength || !within(l.text, l.textLength, l.start, lineEnd)) {
    return "text and indent";
  }
  for (std::size_t i = 0; i < l.indentLength; ++i) {
    if (!isSpace(l.start[i])) {
      return "indent holds other than white space";
    }
  }
  if (l.textLength > 0 && (isSpace(l.text[0]) || isSpace(l.text[l.textLength - 1]))) {
    return "text not trimmed";
  }
  for (const char *p = l.text + l.textLength; p < lineEnd; ++p) {
    if (!isSpace(*p)) {
      return "bytes after the text";
    }
  }
  if ((l.kind == INI_LINE_BLANK) != (l.textLength == 0)) {
    return "blank";
  }
  const char *from = l.text;
  const char *to = l.text + l.textLength;
  if (l.kind != INI_LINE_CONTINUATION && !within(l.name, l.nameLength, from, to)) {
    return "name outside the line";
  }
  // Bounded by the line and not by the trimmed text: in "k= " the separator may take in the space
  // at the end.
  if (l.kind != INI_LINE_CONTINUATION && !within(l.separator, l.separatorLength, from, lineEnd)) {
    return "separator outside the line";
  }
  if (!within(l.value, l.valueLength, from, lineEnd) || !within(l.note, l.noteLength, from, to)) {
    return "value or note outside the line";
  }
  // The separator includes the white space around the sign: "k = v" splits into "k", " = " and "v"
  // with no byte left over.
  if (l.kind == INI_LINE_PROPERTY &&
      (l.separator != l.name + l.nameLength || l.value != l.separator + l.separatorLength ||
       std::memchr(l.separator, '=', l.separatorLength) == nullptr)) {
    return "name, separator and value do not abut";
  }
  if (l.kind == INI_LINE_SECTION &&
      (l.section != l.name || l.sectionLength != l.nameLength || l.sectionLine != l.number)) {
    return "header's section";
  }
  if (l.kind == INI_LINE_CONTINUATION && (l.value != l.text || l.valueLength != l.textLength)) {
    return "continuation's part";
  }
  return "";
}

inline int collect(const iniLine *line, void *context) {
  auto *c = static_cast<Context *>(context);
  if (c->run->broken.empty()) {
    // Runs before the push and before next moves on, since breaks() relies on both. Only the first
    // broken rule is kept.
    c->run->broken = breaks(*c, *line);
  }
  c->run->lines.push_back(*line);
  c->next = line->start + line->length + line->endLength;
  // Numbers start at 1, so a stopAt of 0 matches no line.
  return line->number == c->stopAt ? 0 : 1;
}

}  // namespace scan_outcome

// Scans text with flags, the handler returning 0 on line stopAt (0: never).
inline ScanRun scanText(const std::string &text, int flags, std::size_t stopAt = 0) {
  ScanRun run;
  run.report = {9, 9, 9, 9};
  // The mark belongs to no line, so the first line must start 3 bytes in.
  const bool mark = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
  scan_outcome::Context context{text.data(), text.size(), &run, stopAt,
                                text.data() + (mark ? 3 : 0)};
  run.result =
      iniTextScan(text.data(), text.size(), flags, scan_outcome::collect, &context, &run.report);
  // Asked only of a complete scan; one that was stopped or met a fault may end early.
  if (run.result == 1 && run.broken.empty() && context.next != text.data() + text.size()) {
    run.broken = "the lines do not reach the text's end";
  }
  return run;
}

inline std::string part(const char *start, std::size_t length) { return {start, length}; }

// The handle a store would build from the lines (comments kept with
// INI_READ_COMMENTS, continuations joined by LF), with the report, in the form
// the reader's tests observe a handle.
inline Outcome storeOf(const ScanRun &run, int flags) {
  Outcome outcome{
      run.report.fault, run.report.line, run.report.cutTexts, run.report.firstCutLine, {}};
  if (run.result == 0) {
    return outcome;
  }
  // Trims only what it has cut: if characters 999 and 1000 of a longer text are spaces, 998 are
  // stored.
  const auto store = [](std::string text) {
    if (text.size() > INI_TEXT_MAX) {
      text.resize(INI_TEXT_MAX);
      while (!text.empty() && scan_outcome::isSpace(text.back())) {
        text.pop_back();
      }
    }
    return text;
  };
  const bool comments = (flags & INI_READ_COMMENTS) != 0;
  // Points into the last element of the sections, which move when the vector grows, so it is set
  // anew after each section added.
  std::vector<std::pair<std::string, std::string>> *pairs = nullptr;
  const auto add = [&](const std::string &name, const std::string &value) {
    // The unnamed section is made on first need, so a dropped comment creates none.
    if (pairs == nullptr) {
      outcome.sections.emplace_back("", Pairs{});
      pairs = &outcome.sections.back().second;
    }
    pairs->emplace_back(name, value);
  };
  // The uncut value of the latest property. Continuations extend this and not the stored text, so
  // the limit applies to the whole: after a first part of 1200 characters, a further line changes
  // nothing.
  std::string joined;
  for (const iniLine &l : run.lines) {
    if (l.kind == INI_LINE_CONTINUATION) {
      joined += '\n';
      joined += part(l.value, l.valueLength);
      // Needs the last pair to be the property that is continued, so a continuation must not come
      // first.
      pairs->back().second = store(joined);
      continue;
    }
    if (l.kind == INI_LINE_SECTION) {
      outcome.sections.emplace_back(store(part(l.section, l.sectionLength)), Pairs{});
      pairs = &outcome.sections.back().second;
      // The note becomes the section's first property: "[a] ; note" gives "; note" with an empty
      // value.
      if (comments && l.noteLength > 0) {
        add(store(part(l.note, l.noteLength)), "");
      }
    } else if (l.kind == INI_LINE_COMMENT && comments) {
      add(store(part(l.text, l.textLength)), "");
    } else if (l.kind == INI_LINE_PROPERTY || l.kind == INI_LINE_BARE_NAME) {
      joined = part(l.value, l.valueLength);
      add(store(part(l.name, l.nameLength)), store(joined));
    }
  }
  return outcome;
}

#endif
