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

#include "inistore.h"

namespace {

// Whether the profile continues a value on the next line at all: mysql,
// php and desktop do not, and their text has each value on one line.
bool continues(int bits) {
  const int profile = bits & INI_DIALECT_MASK;
  return profile != INI_DIALECT_MYSQL && profile != INI_DIALECT_PHP &&
         profile != INI_DIALECT_DESKTOP;
}

// Continued lines differ by profile: the same text but for them, so that
// each profile reads the same values.
std::string textFor(int bits) {
  std::string text;
  text.reserve(4 << 20);
  for (int s = 0; s < 2000; ++s) {
    text += "[Section" + std::to_string(s) + "]\n";
    for (int p = 0; p < 20; ++p) {
      text += "Name" + std::to_string(p) + " = value of property " + std::to_string(p) +
              " in section " + std::to_string(s);
      if (p % 10 == 9) {
        text += !continues(bits)             ? " and more"
                : bits == INI_DIALECT_PYTHON ? "\n    and more"
                                             : " \\\n    and more";
      }
      text += '\n';
    }
    if (s % 4 == 0) {
      text += "# a comment line\n\n";
    }
  }
  return text;
}

struct Decoded {
  int flags;
  std::size_t bytes;
  char buffer[256];
};

int decodeLine(const iniLine *line, void *context) {
  auto *decoded = static_cast<Decoded *>(context);
  decoded->bytes += iniLineDecode(line, decoded->flags, decoded->buffer, sizeof decoded->buffer);
  return 1;
}

// The text is that of the profile `textBits`, read under `bits`.
void scanCase(benchmark::State &state, int bits, int textBits) {
  const std::string text = textFor(textBits);
  for (auto _ : state) {
    Decoded decoded{bits, 0, {}};
    if (iniTextScan(text.data(), text.size(), bits, decodeLine, &decoded, nullptr) == 0) {
      state.SkipWithError("the scan refused the text");
      return;
    }
    benchmark::DoNotOptimize(decoded.bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void getCase(benchmark::State &state, int bits, int textBits) {
  const std::string text = textFor(textBits);
  for (auto _ : state) {
    Decoded decoded{bits, 0, {}};
    if (iniTextLookup(text.data(), text.size(), bits, "Section1999", "Name19", decodeLine, &decoded,
                      nullptr) == 0) {
      state.SkipWithError("the look-up found nothing");
      return;
    }
    benchmark::DoNotOptimize(decoded.bytes);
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
  const std::string text = textFor(textBits);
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
  struct Profile {
    const char *name;
    int bits;
  };
  // Each profile on its text, and plain on the same text, as the command
  // reads plain files (INI_READ_CONTINUATIONS).
  const Profile profiles[] = {{"git", INI_DIALECT_GIT},         {"python", INI_DIALECT_PYTHON},
                              {"systemd", INI_DIALECT_SYSTEMD}, {"mysql", INI_DIALECT_MYSQL},
                              {"php", INI_DIALECT_PHP},         {"samba", INI_DIALECT_SAMBA},
                              {"openssl", INI_DIALECT_OPENSSL}, {"desktop", INI_DIALECT_DESKTOP}};
  const int plain = INI_DIALECT_PLAIN | INI_READ_CONTINUATIONS | INI_READ_BARE_NAMES;
  for (const Profile &profile : profiles) {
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
