#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include "iniIndex.h"
#include "inistore.h"

extern "C" iniIndex *iniIndexCreate(const iniFile *ini) {
  using namespace inistore::detail;
  if (ini == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  const std::size_t counted = iniIndexCounted(ini);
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
  iniIndexSeed(index);
  iniIndexLayOut(index, slots);
  if (!iniIndexEnterAll(index, ini, counted)) {
    std::free(index);
    errno = EINVAL;
    return nullptr;
  }
  return index;
}
