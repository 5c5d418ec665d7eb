/*
 * Builds the benchmark texts on demand, one per shape, and keeps them until the process ends.
 * corpusFor() looks the shape up in a static map and calls makeCorpus() on a miss. makeCorpus()
 * writes names and values one after another into a single buffer and appends the same characters
 * to the INI text, so the stored pointers and the text hold equal strings in equal order.
 */
#include "corpus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

const char *corpusKindName(CorpusKind kind) {
  return kind == CorpusKind::Short ? "short" : "long900";
}

const std::vector<CorpusShape> &corpusShapes() {
  static const std::vector<CorpusShape> shapes = {
      {CorpusKind::Short, 1, 16},    {CorpusKind::Short, 1, 1000},   {CorpusKind::Short, 1, 100000},
      {CorpusKind::Short, 1000, 10}, {CorpusKind::Long900, 1, 1000},
  };
  return shapes;
}

static std::unique_ptr<Corpus> makeCorpus(const CorpusShape &shape) {
  auto corpus = std::make_unique<Corpus>();
  corpus->shape = shape;
  corpus->id = std::string(corpusKindName(shape.kind)) + "/" + std::to_string(shape.sections) +
               "x" + std::to_string(shape.perSection);
  corpus->properties = shape.sections * shape.perSection;
  const std::size_t valueLength = shape.kind == CorpusKind::Short ? 10 : 900;
  const std::size_t nameRoom = 24;
  // Sized once, ahead of the first pointer into it: a later resize could move the buffer and leave
  // sectionNames, names and values dangling.
  corpus->storage.resize(shape.sections * nameRoom +
                         corpus->properties * (nameRoom + valueLength + 1));
  char *next = corpus->storage.data();
  std::size_t property = 0;
  std::string &text = corpus->text;
  text.reserve(shape.sections * 20 + corpus->properties * (valueLength + 12));
  corpus->longestLine = 0;
  for (std::size_t s = 0; s < shape.sections; ++s) {
    if (shape.sections == 1) {
      std::strcpy(next, "section");
    } else {
      std::snprintf(next, nameRoom, "section%07zu", s % 10000000);
    }
    corpus->sectionNames.push_back(next);
    corpus->sectionFirst.push_back(property);
    if (s > 0) {
      text += '\n';
    }
    text += '[';
    text += next;
    text += "]\n";
    next += std::strlen(next) + 1;
    for (std::size_t p = 0; p < shape.perSection; ++p, ++property) {
      std::snprintf(next, nameRoom, "key%07zu", property % 10000000);
      corpus->names.push_back(next);
      text += next;
      text += '=';
      next += std::strlen(next) + 1;
      std::snprintf(next, nameRoom, "val%07zu", property % 10000000);
      // Overwrites the terminator after the ten characters of val0000042 and pads to the full
      // length; with a valueLength of 10 it does nothing.
      for (std::size_t i = 10; i < valueLength; ++i) {
        next[i] = static_cast<char>('a' + i % 26);
      }
      next[valueLength] = '\0';
      corpus->values.push_back(next);
      text += next;
      text += '\n';
      next += valueLength + 1;
      // Ten characters of name and one '=' make 11, so 21 for short and 911 for long900, above the
      // 16 of the longest header.
      corpus->longestLine = std::max(corpus->longestLine, 11 + valueLength);
    }
  }
  // The end bound of the last section, which makes sections + 1 entries.
  corpus->sectionFirst.push_back(property);
  return corpus;
}

const Corpus &corpusFor(const CorpusShape &shape) {
  static std::map<std::tuple<int, std::size_t, std::size_t>, std::unique_ptr<Corpus>> made;
  std::unique_ptr<Corpus> &slot =
      made[{static_cast<int>(shape.kind), shape.sections, shape.perSection}];
  if (!slot) {
    slot = makeCorpus(shape);
  }
  return *slot;
}
