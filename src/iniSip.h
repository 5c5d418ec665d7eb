#ifndef INISTORE_SRC_INISIP_H
#define INISTORE_SRC_INISIP_H

// SipHash for the tables of names (the index, the listings of
// iniTextLookup()), and the random key each table gets.

#include <sys/auxv.h>
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "iniDialect.h"

namespace inistore {
namespace detail {

// SipHash-1-3 over whole 64-bit words: one round per word, three to finish.
// Keyed with 128 bits, it gives a file's author no way to choose names that
// collide without knowing the key.
struct iniSip {
  std::uint64_t v0, v1, v2, v3;
};

inline std::uint64_t iniRotate(std::uint64_t x, unsigned bits) {
  return (x << bits) | (x >> (64U - bits));
}

inline void iniSipRound(iniSip &s) {
  s.v0 += s.v1;
  s.v1 = iniRotate(s.v1, 13) ^ s.v0;
  s.v0 = iniRotate(s.v0, 32);
  s.v2 += s.v3;
  s.v3 = iniRotate(s.v3, 16) ^ s.v2;
  s.v0 += s.v3;
  s.v3 = iniRotate(s.v3, 21) ^ s.v0;
  s.v2 += s.v1;
  s.v1 = iniRotate(s.v1, 17) ^ s.v2;
  s.v2 = iniRotate(s.v2, 32);
}

inline iniSip iniSipStart(std::uint64_t k0, std::uint64_t k1) {
  return {k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
}

inline void iniSipWord(iniSip &s, std::uint64_t word) {
  s.v3 ^= word;
  iniSipRound(s);
  s.v0 ^= word;
}

inline std::uint64_t iniSipEnd(iniSip s) {
  s.v2 ^= 0xFF;
  iniSipRound(s);
  iniSipRound(s);
  iniSipRound(s);
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

struct SipKey {
  std::uint64_t k0, k1;
};

// The key of one table: SipHash, keyed with the 16 random bytes that the
// kernel hands every process at exec (AT_RANDOM), of the table's address and
// a clock read. A file's author knows none of them, two tables get different
// keys, and no system call is made: getrandom() costs more than indexing a
// small file. Without AT_RANDOM the key comes from getrandom(), and without
// that from the address and the clock alone. errno is left as it was.
inline SipKey sipKeyFor(const void *table) {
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
  iniSipWord(s, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(table)));
  iniSipWord(s, static_cast<std::uint64_t>(now.tv_sec));
  iniSipWord(s, static_cast<std::uint64_t>(now.tv_nsec));
  SipKey key{};
  key.k0 = iniSipEnd(s);
  iniSipWord(s, key.k0);
  key.k1 = iniSipEnd(s);
  return key;
}

// The hash of a name of any length, its bytes folded as the rule compares
// them: whole words of eight bytes, the first the lowest, then the bytes
// left over with the length in the top byte, as SipHash takes a message.
inline std::uint64_t sipNameHash(SipKey key, NameCase rule, const char *name, std::size_t length) {
  iniSip s = iniSipStart(key.k0, key.k1);
  if (keyedNames(rule)) {
    feedNameBytes(rule, name, length, [&s](std::uint64_t word) { iniSipWord(s, word); });
    return iniSipEnd(s);
  }
  std::uint64_t word = 0;
  std::size_t i = 0;
  for (; i < length; ++i) {
    word |= std::uint64_t{foldName(rule, name[i])} << (8U * (i % 8));
    if (i % 8 == 7) {
      iniSipWord(s, word);
      word = 0;
    }
  }
  iniSipWord(s, word | (std::uint64_t{length} << 56U));
  return iniSipEnd(s);
}

}  // namespace detail
}  // namespace inistore

#endif
