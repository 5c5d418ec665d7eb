// The texts a benchmark inserts, made before any timing: one name and one
// value per property, all distinct, held in one block so that making them
// costs no allocation per text.
#ifndef INISTORE_BENCH_TEXTS_H
#define INISTORE_BENCH_TEXTS_H

#include <cstddef>
#include <string>
#include <vector>

enum class TextKind { Short, Padded, Long, Over };

// "short": 10 characters; "padded": the same with 4 blanks on each side;
// "long": exactly 1,000 characters; "over": 1,500 characters, of which 1,000
// are kept.
const char *textKindName(TextKind kind);

struct Texts {
  TextKind kind;
  std::size_t count;
  std::vector<char> storage;
  std::vector<const char *> names;
  std::vector<const char *> values;
};

// The texts for count properties of the given kind; the last set made is kept
// and given again while kind and count stay the same.
const Texts &textsFor(TextKind kind, std::size_t count);

#endif
