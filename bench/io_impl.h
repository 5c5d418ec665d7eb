// The implementations under measurement in the reading, formatting and
// look-up benchmarks (bench/io_bench.cpp). Each timed step calls its library
// directly; everything it needs is made beforehand by an untimed step.
#ifndef INISTORE_BENCH_IO_IMPL_H
#define INISTORE_BENCH_IO_IMPL_H

#include <cstddef>

#include "corpus.h"

struct ParseImpl {
  const char *name;
  // Untimed: what the parse reads besides the corpus (a stream, a file), or
  // NULL when it needs nothing more.
  void *(*prepare)(const Corpus &corpus);
  // Timed: a new store holding the corpus, or NULL when the library refused it.
  void *(*parse)(void *input, const Corpus &corpus);
  void (*unprepare)(void *input);
  // Whether the store holds every property of the corpus, the last value whole.
  bool (*check)(void *store, const Corpus &corpus);
  void (*close)(void *store);
};

struct FormatImpl {
  const char *name;
  // Untimed: the store holding the corpus, NULL on failure.
  void *(*load)(const Corpus &corpus);
  // Timed: the store's text in memory, its length in *length; NULL on failure.
  void *(*format)(void *store, std::size_t *length);
  // The text's bytes, for the checks.
  const char *(*bytes)(void *text);
  void (*releaseText)(void *text);
  void (*close)(void *store);
};

struct FindImpl {
  const char *name;
  void *(*load)(const Corpus &corpus);
  // Untimed: the library's form of the name looked up in the section.
  void *(*prepareQuery)(void *store, const char *section, const char *name);
  // Timed: 0 when absent, else 1 + the length of the value found.
  std::size_t (*find)(void *store, void *query);
  void (*releaseQuery)(void *query);
  void (*close)(void *store);
};

// inistore: iniFileParse(), iniFileRead() from /dev/shm, and the floor of
// both, the corpus inserted with iniSectionInsert()/iniPropertyInsert();
// iniFileFormat() and its floor; iniPropertyFind().
const ParseImpl &inistoreParse();
const ParseImpl &inistoreReadParse();
const ParseImpl &floorParse();
const FormatImpl &inistoreFormat();
const FormatImpl &floorFormat();
const FindImpl &inistoreFind();
// iniIndexFind() on an index made beforehand, iniFileLookup(), and the C++
// get() of inistore.hpp (an index from 64 properties on); bench/lookup_bench.cpp.
const FindImpl &inistoreIndexFind();
const FindImpl &inistoreLookupFind();
const FindImpl &inistoreCxxFind();
// Registers the readlookup/, indexcreate/ and collide/ cases.
void registerLookupCases();
// The handle holding the corpus, built with the insert routines.
struct iniFile *inistoreBuild(const Corpus &corpus);
// Whether the handle holds exactly the corpus's sections and properties.
bool inistoreHolds(const struct iniFile *ini, const Corpus &corpus);

// A file in /dev/shm holding the corpus text, for the readers of files; its
// path is the returned text, removed by removeShmFile().
char *writeShmFile(const Corpus &corpus);
void removeShmFile(void *path);

#ifdef INISTORE_BENCH_GKEYFILE
const ParseImpl &gkeyfileParse();
const FormatImpl &gkeyfileFormat();
const FindImpl &gkeyfileFind();
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
const ParseImpl &simpleiniParse();
const FormatImpl &simpleiniFormat();
const FindImpl &simpleiniFind();
#endif
#ifdef INISTORE_BENCH_INIPARSER
const ParseImpl &iniparserParse();
const FormatImpl &iniparserFormat();
const FindImpl &iniparserFind();
#endif
#ifdef INISTORE_BENCH_PTREE
const ParseImpl &ptreeParse();
const FormatImpl &ptreeFormat();
const FindImpl &ptreeFind();
#endif
#ifdef INISTORE_BENCH_INIH
const ParseImpl &inihParse();
#endif

#endif
