// What a read gave, as plain values, shared by the reader's tests and the
// parse fuzzer (which has no GoogleTest): the report's fields and, for a
// handle, its sections with their name/value pairs in order.
#ifndef INISTORE_TESTS_READ_OUTCOME_H
#define INISTORE_TESTS_READ_OUTCOME_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "inistore.h"

using Pairs = std::vector<std::pair<std::string, std::string>>;
using Sections = std::vector<std::pair<std::string, Pairs>>;

struct Outcome {
  int fault = INI_FAULT_NONE;
  std::size_t line = 0;
  std::size_t cutTexts = 0;
  std::size_t firstCutLine = 0;
  Sections sections;

  bool operator==(const Outcome &other) const {
    return fault == other.fault && line == other.line && cutTexts == other.cutTexts &&
           firstCutLine == other.firstCutLine && sections == other.sections;
  }
};

#endif
