// Reading, formatting, writing and look-up, for each implementation and
// corpus (bench/corpus.h), on a warm heap (main() in insert_bench.cpp sets
// malloc up as for the insertion cases).
//
// parse/IMPL/CORPUS: each timed run makes a new store from the corpus text and
// only that is timed; the store is checked once, untimed, before the timed
// runs (every property held, the last value whole), and released after each
// run outside the clock. ns_per_property is the time over the properties,
// mb_per_s the text's bytes over the time, bytes_per_property the growth of
// malloc's in-use bytes over one parse, divided by the properties.
//
// format/IMPL/CORPUS: the store is loaded once, untimed; each timed run makes
// its text in memory, released outside the clock. mb_per_s counts the bytes
// of the implementation's own text; same_text is 1 when that text is the
// corpus text byte for byte.
//
// write/VARIANT/CORPUS: iniFileWrite() to a file on the disk, beside this
// program (or in INISTORE_BENCH_WRITE_DIR); "steps" and "steps-nofsync" make
// the same save by hand (a temporary file created exclusively, written,
// given its mode, flushed with fsync(), renamed over the target, and the
// directory flushed), with and without the two fsync() calls, and count the
// time of each step.
//
// stream/VARIANT/CORPUS: the text into a file on the disk (as for write/),
// emptied outside the clock before each run, with no fsync(): "stream" is
// iniFormatWrite(), the internal routine that a save fills its temporary file
// with, through its fixed buffer; "gather" is iniFileFormat() and one write()
// of the whole text, then free(). mb_per_s counts the text's bytes.
//
// find/IMPL/SIZE/WHERE: one section of SIZE short properties; the name looked
// up is the first, the middle, the last or absent. inistore is
// iniPropertyFind() in the section made current beforehand; inistore-index,
// inistore-lookup and inistore-cxx are iniIndexFind(), iniFileLookup() and the
// C++ get(), each given the section's name too (bench/lookup_bench.cpp).
#include "io_bench.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "iniFormatWrite.h"
#include "inistore.h"
#include "io_impl.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start, Clock::time_point stop) {
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One store kept between the runs of a case, since Google Benchmark calls a
// case several times and some loads take seconds (iniparser at 100,000).
class StoreCache {
 public:
  void *get(const std::string &key, void *(*load)(const Corpus &), void (*close)(void *),
            const Corpus &corpus) {
    if (key != key_) {
      drop();
      store_ = load(corpus);
      close_ = close;
      key_ = key;
    }
    return store_;
  }
  void drop() {
    if (store_ != nullptr) {
      close_(store_);
    }
    store_ = nullptr;
    key_.clear();
  }

 private:
  std::string key_;
  void *store_ = nullptr;
  void (*close_)(void *) = nullptr;
};

StoreCache &formatStores() {
  static StoreCache cache;
  return cache;
}

StoreCache &findStores() {
  static StoreCache cache;
  return cache;
}

void setRates(benchmark::State &state, double total, std::size_t properties, std::size_t bytes) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["ns_per_property"] = total / (runs * static_cast<double>(properties));
  state.counters["mb_per_s"] = static_cast<double>(bytes) * runs / total * 1e3;
  state.counters["properties"] = static_cast<double>(properties);
}

void parseCase(benchmark::State &state, const ParseImpl *impl, CorpusShape shape) {
  const Corpus &corpus = corpusFor(shape);
  formatStores().drop();
  findStores().drop();
  void *input = impl->prepare(corpus);
  const std::size_t before = heapInUse();
  void *store = impl->parse(input, corpus);
  const std::size_t after = heapInUse();
  const bool whole = store != nullptr && impl->check(store, corpus);
  if (store != nullptr) {
    impl->close(store);
  }
  if (!whole) {
    impl->unprepare(input);
    state.SkipWithError(store == nullptr ? "the library refused the text"
                                         : "the store does not hold the text");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    store = impl->parse(input, corpus);
    const Clock::time_point stop = Clock::now();
    impl->close(store);
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  impl->unprepare(input);
  setRates(state, total, corpus.properties, corpus.text.size());
  state.counters["bytes_per_property"] =
      static_cast<double>(after - before) / static_cast<double>(corpus.properties);
}

void formatCase(benchmark::State &state, const FormatImpl *impl, CorpusShape shape) {
  const Corpus &corpus = corpusFor(shape);
  void *store =
      formatStores().get(std::string(impl->name) + corpus.id, impl->load, impl->close, corpus);
  std::size_t length = 0;
  void *text = store != nullptr ? impl->format(store, &length) : nullptr;
  if (text == nullptr) {
    state.SkipWithError(store == nullptr ? "the store could not be loaded"
                                         : "the library refused to format the store");
    return;
  }
  const bool same = length == corpus.text.size() &&
                    std::memcmp(impl->bytes(text), corpus.text.data(), length) == 0;
  impl->releaseText(text);
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    text = impl->format(store, &length);
    const Clock::time_point stop = Clock::now();
    impl->releaseText(text);
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  setRates(state, total, corpus.properties, length);
  state.counters["output_bytes"] = static_cast<double>(length);
  state.counters["same_text"] = same ? 1 : 0;
}

std::string writeDirectory() {
  if (const char *dir = std::getenv("INISTORE_BENCH_WRITE_DIR")) {
    return dir;
  }
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "./x";
  dir.erase(dir.rfind('/'));
  dir += "/write-out";
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string writePath(const Corpus &corpus, const char *variant) {
  std::string name = corpus.id;
  for (char &c : name) {
    c = c == '/' ? '-' : c;
  }
  return writeDirectory() + "/" + variant + "-" + name + ".ini";
}

void writeCase(benchmark::State &state, CorpusShape shape) {
  const Corpus &corpus = corpusFor(shape);
  const FormatImpl &impl = inistoreFormat();
  auto *ini = static_cast<iniFile *>(
      formatStores().get(std::string("write") + corpus.id, impl.load, impl.close, corpus));
  const std::string path = writePath(corpus, "inistore");
  if (ini == nullptr || iniFileWrite(ini, path.c_str()) != 1) {
    state.SkipWithError("iniFileWrite() refused the store");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const int written = iniFileWrite(ini, path.c_str());
    const Clock::time_point stop = Clock::now();
    if (written != 1) {
      state.SkipWithError("iniFileWrite() failed");
      break;
    }
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  unlink(path.c_str());
  setRates(state, total, corpus.properties, corpus.text.size());
}

bool writeAll(int fd, const char *bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t done = write(fd, bytes, length);
    if (done < 0) {
      return false;
    }
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
  return true;
}

// The steps of an atomic save by hand, on the corpus text made beforehand.
void stepsCase(benchmark::State &state, CorpusShape shape, bool sync) {
  const Corpus &corpus = corpusFor(shape);
  const std::string dir = writeDirectory();
  const std::string path = writePath(corpus, sync ? "steps" : "steps-nofsync");
  const std::string temporary = path + ".tmp";
  double total = 0;
  double steps[4] = {0, 0, 0, 0};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written =
        fd >= 0 && writeAll(fd, corpus.text.data(), corpus.text.size()) && fchmod(fd, 0644) == 0;
    const Clock::time_point afterWrite = Clock::now();
    const bool flushed = written && (!sync || fsync(fd) == 0);
    const Clock::time_point afterSync = Clock::now();
    const bool closed = fd >= 0 && close(fd) == 0;
    const bool renamed = flushed && closed && rename(temporary.c_str(), path.c_str()) == 0;
    const Clock::time_point afterRename = Clock::now();
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool dirFlushed = dirFd >= 0 && (!sync || fsync(dirFd) == 0);
    if (dirFd >= 0) {
      close(dirFd);
    }
    const Clock::time_point stop = Clock::now();
    if (!renamed || !dirFlushed) {
      unlink(temporary.c_str());
      state.SkipWithError("a step of the save failed");
      break;
    }
    steps[0] += since(start, afterWrite);
    steps[1] += since(afterWrite, afterSync);
    steps[2] += since(afterSync, afterRename);
    steps[3] += since(afterRename, stop);
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  unlink(path.c_str());
  if (state.iterations() == 0) {
    return;
  }
  setRates(state, total, corpus.properties, corpus.text.size());
  const double runs = static_cast<double>(state.iterations());
  state.counters["create_write_ns"] = steps[0] / runs;
  state.counters["fsync_ns"] = steps[1] / runs;
  state.counters["close_rename_ns"] = steps[2] / runs;
  state.counters["dir_fsync_ns"] = steps[3] / runs;
}

void streamCase(benchmark::State &state, CorpusShape shape, bool stream) {
  const Corpus &corpus = corpusFor(shape);
  const FormatImpl &impl = inistoreFormat();
  auto *ini = static_cast<iniFile *>(
      formatStores().get(std::string("write") + corpus.id, impl.load, impl.close, corpus));
  const std::string path = writePath(corpus, stream ? "stream" : "gather");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (ini == nullptr || fd < 0) {
    if (fd >= 0) {
      close(fd);
    }
    state.SkipWithError("no store or no file");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
      state.SkipWithError("the file could not be emptied");
      break;
    }
    const Clock::time_point start = Clock::now();
    bool written = false;
    if (stream) {
      written = inistore::detail::iniFormatWrite(ini, fd) == 1;
    } else {
      std::size_t length = 0;
      char *text = iniFileFormat(ini, &length);
      written = text != nullptr && writeAll(fd, text, length);
      std::free(text);
    }
    const Clock::time_point stop = Clock::now();
    if (!written || lseek(fd, 0, SEEK_CUR) != static_cast<off_t>(corpus.text.size())) {
      state.SkipWithError("the text was not written whole");
      break;
    }
    state.SetIterationTime(since(start, stop) * 1e-9);
    total += since(start, stop);
  }
  close(fd);
  unlink(path.c_str());
  setRates(state, total, corpus.properties, corpus.text.size());
}

enum class Where { Start, Middle, End, Absent };
const char *whereName(Where where) {
  switch (where) {
    case Where::Start:
      return "start";
    case Where::Middle:
      return "middle";
    case Where::End:
      return "end";
    case Where::Absent:
      return "absent";
  }
  return "?";
}

void findCase(benchmark::State &state, const FindImpl *impl, std::size_t size, Where where) {
  const Corpus &corpus = corpusFor({CorpusKind::Short, 1, size});
  void *store =
      findStores().get(std::string(impl->name) + corpus.id, impl->load, impl->close, corpus);
  if (store == nullptr) {
    state.SkipWithError("the store could not be loaded");
    return;
  }
  // The absent name shares its first seven characters with every stored one.
  const std::size_t index = where == Where::Start    ? 0
                            : where == Where::Middle ? size / 2
                                                     : size - 1;
  const char *name = where == Where::Absent ? "key0000zzz" : corpus.names[index];
  const std::size_t expected = where == Where::Absent ? 0 : 1 + std::strlen(corpus.values[index]);
  // A look-up that finds nothing is measured only where the first name is found.
  void *probe = impl->prepareQuery(store, corpus.sectionNames[0], corpus.names[0]);
  const bool findsFirst =
      probe != nullptr && impl->find(store, probe) == 1 + std::strlen(corpus.values[0]);
  if (probe != nullptr) {
    impl->releaseQuery(probe);
  }
  void *query = findsFirst ? impl->prepareQuery(store, corpus.sectionNames[0], name) : nullptr;
  if (query == nullptr || impl->find(store, query) != expected) {
    if (query != nullptr) {
      impl->releaseQuery(query);
    }
    state.SkipWithError("the look-up gives a wrong answer");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(impl->find(store, query));
  }
  impl->releaseQuery(query);
}

std::vector<const ParseImpl *> parseImpls() {
  return {
      &inistoreParse(),  &inistoreReadParse(), &floorParse(),
#ifdef INISTORE_BENCH_GKEYFILE
      &gkeyfileParse(),
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
      &simpleiniParse(),
#endif
#ifdef INISTORE_BENCH_INIPARSER
      &iniparserParse(),
#endif
#ifdef INISTORE_BENCH_PTREE
      &ptreeParse(),
#endif
#ifdef INISTORE_BENCH_INIH
      &inihParse(),
#endif
  };
}

std::vector<const FormatImpl *> formatImpls() {
  return {
      &inistoreFormat(),  &floorFormat(),
#ifdef INISTORE_BENCH_GKEYFILE
      &gkeyfileFormat(),
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
      &simpleiniFormat(),
#endif
#ifdef INISTORE_BENCH_INIPARSER
      &iniparserFormat(),
#endif
#ifdef INISTORE_BENCH_PTREE
      &ptreeFormat(),
#endif
  };
}

std::vector<const FindImpl *> findImpls() {
  return {
      &inistoreFind(),  &inistoreIndexFind(), &inistoreLookupFind(), &inistoreCxxFind(),
#ifdef INISTORE_BENCH_GKEYFILE
      &gkeyfileFind(),
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
      &simpleiniFind(),
#endif
#ifdef INISTORE_BENCH_INIPARSER
      &iniparserFind(),
#endif
#ifdef INISTORE_BENCH_PTREE
      &ptreeFind(),
#endif
  };
}

// iniparser sets each key as it loads it, comparing its hash with every key
// before it: 100,000 keys take seconds, so that load is timed once.
bool quadratic(const char *impl, const CorpusShape &shape) {
  return std::strcmp(impl, "iniparser") == 0 && shape.sections * shape.perSection >= 100000;
}

}  // namespace

void registerIoCases() {
  for (const CorpusShape &shape : corpusShapes()) {
    const std::string id = corpusFor(shape).id;
    for (const ParseImpl *impl : parseImpls()) {
      auto *b = benchmark::RegisterBenchmark(
                    ("parse/" + std::string(impl->name) + "/" + id).c_str(), parseCase, impl, shape)
                    ->UseManualTime()
                    ->Unit(benchmark::kMicrosecond);
      if (quadratic(impl->name, shape)) {
        b->Iterations(1)->Repetitions(1);
      }
    }
  }
  for (const CorpusShape &shape : corpusShapes()) {
    const std::string id = corpusFor(shape).id;
    for (const FormatImpl *impl : formatImpls()) {
      benchmark::RegisterBenchmark(("format/" + std::string(impl->name) + "/" + id).c_str(),
                                   formatCase, impl, shape)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  for (const CorpusShape &shape : corpusShapes()) {
    const std::string id = corpusFor(shape).id;
    benchmark::RegisterBenchmark(("write/inistore/" + id).c_str(), writeCase, shape)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("write/steps/" + id).c_str(), stepsCase, shape, true)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("write/steps-nofsync/" + id).c_str(), stepsCase, shape, false)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  for (const CorpusShape &shape : corpusShapes()) {
    const std::string id = corpusFor(shape).id;
    for (const bool stream : {true, false}) {
      benchmark::RegisterBenchmark(((stream ? "stream/stream/" : "stream/gather/") + id).c_str(),
                                   streamCase, shape, stream)
          ->UseManualTime()
          ->Unit(benchmark::kMicrosecond);
    }
  }
  // Each implementation's store is loaded once for its four cases.
  const std::size_t findSizes[] = {16, 64, 256, 1000, 10000, 100000};
  for (std::size_t size : findSizes) {
    for (const FindImpl *impl : findImpls()) {
      for (Where where : {Where::Start, Where::Middle, Where::End, Where::Absent}) {
        benchmark::RegisterBenchmark(("find/" + std::string(impl->name) + "/" +
                                      std::to_string(size) + "/" + whereName(where))
                                         .c_str(),
                                     findCase, impl, size, where);
      }
    }
  }
}
