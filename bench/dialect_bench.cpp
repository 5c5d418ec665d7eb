// The profiles against plain on the same text: iniTextScan() with a handler
// that decodes each value (iniLineDecode()), and the look-up that `inistore
// get FILE SECTION NAME` makes (iniTextLookup() of the last section's last
// name, its value decoded). The text is one that every profile reads without
// a fault: 2000 sections of 20 properties, values of words with spaces, some
// continued over two lines as each profile continues them (on one line for
// those that do not). The store's look-ups under each profile go with them.
#include "dialect_bench.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "dialect_text.h"
#include "inistore.h"

namespace {

// The text is that of the profile `textBits`, read under `bits`.
void scanCase(benchmark::State &state, int bits, int textBits) {
  const std::string text = dialectText(textBits);
  for (auto _ : state) {
    const std::size_t bytes = dialectScan(text, bits);
    if (bytes == 0) {
      state.SkipWithError("the scan refused the text");
      return;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void getCase(benchmark::State &state, int bits, int textBits) {
  const std::string text = dialectText(textBits);
  for (auto _ : state) {
    const std::size_t bytes = dialectGet(text, bits);
    if (bytes == 0) {
      state.SkipWithError("the look-up found nothing");
      return;
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

// The store's look-up of the first section's first name, which walks every
// section back from the last comparing its name under the profile's rule
// (iniFileLookupAs()), and the same through an index (iniIndexCreateAs()).
// Plain reads the text with bare names, which takes the continued parts for
// names of their own.
void storeCase(benchmark::State &state, int bits, int textBits, bool indexed) {
  const std::string text = dialectText(textBits);
  iniFile *ini = iniFileParse(text.data(), text.size(), bits, nullptr);
  iniIndex *index = ini != nullptr && indexed ? iniIndexCreateAs(ini, bits) : nullptr;
  if (ini == nullptr || (indexed && index == nullptr)) {
    state.SkipWithError("the store refused the text");
    iniFileRelease(ini);
    return;
  }
  for (auto _ : state) {
    const iniProperty *found = indexed ? iniIndexFind(index, "Section0", "Name0")
                                       : iniFileLookupAs(ini, bits, "Section0", "Name0");
    if (found == nullptr) {
      state.SkipWithError("the look-up found nothing");
      break;
    }
    benchmark::DoNotOptimize(found);
  }
  if (index != nullptr) {
    iniIndexRelease(index);
  }
  iniFileRelease(ini);
}

}  // namespace

void registerDialectCases() {
  // Each profile on its text, and plain on the same text, as the command
  // reads plain files (INI_READ_CONTINUATIONS).
  const int plain = kDialectPlain;
  for (const DialectProfile &profile : kDialectProfiles) {
    const std::string name = profile.name;
    benchmark::RegisterBenchmark(("dialect/scan/" + name).c_str(), scanCase, profile.bits,
                                 profile.bits)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("dialect/scan/plain-on-" + name).c_str(), scanCase, plain,
                                 profile.bits)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("dialect/get/" + name).c_str(), getCase, profile.bits,
                                 profile.bits)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("dialect/get/plain-on-" + name).c_str(), getCase, plain,
                                 profile.bits)
        ->Unit(benchmark::kMicrosecond);
    const int plainStore = INI_DIALECT_PLAIN | INI_READ_BARE_NAMES;
    for (const bool indexed : {false, true}) {
      const std::string kind = indexed ? "dialect/indexfind/" : "dialect/lookup/";
      benchmark::RegisterBenchmark((kind + name).c_str(), storeCase, profile.bits, profile.bits,
                                   indexed);
      benchmark::RegisterBenchmark((kind + "plain-on-" + name).c_str(), storeCase, plainStore,
                                   profile.bits, indexed);
    }
  }
}
