// iniTextMerge() on the three texts bench/merge3.sh writes, made here for
// 1,000, 10,000 and 100,000 sections of a comment line, a header and 9
// properties (11,000 lines in BASE, and so on): OURS with an administrator's
// edits (every 7th value changed, every 50th section given a property of its
// own, some comments reworded), THEIRS with a vendor's (every 5th value
// changed, every 11th property removed, properties and sections added, other
// comments reworded). The counter ns_per_line is the time over the lines of
// the three texts, so that a merge linear in their size gives the same
// figure at every size.
//
// main() keeps freed memory in the heap but takes blocks over 32 MiB from
// the kernel each time (mmap()), so that the largest merge pays for fresh
// pages and the smaller ones do not: the cases ending in /warm take every
// block from the heap (M_MMAP_MAX 0 while they run), which the first merge
// has grown, and time the merge alone.
#include "merge_bench.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inistore.h"

namespace {

enum class Who { Base, Ours, Theirs };

// The text of `sections` sections as BASE has it, or as OURS or THEIRS
// edits it; lines counts its lines.
std::string version(Who who, std::size_t sections, std::size_t *lines) {
  std::string text;
  std::size_t count = 0;
  const auto line = [&text, &count](const std::string &bytes) {
    text += bytes;
    text += '\n';
    ++count;
  };
  for (std::size_t s = 0; s < sections; ++s) {
    const std::string number = std::to_string(s);
    std::string comment = "# the section s" + number;
    if (who == Who::Theirs && s % 13 == 0) {
      comment += ", reworded";
    }
    if (who == Who::Ours && s % 17 == 0) {
      comment += " (mine)";
    }
    if (who == Who::Theirs && s % 100 == 5) {
      line("# new");
      line("[n" + number + "]");
      line("x = 1");
      line("y = 2");
      line("");
    }
    line(comment);
    line("[s" + number + "]");
    for (std::size_t k = 0; k < 9; ++k) {
      const std::size_t i = s * 9 + k;
      std::string value = "value-" + number + "-" + std::to_string(k);
      if (who == Who::Ours && i % 7 == 0) {
        value += "-ours";
      }
      if (who == Who::Theirs && i % 5 == 0) {
        value += "-theirs";
      }
      if (who == Who::Theirs && i % 11 == 0) {
        continue;
      }
      line("k" + std::to_string(k) + " = " + value);
      if (who == Who::Theirs && i % 90 == 3) {
        line("# added");
        line("added" + std::to_string(k) + " = " + std::to_string(i));
      }
    }
    if (who == Who::Ours && s % 50 == 0) {
      line("mine = 1");
    }
  }
  *lines = count;
  return text;
}

int countNote(const iniMergeNote *, void *context) {
  ++*static_cast<std::size_t *>(context);
  return 1;
}

void mergeCase(benchmark::State &state, std::size_t sections, bool warm) {
  std::size_t lines[3] = {0, 0, 0};
  const std::string ours = version(Who::Ours, sections, &lines[0]);
  const std::string base = version(Who::Base, sections, &lines[1]);
  const std::string theirs = version(Who::Theirs, sections, &lines[2]);
  std::size_t notes = 0;
  std::size_t length = 0;
  if (warm) {
    mallopt(M_MMAP_MAX, 0);
    std::free(iniTextMerge(ours.data(), ours.size(), base.data(), base.size(), theirs.data(),
                           theirs.size(), 0, countNote, &notes, &length, nullptr));
  }
  for (auto _ : state) {
    char *merged = iniTextMerge(ours.data(), ours.size(), base.data(), base.size(), theirs.data(),
                                theirs.size(), 0, countNote, &notes, &length, nullptr);
    if (merged == nullptr) {
      state.SkipWithError("the merge refused the texts");
      return;
    }
    benchmark::DoNotOptimize(merged);
    std::free(merged);
  }
  if (warm) {
    mallopt(M_MMAP_MAX, 65536);
  }
  const auto all = static_cast<double>(lines[0] + lines[1] + lines[2]);
  state.counters["lines"] = all;
  state.counters["ns_per_line"] = benchmark::Counter(
      all * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(ours.size() + base.size() + theirs.size()));
}

}  // namespace

void registerMergeCases() {
  for (const bool warm : {false, true}) {
    for (const std::size_t sections : {1000, 10000, 100000}) {
      benchmark::RegisterBenchmark(
          ("merge/textmerge/" + std::to_string(sections * 11) + "-lines" + (warm ? "/warm" : ""))
              .c_str(),
          mergeCase, sections, warm)
          ->Unit(benchmark::kMillisecond);
    }
  }
}
