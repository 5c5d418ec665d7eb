// Fills one section for callgrind: `inistore_bench_count IMPL KIND COUNT`,
// IMPL being inistore, floor or none (an insert that does nothing, to measure
// the loop around the calls). The heap is warmed by one fill and release of
// the same texts, as in the benchmark's warm cases; then the section is filled
// again by countedFill(), the only function callgrind.sh collects in.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "floor_insert.h"
#include "inistore.h"
#include "texts.h"

namespace {

using Insert = int (*)(iniFile *, const char *, const char *);

iniFile *openFile() {
  iniFile *ini = iniFileCreate();
  if (ini == nullptr || iniSectionInsert(ini, "section") != 1) {
    std::exit(1);
  }
  return ini;
}

void fill(iniFile *ini, Insert insert, const Texts &texts) {
  for (std::size_t i = 0; i < texts.count; ++i) {
    if (insert(ini, texts.names[i], texts.values[i]) != 1) {
      std::exit(1);
    }
  }
}

}  // namespace

extern "C" __attribute__((noinline)) void countedFill(iniFile *ini, Insert insert,
                                                      const Texts &texts) {
  fill(ini, insert, texts);
}

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s inistore|floor|none short|padded|long|over COUNT\n", argv[0]);
    return 2;
  }
  Insert insert = nullptr;
  if (std::strcmp(argv[1], "inistore") == 0) {
    insert = iniPropertyInsert;
  } else if (std::strcmp(argv[1], "floor") == 0) {
    insert = benchFloorInsert;
  } else if (std::strcmp(argv[1], "none") == 0) {
    insert = benchNoInsert;
  }
  TextKind kind = TextKind::Short;
  bool known = false;
  for (TextKind k : {TextKind::Short, TextKind::Padded, TextKind::Long, TextKind::Over}) {
    if (std::strcmp(argv[2], textKindName(k)) == 0) {
      kind = k;
      known = true;
    }
  }
  const std::size_t count = std::strtoul(argv[3], nullptr, 10);
  if (insert == nullptr || !known || count == 0) {
    std::fprintf(stderr, "usage: %s inistore|floor|none short|padded|long|over COUNT\n", argv[0]);
    return 2;
  }
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  const Texts &texts = textsFor(kind, count);
  iniFile *ini = openFile();
  fill(ini, insert, texts);
  iniFileRelease(ini);
  ini = openFile();
  countedFill(ini, insert, texts);
  std::printf("%d properties\n", static_cast<int>(ini->currentSection->propertyCount));
  iniFileRelease(ini);
  return 0;
}
