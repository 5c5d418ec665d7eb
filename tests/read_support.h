// What a read gave, as a value that can be compared and printed: the report
// and the sections with their properties. Shared by the tests of the reader.
#ifndef INISTORE_TESTS_READ_SUPPORT_H
#define INISTORE_TESTS_READ_SUPPORT_H

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "iniReader.h"
#include "read_outcome.h"
#include "test_support.h"

// Printable bytes: control characters and bytes above 0x7e as \xNN.
inline std::string visible(const std::string &text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += c;
    } else {
      const char *digits = "0123456789abcdef";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

inline void PrintTo(const Outcome &o, std::ostream *os) {
  *os << "fault " << o.fault << " line " << o.line << " cut " << o.cutTexts << " first cut "
      << o.firstCutLine;
  for (const auto &[name, pairs] : o.sections) {
    *os << " [" << visible(name) << "]";
    for (const auto &[key, value] : pairs) {
      *os << " " << visible(key) << "=" << visible(value);
    }
  }
}

// The outcome of a read that returned ini (NULL or a handle) with report,
// checking on the way the invariants every handle from a read must keep: the
// lists of each section walked both ways, the current section the last one and
// the current property the last of it.
inline Outcome observe(const iniFile *ini, const iniReadReport &report) {
  Outcome outcome{report.fault, report.line, report.cutTexts, report.firstCutLine, {}};
  EXPECT_EQ(ini == nullptr, report.fault != INI_FAULT_NONE);
  if (ini == nullptr) {
    return outcome;
  }
  EXPECT_EQ(report.line, 0u);
  const iniSection *previous = nullptr;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    EXPECT_EQ(s->prev, previous);
    Pairs pairs;
    for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
      pairs.emplace_back(p->name, p->value);
    }
    expectSection(s, pairs);
    outcome.sections.emplace_back(s->name, std::move(pairs));
    previous = s;
  }
  EXPECT_EQ(ini->lastSection, previous);
  EXPECT_EQ(ini->sectionCount, static_cast<int32_t>(outcome.sections.size()));
  EXPECT_EQ(ini->currentSection, ini->lastSection);
  EXPECT_EQ(ini->currentProperty,
            ini->lastSection != nullptr ? ini->lastSection->lastProperty : nullptr);
  return outcome;
}

// The number of records in an outcome: the blocks a successful read allocates
// beside the handle.
inline std::size_t records(const Outcome &outcome) {
  std::size_t count = outcome.sections.size();
  for (const auto &section : outcome.sections) {
    count += section.second.size();
  }
  return count;
}

// Reads the handle a read returned and releases it.
inline Outcome takeOutcome(iniFile *ini, const iniReadReport &report) {
  Outcome outcome = observe(ini, report);
  if (ini != nullptr) {
    EXPECT_EQ(iniFileRelease(ini), 1);
  }
  return outcome;
}

// The text fed to the line processor in pieces that end at the given offsets
// (ascending), then the rest.
inline Outcome readInPieces(const std::string &text, int flags,
                            const std::vector<std::size_t> &cuts) {
  iniFile *ini = iniFileCreate();
  EXPECT_NE(ini, nullptr);
  iniReader reader;
  iniReaderBegin(&reader, ini, flags);
  std::size_t from = 0;
  bool going = true;
  // Each piece in a block of its own, so that a read past it is caught.
  auto feed = [&](std::size_t to) {
    const std::vector<char> piece(text.begin() + from, text.begin() + to);
    going = iniReaderFeed(&reader, piece.data(), piece.size()) != 0;
    from = to;
  };
  for (const std::size_t cut : cuts) {
    if (going) {
      feed(cut);
    }
  }
  if (going) {
    feed(text.size());
  }
  if (going) {
    iniReaderEnd(&reader);
  }
  iniReadReport report{};
  iniFile *result = iniReaderResult(&reader, &report);
  return takeOutcome(result, report);
}

#endif
