// Insertion into one section, for each implementation, kind of text and
// section size, on a warm heap and on a cold one.
//
// Warm: main() first tells malloc never to give memory back to the kernel
// (M_TRIM_THRESHOLD) and to take every block from its heap rather than from
// mmap() (M_MMAP_THRESHOLD at its maximum, 32 MiB); each case then fills and
// releases its section once, untimed, before the timed fills. Each timed fill
// starts from an empty section and only the fill is timed; making the store
// and releasing it are not.
//
// Cold: each iteration runs this program afresh with --cold-child, which makes
// the texts, opens the store and times its first fill, with malloc as it
// comes; the parent takes that time as the iteration's.
//
// Counters: ns_per_insert is the timed nanoseconds over the properties
// inserted; bytes_per_property is the growth of malloc's in-use bytes
// (mallinfo2: uordblks + hblkhd, so chunk headers included) over one fill,
// divided by the properties.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialect_bench.h"
#include "document_bench.h"
#include "edit_bench.h"
#include "impl.h"
#include "io_bench.h"
#include "io_impl.h"
#include "merge_bench.h"
#include "scan_bench.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<const Impl *> &impls() {
  static const std::vector<const Impl *> all = {
      &inistoreImpl(),  &floorImpl(),
#ifdef INISTORE_BENCH_GKEYFILE
      &gkeyfileImpl(),
#endif
#ifdef INISTORE_BENCH_SIMPLEINI
      &simpleiniImpl(),
#endif
#ifdef INISTORE_BENCH_INIPARSER
      &iniparserImpl(),
#endif
#ifdef INISTORE_BENCH_PTREE
      &ptreeImpl(),
#endif
  };
  return all;
}

const Impl *findImpl(const char *name) {
  for (const Impl *impl : impls()) {
    if (std::strcmp(impl->name, name) == 0) {
      return impl;
    }
  }
  return nullptr;
}

const TextKind kKinds[] = {TextKind::Short, TextKind::Padded, TextKind::Long, TextKind::Over};
const std::size_t kSizes[] = {16, 1000, 100000};

bool parseKind(const char *name, TextKind *kind) {
  for (TextKind k : kKinds) {
    if (std::strcmp(textKindName(k), name) == 0) {
      *kind = k;
      return true;
    }
  }
  return false;
}

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

double fillNanoseconds(const Impl &impl, void *store, const Texts &texts) {
  const Clock::time_point start = Clock::now();
  impl.fill(store, texts);
  const Clock::time_point stop = Clock::now();
  return std::chrono::duration<double, std::nano>(stop - start).count();
}

void warmCase(benchmark::State &state, const Impl *impl, TextKind kind, std::size_t size) {
  const Texts &texts = textsFor(kind, size);
  static std::string lastCase;
  static double bytesPerProperty = 0;
  const std::string thisCase = std::string(impl->name) + textKindName(kind) + std::to_string(size);
  if (thisCase != lastCase) {
    void *store = impl->open(texts);
    const std::size_t before = heapInUse();
    impl->fill(store, texts);
    const std::size_t after = heapInUse();
    const std::size_t held = impl->count(store);
    impl->close(store);
    if (held != size) {
      state.SkipWithError("the store does not hold every property");
      return;
    }
    bytesPerProperty = static_cast<double>(after - before) / static_cast<double>(size);
    lastCase = thisCase;
  }
  double total = 0;
  for (auto _ : state) {
    void *store = impl->open(texts);
    const double elapsed = fillNanoseconds(*impl, store, texts);
    impl->close(store);
    state.SetIterationTime(elapsed * 1e-9);
    total += elapsed;
  }
  state.counters["ns_per_insert"] =
      total / (static_cast<double>(state.iterations()) * static_cast<double>(size));
  state.counters["bytes_per_property"] = bytesPerProperty;
  state.counters["properties"] = static_cast<double>(size);
}

// Runs this program with --cold-child and reads the nanoseconds it prints;
// a negative result when the child fails.
double coldFill(const Impl &impl, TextKind kind, std::size_t size) {
  int out[2];
  if (pipe(out) != 0) {
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string sizeText = std::to_string(size);
  char self[] = "/proc/self/exe";
  char flag[] = "--cold-child";
  std::string implName = impl.name;
  std::string kindName = textKindName(kind);
  char *argv[] = {self, flag, implName.data(), kindName.data(), sizeText.data(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string reply;
  char buffer[64];
  ssize_t got = 0;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0) {
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return std::strtod(reply.c_str(), nullptr);
}

void coldCase(benchmark::State &state, const Impl *impl, TextKind kind, std::size_t size) {
  double total = 0;
  for (auto _ : state) {
    const double elapsed = coldFill(*impl, kind, size);
    if (elapsed < 0) {
      state.SkipWithError("the cold child failed");
      return;
    }
    state.SetIterationTime(elapsed * 1e-9);
    total += elapsed;
  }
  state.counters["ns_per_insert"] =
      total / (static_cast<double>(state.iterations()) * static_cast<double>(size));
  state.counters["properties"] = static_cast<double>(size);
}

// The cost of the two clock readings around every timed fill.
void clockBracket(benchmark::State &state) {
  double total = 0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    benchmark::ClobberMemory();
    const Clock::time_point stop = Clock::now();
    const double elapsed = std::chrono::duration<double, std::nano>(stop - start).count();
    state.SetIterationTime(elapsed * 1e-9);
    total += elapsed;
  }
  state.counters["ns_per_bracket"] = total / static_cast<double>(state.iterations());
}

int coldChild(int argc, char **argv) {
  TextKind kind = TextKind::Short;
  const Impl *impl = argc == 5 ? findImpl(argv[2]) : nullptr;
  if (impl == nullptr || !parseKind(argv[3], &kind)) {
    return 2;
  }
  const std::size_t size = std::strtoul(argv[4], nullptr, 10);
  const Texts &texts = textsFor(kind, size);
  void *store = impl->open(texts);
  if (store == nullptr) {
    return 1;
  }
  const double elapsed = fillNanoseconds(*impl, store, texts);
  if (impl->count(store) != size) {
    return 1;
  }
  std::printf("%.0f\n", elapsed);
  std::fflush(stdout);
  std::_Exit(0);
}

void registerCases() {
  benchmark::RegisterBenchmark("clock_bracket", clockBracket)->UseManualTime();
  for (TextKind kind : kKinds) {
    for (std::size_t size : kSizes) {
      for (const Impl *impl : impls()) {
        if (!impl->accepts(kind, size)) {
          continue;
        }
        const std::string base = std::string("insert/") + impl->name + "/" + textKindName(kind) +
                                 "/" + std::to_string(size);
        benchmark::RegisterBenchmark((base + "/warm").c_str(), warmCase, impl, kind, size)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((base + "/cold").c_str(), coldCase, impl, kind, size)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(size >= 100000 ? 3 : 20);
      }
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--cold-child") == 0) {
    return coldChild(argc, argv);
  }
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  registerCases();
  registerIoCases();
  registerScanCases();
  registerDialectCases();
  registerEditCases();
  registerLookupCases();
  registerDocumentCases();
  registerMergeCases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
