#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "iniIndex.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// The key of one index, its own (sipKeyFor()).
void seedOf(iniIndex *index) {
  const SipKey key = sipKeyFor(index);
  index->k0 = key.k0;
  index->k1 = key.k1;
}

// The properties that the counts promise, over the sections the index walks, or SIZE_MAX when a
// count is below 0 or they add up to more than an entry's number can hold.
std::size_t countedProperties(const iniFile *ini) {
  std::size_t total = 0;
  for (const iniSection *section = ini->lastSection; section != nullptr; section = section->prev) {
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

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" iniIndex *iniIndexCreate(const iniFile *ini) {
  using namespace inistore::detail;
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
