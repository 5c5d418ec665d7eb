// iniTextSet() and iniTextRemove() over the corpus texts, each edit making one
// scan of the text and one copy of the result: the property set is the last
// one of the text (an existing value replaced), a new name added to the last
// section, the middle property's name removed, and the first section removed.
// Ten sets spread over the text, made one after the other with iniTextSet()
// (ten scans and copies) and in one iniTextEdit() (one of each).
// Throughput is the text's bytes over the time, so that it reads against
// scan/textscan on the same text.
#include "edit_bench.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <utility>

#include "corpus.h"
#include "inistore.h"

namespace {

constexpr int kFlags = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

enum class Edit { SetLast, SetNew, RemoveProperty, RemoveSection, SetTenInTurn, SetTenAtOnce };

constexpr std::size_t kTen = 10;

void editCase(benchmark::State &state, CorpusShape shape, Edit edit) {
  const Corpus &corpus = corpusFor(shape);
  const std::string &text = corpus.text;
  const char *lastSection = corpus.sectionNames.back();
  const char *middleSection = corpus.sectionNames[corpus.sectionNames.size() / 2];
  const char *lastName = corpus.names.back();
  const char *middleName = corpus.names[corpus.names.size() / 2];
  iniTextChange ten[kTen];
  for (std::size_t i = 0; i < kTen; ++i) {
    ten[i] = {INI_CHANGE_SET, corpus.sectionNames[i * corpus.sectionNames.size() / kTen],
              corpus.names[i * corpus.names.size() / kTen], "edited"};
  }
  for (auto _ : state) {
    std::size_t length = 0;
    char *edited = nullptr;
    switch (edit) {
      case Edit::SetLast:
        edited = iniTextSet(text.data(), text.size(), kFlags, lastSection, lastName, "edited",
                            &length, nullptr);
        break;
      case Edit::SetNew:
        edited = iniTextSet(text.data(), text.size(), kFlags, lastSection, "added", "edited",
                            &length, nullptr);
        break;
      case Edit::RemoveProperty:
        edited = iniTextRemove(text.data(), text.size(), kFlags, middleSection, middleName, &length,
                               nullptr);
        break;
      case Edit::RemoveSection:
        edited = iniTextRemove(text.data(), text.size(), kFlags, corpus.sectionNames.front(),
                               nullptr, &length, nullptr);
        break;
      case Edit::SetTenInTurn:
        length = text.size();
        for (const iniTextChange &change : ten) {
          char *next = iniTextSet(edited != nullptr ? edited : text.data(), length, kFlags,
                                  change.section, change.name, change.value, &length, nullptr);
          std::free(edited);
          edited = next;
          if (edited == nullptr) {
            break;
          }
        }
        break;
      case Edit::SetTenAtOnce:
        edited =
            iniTextEdit(text.data(), text.size(), kFlags, ten, kTen, nullptr, &length, nullptr);
        break;
    }
    if (edited == nullptr) {
      state.SkipWithError("the edit refused the text");
      return;
    }
    benchmark::DoNotOptimize(edited);
    std::free(edited);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

}  // namespace

void registerEditCases() {
  const CorpusShape shapes[] = {
      {CorpusKind::Short, 1, 1000},
      {CorpusKind::Short, 1, 100000},
      {CorpusKind::Short, 1000, 10},
      {CorpusKind::Long900, 1, 1000},
  };
  const std::pair<const char *, Edit> edits[] = {
      {"set-last", Edit::SetLast},
      {"set-new", Edit::SetNew},
      {"remove-property", Edit::RemoveProperty},
      {"remove-section", Edit::RemoveSection},
      {"set-ten-in-turn", Edit::SetTenInTurn},
      {"set-ten-at-once", Edit::SetTenAtOnce},
  };
  for (const CorpusShape &shape : shapes) {
    const std::string id = corpusFor(shape).id;
    for (const auto &[name, edit] : edits) {
      benchmark::RegisterBenchmark(("edit/" + std::string(name) + "/" + id).c_str(), editCase,
                                   shape, edit)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}
