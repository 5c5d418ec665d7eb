// One reading for callgrind: `inistore_bench_dialect_count PROFILE get|scan
// [plain]`, the look-up of `get` or the decoding scan of the benchmark's
// dialect/ cases, on the profile's text, under the profile or, with `plain`,
// under plain. countedReading() is the only function dialect_callgrind.sh
// collects in.
#include <cstdio>
#include <cstring>
#include <string>

#include "dialect_text.h"

extern "C" __attribute__((noinline)) std::size_t countedReading(const std::string &text, int bits,
                                                                bool scan) {
  return scan ? dialectScan(text, bits) : dialectGet(text, bits);
}

int main(int argc, char **argv) {
  if (argc < 3 || (std::strcmp(argv[2], "get") != 0 && std::strcmp(argv[2], "scan") != 0)) {
    std::fprintf(stderr, "usage: inistore_bench_dialect_count PROFILE get|scan [plain]\n");
    return 2;
  }
  for (const DialectProfile &profile : kDialectProfiles) {
    if (std::strcmp(profile.name, argv[1]) == 0) {
      const std::string text = dialectText(profile.bits);
      const int bits =
          argc > 3 && std::strcmp(argv[3], "plain") == 0 ? kDialectPlain : profile.bits;
      return countedReading(text, bits, std::strcmp(argv[2], "scan") == 0) > 0 ? 0 : 1;
    }
  }
  std::fprintf(stderr, "inistore_bench_dialect_count: no profile %s\n", argv[1]);
  return 2;
}
