// The INI texts that the reading, formatting and look-up benchmarks share,
// made before any timing: each as one text, exactly as iniFileFormat() writes
// it (a header per section, one name=value line per property, a blank line
// between sections), and as the same sections, names and values split
// beforehand into terminated strings.
#ifndef INISTORE_BENCH_CORPUS_H
#define INISTORE_BENCH_CORPUS_H

#include <cstddef>
#include <string>
#include <vector>

// "short": names and values of 10 characters (key0000042=val0000042);
// "long900": the same names with values of 900 characters.
enum class CorpusKind { Short, Long900 };

struct CorpusShape {
  CorpusKind kind;
  std::size_t sections;
  std::size_t perSection;
};

struct Corpus {
  CorpusShape shape;
  std::string id;  // "short/1x1000": kind, then sections x properties per section
  std::string text;
  std::size_t properties;
  std::size_t longestLine;  // in bytes, without its line feed
  std::vector<const char *> sectionNames;
  // Section s holds the properties from sectionFirst[s] up to sectionFirst[s + 1].
  std::vector<std::size_t> sectionFirst;
  std::vector<const char *> names;
  std::vector<const char *> values;
  std::vector<char> storage;
};

// The shapes measured: one section of 16, 1,000 and 100,000 short properties,
// 1,000 sections of 10, and one section of 1,000 with 900-character values.
const std::vector<CorpusShape> &corpusShapes();

// The corpus of a shape, made on first use and kept.
const Corpus &corpusFor(const CorpusShape &shape);

const char *corpusKindName(CorpusKind kind);

#endif
