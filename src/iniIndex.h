#ifndef INISTORE_SRC_INIINDEX_H
#define INISTORE_SRC_INIINDEX_H

#include <cstddef>
#include <cstdint>

#include "iniName.h"
#include "inistore.h"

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

// Feeds the folded words of a key, then its length: equal keys (names equal
// ASCII case-insensitively) feed equal words, and the length keeps "a" then
// "bc" apart from "ab" then "c".
inline void iniSipKey(iniSip &s, const iniNameKey &key) {
  if (key.length >= 8) {
    for (std::size_t i = 0; i + 8 < key.length; i += 8) {
      iniSipWord(s, key.words[i / 8].folded);
    }
  }
  iniSipWord(s, key.last.folded & key.lastMask);
  iniSipWord(s, key.length);
}

// A name of an index: the property and one section it lies in, whose name
// stands for every section of that name.
struct iniIndexEntry {
  const iniProperty *property;
  const iniSection *section;
};

// Slots hold 0 when empty, else the upper half of the name's hash above the
// entry's number plus one. The table is a power of two at most half full, so
// a probe from any slot meets an empty one.
struct iniIndex {
  std::uint64_t k0, k1;
  std::size_t mask;
  std::size_t entries;
  std::uint64_t *slots;
  iniIndexEntry *entry;
};

inline std::uint64_t iniIndexHash(const iniIndex *index, const iniNameKey &section,
                                  const iniNameKey &name) {
  iniSip s = iniSipStart(index->k0, index->k1);
  iniSipKey(s, section);
  iniSipKey(s, name);
  return iniSipEnd(s);
}

inline std::uint64_t iniSlotTag(std::uint64_t hash) { return hash & 0xFFFFFFFF00000000ULL; }

// The slot of the name, or the empty slot where it would go.
inline std::size_t iniIndexSlot(const iniIndex *index, std::uint64_t hash,
                                const iniNameKey &section, const iniNameKey &name) {
  std::size_t at = static_cast<std::size_t>(hash) & index->mask;
  for (;; at = (at + 1) & index->mask) {
    const std::uint64_t slot = index->slots[at];
    if (slot == 0) {
      return at;
    }
    if ((slot & 0xFFFFFFFF00000000ULL) == iniSlotTag(hash)) {
      const iniIndexEntry &entry = index->entry[(slot & 0xFFFFFFFFU) - 1];
      if (iniNameMatches(entry.property->name, name) &&
          iniNameMatches(entry.section->name, section)) {
        return at;
      }
    }
  }
}

// The key of a stored, terminated name of at most INI_TEXT_MAX characters.
inline void iniStoredKeyOf(iniNameKey &key, const char *name) {
  iniNameKeyOf(key, {name, strnlen(name, INI_TEXT_MAX)});
}

#endif
