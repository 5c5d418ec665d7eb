#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "iniIndex.h"
#include "inistore.h"

// Property records made one after another lie at a steady distance in the
// heap: the one that many steps ahead along it is requested while this one is
// hashed. The guessed address is only prefetched, never read.
constexpr std::uintptr_t kAhead = 8;

static void requestAhead(const iniProperty *property) {
  const iniProperty *next = property->next;
  if (next == nullptr) {
    return;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(next);
  __builtin_prefetch(reinterpret_cast<const void *>(  // NOLINT(performance-no-int-to-ptr)
      at + kAhead * (at - reinterpret_cast<std::uintptr_t>(property))));
}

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

// Enters every property, the later of two equal names taking the entry of the
// earlier. False when the lists hold more properties than counted.
static bool enterAll(iniIndex *index, const iniFile *ini, std::size_t counted) {
  iniNameKey sectionKey;
  iniNameKey nameKey;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    iniStoredKeyOf(sectionKey, section->name);
    iniSip prefix = iniSipStart(index->k0, index->k1);
    iniSipKey(prefix, sectionKey);
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      requestAhead(property);
      iniStoredKeyOf(nameKey, property->name);
      iniSip s = prefix;
      iniSipKey(s, nameKey);
      const std::uint64_t hash = iniSipEnd(s);
      const std::size_t at = iniIndexSlot(index, hash, sectionKey, nameKey);
      if (index->slots[at] != 0) {
        index->entry[(index->slots[at] & 0xFFFFFFFFU) - 1] = {property, section};
        continue;
      }
      if (index->entries == counted) {
        return false;
      }
      index->entry[index->entries] = {property, section};
      index->slots[at] = iniSlotTag(hash) | (index->entries + 1);
      ++index->entries;
    }
  }
  return true;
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
  std::size_t slots = 2;
  while (slots < 2 * counted) {
    slots *= 2;
  }
  const std::size_t bytes =
      sizeof(iniIndex) + slots * sizeof(std::uint64_t) + counted * sizeof(iniIndexEntry);
  auto *index = static_cast<iniIndex *>(std::malloc(bytes));
  if (index == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  seedOf(index);
  index->mask = slots - 1;
  index->entries = 0;
  index->slots = reinterpret_cast<std::uint64_t *>(index + 1);
  index->entry = reinterpret_cast<iniIndexEntry *>(index->slots + slots);
  std::memset(index->slots, 0, slots * sizeof(std::uint64_t));
  if (!enterAll(index, ini, counted)) {
    std::free(index);
    errno = EINVAL;
    return nullptr;
  }
  return index;
}
