// inistore::Document against the C routines under it, on the corpus texts
// read with the command's flags: Document::get() against the scan-based
// look-up of `inistore get` (iniTextLookup() with a handler that keeps the
// value's place), and Document::set() against iniTextSet() with its result
// freed, both for the last property of the text. Throughput is the text's
// bytes over the time, as for edit/ and scan/.
#include "document_bench.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "corpus.h"
#include "inistore.hpp"

namespace {

constexpr int kFlags = inistore::Document::kCommandFlags;

enum class Case { TextLookup, DocumentGet, TextSet, DocumentSet };

// The context is the address of the caller's iniLine pointer, which receives the address of the
// line found; the value is neither copied nor decoded, so the look-up is timed almost alone.
int keepValue(const iniLine *line, void *context) {
  *static_cast<const iniLine **>(context) = line;
  benchmark::DoNotOptimize(line->value);
  return 1;
}

void documentCase(benchmark::State &state, CorpusShape shape, Case what) {
  const Corpus &corpus = corpusFor(shape);
  const std::string &text = corpus.text;
  const char *section = corpus.sectionNames.back();
  const char *name = corpus.names.back();
  // Parsed for all four cases, though only the two Document cases use it; standing ahead of the
  // loop, it stays out of the timing.
  inistore::DocumentRead read = inistore::Document::parse(text, kFlags);
  if (!read) {
    state.SkipWithError("the document refused the text");
    return;
  }
  inistore::Document &document = read.document;
  for (auto _ : state) {
    switch (what) {
      case Case::TextLookup: {
        const iniLine *line = nullptr;
        if (iniTextLookup(text.data(), text.size(), kFlags, section, name, keepValue, &line,
                          nullptr) != 1) {
          state.SkipWithError("no such property");
          return;
        }
        benchmark::DoNotOptimize(line);
        break;
      }
      case Case::DocumentGet: {
        // The result owns its string, so making and destroying it belongs to the measured time,
        // unlike in the TextLookup case; with long900 that is a copy of 900 characters.
        std::optional<std::string> value = document.get(section, name);
        if (!value) {
          state.SkipWithError("no such property");
          return;
        }
        benchmark::DoNotOptimize(value->data());
        break;
      }
      case Case::TextSet: {
        std::size_t length = 0;
        // The corpus text stays as it was, so each iteration replaces the original value. The
        // result is a new buffer owned by this loop, and freeing it is timed too.
        char *edited =
            iniTextSet(text.data(), text.size(), kFlags, section, name, "edited", &length, nullptr);
        if (edited == nullptr) {
          state.SkipWithError("the edit refused the text");
          return;
        }
        benchmark::DoNotOptimize(edited);
        std::free(edited);
        break;
      }
      case Case::DocumentSet:
        // The document carries over from one iteration to the next: the first replaces the
        // original value, later ones replace "edited" with "edited". With long900 the value
        // shrinks from 900 characters to 6 at the first set, while the throughput below still
        // counts the bytes of the original text.
        if (!document.set(section, name, "edited")) {
          state.SkipWithError("the edit refused the text");
          return;
        }
        benchmark::DoNotOptimize(document.text().data());
        break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

}  // namespace

void registerDocumentCases() {
  // The shapes of corpusShapes() without the single section of 100,000 properties.
  const CorpusShape shapes[] = {
      {CorpusKind::Short, 1, 16},
      {CorpusKind::Short, 1, 1000},
      {CorpusKind::Short, 1000, 10},
      {CorpusKind::Long900, 1, 1000},
  };
  const std::pair<const char *, Case> cases[] = {
      {"document/textlookup", Case::TextLookup},
      {"document/get", Case::DocumentGet},
      {"document/textset", Case::TextSet},
      {"document/set", Case::DocumentSet},
  };
  for (const CorpusShape &shape : shapes) {
    // Asking for the id builds the corpus during registration, so documentCase() later finds it
    // ready. The full names come out as document/get/short/1000x10.
    const std::string id = corpusFor(shape).id;
    for (const auto &[label, what] : cases) {
      benchmark::RegisterBenchmark((std::string(label) + "/" + id).c_str(), documentCase, shape,
                                   what)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}
