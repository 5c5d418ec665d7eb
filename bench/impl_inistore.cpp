/*
 * Fits the library's insert and the floor insert to the Impl table; they share the open, count and
 * close functions and differ in the insert that their fill loops call.
 */
#include <cstdlib>

#include "floor_insert.h"
#include "impl.h"
#include "inistore.h"

bool acceptsAll(TextKind, std::size_t) { return true; }

static void *openFile(const Texts &) {
  iniFile *ini = iniFileCreate();
  // Both inserts add to currentSection, so the one section has to be there before a fill.
  if (ini == nullptr || iniSectionInsert(ini, "section") != 1) {
    iniFileRelease(ini);
    return nullptr;
  }
  return ini;
}

static void fillInistore(void *store, const Texts &texts) {
  auto *ini = static_cast<iniFile *>(store);
  for (std::size_t i = 0; i < texts.count; ++i) {
    if (iniPropertyInsert(ini, texts.names[i], texts.values[i]) != 1) {
      // A fill cut short would be timed as if it were whole, so a refused insert ends the run.
      std::abort();
    }
  }
}

static void fillFloor(void *store, const Texts &texts) {
  auto *ini = static_cast<iniFile *>(store);
  for (std::size_t i = 0; i < texts.count; ++i) {
    if (benchFloorInsert(ini, texts.names[i], texts.values[i]) != 1) {
      std::abort();
    }
  }
}

// Reads the counter kept by the inserts instead of walking the list.
static std::size_t countFile(void *store) {
  return static_cast<std::size_t>(static_cast<iniFile *>(store)->currentSection->propertyCount);
}

static void closeFile(void *store) { iniFileRelease(static_cast<iniFile *>(store)); }

const Impl &inistoreImpl() {
  static const Impl impl{"inistore", openFile, fillInistore, countFile, closeFile, acceptsAll};
  return impl;
}

const Impl &floorImpl() {
  static const Impl impl{"floor", openFile, fillFloor, countFile, closeFile, acceptsAll};
  return impl;
}
