#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "iniIndex.h"
#include "inistore.h"

static std::uint64_t mixed(std::uint64_t x) {
  x = (x ^ (x >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27U)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31U);
}

// The key from the kernel's random source; when it gives nothing (an early
// boot, a seccomp filter), from the index's address and the clock, which a
// file's author cannot know either.
static void seedOf(iniIndex *index) {
  std::uint64_t key[2];
  if (getrandom(key, sizeof key, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof key)) {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(index));
    key[0] = mixed(at ^ static_cast<std::uint64_t>(now.tv_nsec));
    key[1] = mixed(key[0] ^ static_cast<std::uint64_t>(now.tv_sec));
  }
  index->k0 = key[0];
  index->k1 = key[1];
}

// The properties that the counts promise, or SIZE_MAX when a count is below 0
// or they add up to more than an entry's number can hold.
static std::size_t countedProperties(const iniFile *ini) {
  std::size_t total = 0;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    if (section->propertyCount < 0) {
      return SIZE_MAX;
    }
    total += static_cast<std::size_t>(section->propertyCount);
    if (total >= 0x7FFFFFFFU) {
      return SIZE_MAX;
    }
  }
  return total;
}

extern "C" iniIndex *iniIndexCreate(const iniFile *ini) {
  if (ini == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const std::size_t counted = countedProperties(ini);
  if (counted == SIZE_MAX) {
    errno = EINVAL;
    return nullptr;
  }
  const std::size_t slots = iniIndexSlotsFor(counted);
  const std::size_t bytes =
      sizeof(iniIndex) + slots * sizeof(std::uint64_t) + counted * sizeof(iniIndexEntry);
  auto *index = static_cast<iniIndex *>(std::malloc(bytes));
  if (index == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  seedOf(index);
  iniIndexLayOut(index, slots);
  if (!iniIndexEnterAll(index, ini, counted)) {
    std::free(index);
    errno = EINVAL;
    return nullptr;
  }
  return index;
}
