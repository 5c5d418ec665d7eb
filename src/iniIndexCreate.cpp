#include <sys/auxv.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "iniIndex.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// The key of one index: SipHash, keyed with the 16 random bytes that the
// kernel hands every process at exec (AT_RANDOM), of the index's address and
// a clock read. A file's author knows none of them, two indexes get different
// keys, and no system call is made: getrandom() costs more than indexing a
// small file. Without AT_RANDOM the key comes from getrandom(), and without
// that from the address and the clock alone.
void seedOf(iniIndex *index) {
  std::uint64_t secret[2] = {0, 0};
  const int saved = errno;
  const auto *random =
      reinterpret_cast<const unsigned char *>(  // NOLINT(performance-no-int-to-ptr)
          getauxval(AT_RANDOM));
  if (random != nullptr) {
    std::memcpy(secret, random, sizeof secret);
  } else if (getrandom(secret, sizeof secret, GRND_NONBLOCK) !=
             static_cast<ssize_t>(sizeof secret)) {
    secret[0] = 0;
    secret[1] = 0;
  }
  errno = saved;
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  iniSip s = iniSipStart(secret[0], secret[1]);
  iniSipWord(s, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(index)));
  iniSipWord(s, static_cast<std::uint64_t>(now.tv_sec));
  iniSipWord(s, static_cast<std::uint64_t>(now.tv_nsec));
  index->k0 = iniSipEnd(s);
  iniSipWord(s, index->k0);
  index->k1 = iniSipEnd(s);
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
