// iniTextScan() against the least a line scan can do: one memchr() call per
// line, for its line feed, over the same text. Both count the lines; the scan's
// handler also adds up the values' lengths, so that the records are read.
// Throughput is the text's bytes over the time.
#include "scan_bench.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "corpus.h"
#include "inistore.h"

namespace {

struct Tally {
  std::size_t lines;
  std::size_t valueBytes;
};

int tally(const iniLine *line, void *context) {
  auto *t = static_cast<Tally *>(context);
  ++t->lines;
  t->valueBytes += line->valueLength;
  return 1;
}

void setRate(benchmark::State &state, const std::string &text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void scanCase(benchmark::State &state, CorpusShape shape) {
  const std::string &text = corpusFor(shape).text;
  for (auto _ : state) {
    Tally t{0, 0};
    iniReadReport report;
    if (iniTextScan(text.data(), text.size(), 0, tally, &t, &report) == 0) {
      state.SkipWithError("the scan refused the text");
      return;
    }
    benchmark::DoNotOptimize(t);
  }
  setRate(state, text);
}

void memchrCase(benchmark::State &state, CorpusShape shape) {
  const std::string &text = corpusFor(shape).text;
  for (auto _ : state) {
    const char *at = text.data();
    const char *end = at + text.size();
    std::size_t lines = 0;
    while (at < end) {
      const auto *feed = static_cast<const char *>(std::memchr(at, '\n', end - at));
      ++lines;
      at = feed != nullptr ? feed + 1 : end;
    }
    benchmark::DoNotOptimize(lines);
  }
  setRate(state, text);
}

}  // namespace

void registerScanCases() {
  const CorpusShape shapes[] = {
      {CorpusKind::Short, 1, 1000},
      {CorpusKind::Short, 1, 100000},
      {CorpusKind::Long900, 1, 1000},
  };
  for (const CorpusShape &shape : shapes) {
    const std::string id = corpusFor(shape).id;
    benchmark::RegisterBenchmark(("scan/memchr/" + id).c_str(), memchrCase, shape)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("scan/textscan/" + id).c_str(), scanCase, shape)
        ->Unit(benchmark::kMicrosecond);
  }
}
