// Look-ups for programs: the find/ cases of iniIndexFind(), iniFileLookup()
// and the C++ get() (bench/io_bench.cpp runs them beside the peers), and
//
// readlookup/IMPL/N: one section of N short properties; each timed run reads
// the text into a new store (inistore-index also makes its index) and looks up
// every name once, in the text's order; the store is released outside the
// clock. inistore-find takes the first property with iniSectionFind() and
// iniPropertyFind(), as a program did before iniFileLookup().
//
// indexcreate/inistore/CORPUS: iniIndexCreate() over a handle holding the
// corpus, made beforehand; beside parse/inistore/CORPUS.
//
// collide/KEY/N: N names of one section made to fall on one slot of an index
// keyed with zeros, as a file's author could make them for any hash whose key
// is known. "fixed" is that index (built with the library's own code), and the
// look-up of the last name walks past all the others; "seeded" is
// iniIndexCreate() on the same handle, whose key the author cannot know.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "iniIndex.h"
#include "inistore.h"
#include "inistore.hpp"
#include "io_impl.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start, Clock::time_point stop) {
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

struct Query {
  const char *section;
  const char *name;
};

void *queryNames(void *, const char *section, const char *name) { return new Query{section, name}; }
void releaseQuery(void *query) { delete static_cast<Query *>(query); }

std::size_t answer(const iniProperty *property) {
  return property == nullptr ? 0 : 1 + std::strlen(property->value);
}

struct Indexed {
  iniFile *ini;
  iniIndex *index;
};

void *loadIndexed(const Corpus &corpus) {
  iniFile *ini = inistoreBuild(corpus);
  iniIndex *index = ini != nullptr ? iniIndexCreate(ini) : nullptr;
  if (index == nullptr) {
    iniFileRelease(ini);
    return nullptr;
  }
  return new Indexed{ini, index};
}

void closeIndexed(void *store) {
  auto *indexed = static_cast<Indexed *>(store);
  iniIndexRelease(indexed->index);
  iniFileRelease(indexed->ini);
  delete indexed;
}

std::size_t findIndexed(void *store, void *query) {
  const auto *q = static_cast<Query *>(query);
  return answer(iniIndexFind(static_cast<Indexed *>(store)->index, q->section, q->name));
}

void *loadHandle(const Corpus &corpus) { return inistoreBuild(corpus); }
void closeHandle(void *store) { iniFileRelease(static_cast<iniFile *>(store)); }

std::size_t findLookup(void *store, void *query) {
  const auto *q = static_cast<Query *>(query);
  return answer(iniFileLookup(static_cast<iniFile *>(store), q->section, q->name));
}

void *loadCxx(const Corpus &corpus) {
  inistore::Read read = inistore::File::parse(corpus.text);
  return read ? new inistore::File(std::move(read.file)) : nullptr;
}
void closeCxx(void *store) { delete static_cast<inistore::File *>(store); }

std::size_t findCxx(void *store, void *query) {
  const auto *q = static_cast<Query *>(query);
  const std::optional<std::string_view> value =
      static_cast<const inistore::File *>(store)->get(q->section, q->name);
  return value ? 1 + value->size() : 0;
}

// readlookup/: the text read and every name looked up once, in one timed run.
void *readIndexed(const Corpus &corpus, std::size_t &found) {
  iniFile *ini = iniFileParse(corpus.text.data(), corpus.text.size(), 0, nullptr);
  iniIndex *index = iniIndexCreate(ini);
  for (std::size_t i = 0; i < corpus.properties; ++i) {
    found += answer(iniIndexFind(index, corpus.sectionNames[0], corpus.names[i])) != 0 ? 1 : 0;
  }
  iniIndexRelease(index);
  return ini;
}

void *readLookup(const Corpus &corpus, std::size_t &found) {
  iniFile *ini = iniFileParse(corpus.text.data(), corpus.text.size(), 0, nullptr);
  for (std::size_t i = 0; i < corpus.properties; ++i) {
    found += iniFileLookup(ini, corpus.sectionNames[0], corpus.names[i]) != nullptr ? 1 : 0;
  }
  return ini;
}

void *readFind(const Corpus &corpus, std::size_t &found) {
  iniFile *ini = iniFileParse(corpus.text.data(), corpus.text.size(), 0, nullptr);
  for (std::size_t i = 0; i < corpus.properties; ++i) {
    found += iniSectionFind(ini, corpus.sectionNames[0]) == 1 &&
                     iniPropertyFind(ini, corpus.names[i]) == 1
                 ? 1
                 : 0;
  }
  return ini;
}

void *readCxx(const Corpus &corpus, std::size_t &found) {
  inistore::Read read = inistore::File::parse(corpus.text);
  for (std::size_t i = 0; i < corpus.properties; ++i) {
    found += read.file.get(corpus.sectionNames[0], corpus.names[i]) ? 1 : 0;
  }
  return new inistore::File(std::move(read.file));
}

void readOursCase(benchmark::State &state, void *(*read)(const Corpus &, std::size_t &),
                  void (*close)(void *), std::size_t size) {
  const Corpus &corpus = corpusFor({CorpusKind::Short, 1, size});
  double total = 0;
  for (auto _ : state) {
    std::size_t found = 0;
    const Clock::time_point start = Clock::now();
    void *store = read(corpus, found);
    const Clock::time_point stop = Clock::now();
    close(store);
    if (found != corpus.properties) {
      state.SkipWithError("a name was not found");
      break;
    }
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  state.counters["ns_per_property"] =
      total / (static_cast<double>(state.iterations()) * static_cast<double>(size));
}

void closeCxxFile(void *store) { delete static_cast<inistore::File *>(store); }

// A peer reads with its parse and looks up with its find; the queries, which
// need no store, are made beforehand.
void readPeerCase(benchmark::State &state, const ParseImpl *parse, const FindImpl *find,
                  std::size_t size) {
  const Corpus &corpus = corpusFor({CorpusKind::Short, 1, size});
  std::vector<void *> queries;
  for (std::size_t i = 0; i < corpus.properties; ++i) {
    queries.push_back(find->prepareQuery(nullptr, corpus.sectionNames[0], corpus.names[i]));
  }
  void *input = parse->prepare(corpus);
  double total = 0;
  for (auto _ : state) {
    std::size_t found = 0;
    const Clock::time_point start = Clock::now();
    void *store = parse->parse(input, corpus);
    for (void *query : queries) {
      found += find->find(store, query) != 0 ? 1 : 0;
    }
    const Clock::time_point stop = Clock::now();
    parse->close(store);
    if (found != corpus.properties) {
      state.SkipWithError("a name was not found");
      break;
    }
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  parse->unprepare(input);
  for (void *query : queries) {
    find->releaseQuery(query);
  }
  state.counters["ns_per_property"] =
      total / (static_cast<double>(state.iterations()) * static_cast<double>(size));
}

void indexCreateCase(benchmark::State &state, CorpusShape shape) {
  const Corpus &corpus = corpusFor(shape);
  iniFile *ini = inistoreBuild(corpus);
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    iniIndex *index = iniIndexCreate(ini);
    const Clock::time_point stop = Clock::now();
    if (index == nullptr) {
      state.SkipWithError("iniIndexCreate() refused the handle");
      break;
    }
    iniIndexRelease(index);
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  iniFileRelease(ini);
  state.counters["ns_per_property"] =
      total / (static_cast<double>(state.iterations()) * static_cast<double>(corpus.properties));
}

// The hash of a name in section "s" under the zero key.
std::uint64_t zeroKeyHash(const char *name) {
  using namespace inistore::detail;
  // Fields of a record's size, as the library reads them.
  static const char sectionName[INI_TEXT_MAX + 1] = "s";
  char field[INI_TEXT_MAX + 1] = {};
  std::strncpy(field, name, INI_TEXT_MAX);
  iniNameKey section;
  iniNameKey key;
  iniStoredKeyOf(section, sectionName);
  iniStoredKeyOf(key, field);
  iniSip s = iniSipStart(0, 0);
  iniSipKey(s, section);
  iniSipKey(s, key);
  return iniSipEnd(s);
}

// Names that all fall on slot 0 of an index of count names under the zero
// key, found by trying "c0", "c1", ... in turn.
std::vector<std::string> collidingNames(std::size_t count) {
  using inistore::detail::iniIndexSlotsFor;
  const std::uint64_t mask = iniIndexSlotsFor(count) - 1;
  std::vector<std::string> names;
  for (std::uint64_t i = 0; names.size() < count; ++i) {
    std::string name = "c" + std::to_string(i);
    if ((zeroKeyHash(name.c_str()) & mask) == 0) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

iniIndex *zeroKeyIndex(const iniFile *ini, std::size_t count) {
  using namespace inistore::detail;
  const std::size_t slots = iniIndexSlotsFor(count);
  auto *index = static_cast<iniIndex *>(std::malloc(
      sizeof(iniIndex) + slots * sizeof(std::uint64_t) + count * sizeof(iniIndexEntry)));
  index->k0 = 0;
  index->k1 = 0;
  iniIndexLayOut(index, slots);
  iniIndexEnterAll(index, ini, count);
  return index;
}

void collideCase(benchmark::State &state, bool seeded, std::size_t count) {
  static std::vector<std::string> names;
  if (names.size() != count) {
    names = collidingNames(count);
  }
  iniFile *ini = iniFileCreate();
  iniSectionInsert(ini, "s");
  for (const std::string &name : names) {
    iniPropertyInsert(ini, name.c_str(), "v");
  }
  iniIndex *index = seeded ? iniIndexCreate(ini) : zeroKeyIndex(ini, count);
  const char *last = names.back().c_str();
  if (iniIndexFind(index, "s", last) != ini->firstSection->lastProperty) {
    state.SkipWithError("the look-up gives a wrong answer");
  } else {
    for (auto _ : state) {
      benchmark::DoNotOptimize(iniIndexFind(index, "s", last));
    }
  }
  iniIndexRelease(index);
  iniFileRelease(ini);
}

}  // namespace

const FindImpl &inistoreIndexFind() {
  static const FindImpl impl{"inistore-index", loadIndexed,  queryNames,
                             findIndexed,      releaseQuery, closeIndexed};
  return impl;
}

const FindImpl &inistoreLookupFind() {
  static const FindImpl impl{"inistore-lookup", loadHandle,   queryNames,
                             findLookup,        releaseQuery, closeHandle};
  return impl;
}

const FindImpl &inistoreCxxFind() {
  static const FindImpl impl{"inistore-cxx", loadCxx, queryNames, findCxx, releaseQuery, closeCxx};
  return impl;
}

void registerLookupCases() {
  struct Ours {
    const char *name;
    void *(*read)(const Corpus &, std::size_t &);
    void (*close)(void *);
  };
  const Ours ours[] = {{"inistore-index", readIndexed, closeHandle},
                       {"inistore-lookup", readLookup, closeHandle},
                       {"inistore-find", readFind, closeHandle},
                       {"inistore-cxx", readCxx, closeCxxFile}};
  struct Peer {
    const ParseImpl *parse;
    const FindImpl *find;
  };
  const std::vector<Peer> peers = {
#ifdef INISTORE_BENCH_GKEYFILE
      {&gkeyfileParse(), &gkeyfileFind()},
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
      {&simpleiniParse(), &simpleiniFind()},
#endif
#ifdef INISTORE_BENCH_INIPARSER
      {&iniparserParse(), &iniparserFind()},
#endif
#ifdef INISTORE_BENCH_PTREE
      {&ptreeParse(), &ptreeFind()},
#endif
  };
  for (std::size_t size : {100, 1000, 10000}) {
    for (const Ours &o : ours) {
      benchmark::RegisterBenchmark(
          ("readlookup/" + std::string(o.name) + "/" + std::to_string(size)).c_str(), readOursCase,
          o.read, o.close, size)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
    for (const Peer &p : peers) {
      benchmark::RegisterBenchmark(
          ("readlookup/" + std::string(p.parse->name) + "/" + std::to_string(size)).c_str(),
          readPeerCase, p.parse, p.find, size)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  for (const CorpusShape &shape : corpusShapes()) {
    benchmark::RegisterBenchmark(("indexcreate/inistore/" + corpusFor(shape).id).c_str(),
                                 indexCreateCase, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  for (bool seeded : {false, true}) {
    benchmark::RegisterBenchmark(
        (std::string("collide/") + (seeded ? "seeded" : "fixed") + "/1000").c_str(), collideCase,
        seeded, std::size_t{1000});
  }
}
