// The benchmark's dialect/ readings without Google Benchmark:
//
//   inistore_bench_dialect PROFILE get|scan [plain]
//     one reading, the look-up of `get` or the decoding scan, on the
//     profile's text, under the profile or, with `plain`, under plain;
//     countedReading() is the only function dialect_callgrind.sh collects in.
//   inistore_bench_dialect --ratios [REPS]
//     for each profile, REPS rounds (default 300) that time its reading and
//     plain's on the same text one after the other; prints the least and the
//     median time of each and their ratios. On a machine whose speed drifts
//     (a shared or virtual one), the two readings of a round meet the same
//     drift, where runs of each in turn do not.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialect_text.h"

extern "C" __attribute__((noinline)) std::size_t countedReading(const std::string &text, int bits,
                                                                bool scan) {
  return scan ? dialectScan(text, bits) : dialectGet(text, bits);
}

namespace {

double timed(const std::string &text, int bits, bool scan) {
  const auto start = std::chrono::steady_clock::now();
  if (countedReading(text, bits, scan) == 0) {
    std::fprintf(stderr, "inistore_bench_dialect: the reading failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
      .count();
}

int ratios(int rounds) {
  std::printf("%-8s %-4s %9s %9s %6s %9s %9s %6s\n", "profile", "kind", "least", "plain", "ratio",
              "median", "plain", "ratio");
  for (const DialectProfile &profile : kDialectProfiles) {
    const std::string text = dialectText(profile.bits);
    for (const bool scan : {false, true}) {
      std::vector<double> ours;
      std::vector<double> plain;
      for (int round = 0; round < rounds; ++round) {
        ours.push_back(timed(text, profile.bits, scan));
        plain.push_back(timed(text, kDialectPlain, scan));
      }
      std::sort(ours.begin(), ours.end());
      std::sort(plain.begin(), plain.end());
      const auto middle = ours.size() / 2;
      std::printf("%-8s %-4s %7.0fus %7.0fus %6.3f %7.0fus %7.0fus %6.3f\n", profile.name,
                  scan ? "scan" : "get", ours[0], plain[0], ours[0] / plain[0], ours[middle],
                  plain[middle], ours[middle] / plain[middle]);
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--ratios") == 0) {
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 300;
    return ratios(rounds > 0 ? rounds : 300);
  }
  if (argc < 3 || (std::strcmp(argv[2], "get") != 0 && std::strcmp(argv[2], "scan") != 0)) {
    std::fprintf(stderr,
                 "usage: inistore_bench_dialect PROFILE get|scan [plain]\n"
                 "       inistore_bench_dialect --ratios [REPS]\n");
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
  std::fprintf(stderr, "inistore_bench_dialect: no profile %s\n", argv[1]);
  return 2;
}
