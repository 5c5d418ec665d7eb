#ifndef INISTORE_BENCH_DIALECT_TEXT_H
#define INISTORE_BENCH_DIALECT_TEXT_H

// The text and the two readings that dialect_bench.cpp times and
// dialect_driver.cpp counts and times in alternation: the same code for all.

#include <cstddef>
#include <string>

struct DialectProfile {
  const char *name;
  int bits;
};

// The profiles measured, each against plain on its text.
extern const DialectProfile kDialectProfiles[8];

// Plain as the command reads plain files.
extern const int kDialectPlain;

// A text that every profile reads without a fault: 2000 sections of 20
// properties, values of words with spaces, every tenth continued over two
// lines as the profile `bits` continues them (on one line for those that do
// not), and a comment line and a blank line after every fourth section.
std::string dialectText(int bits);

// iniTextScan() under `bits`, each value decoded (iniLineDecode()): the bytes
// decoded, or 0 when the scan refused the text.
std::size_t dialectScan(const std::string &text, int bits);

// The look-up of `inistore get FILE Section1999 Name19` under `bits`, its
// value decoded: the bytes decoded, or 0 when it found nothing.
std::size_t dialectGet(const std::string &text, int bits);

#endif
