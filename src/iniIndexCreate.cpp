/*
 * Builds a hash index of a handle's names in one block, sized from the sections' counts.
 */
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
  iniIndex *index = iniIndexAllocate(counted);
  if (index == nullptr) {
    return nullptr;
  }
  // The block has room for counted entries; lists with more distinct names than that are refused.
  if (!iniIndexEnterAll(index, ini, counted)) {
    std::free(index);
    errno = EINVAL;
    return nullptr;
  }
  return index;
}
