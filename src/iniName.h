#ifndef INISTORE_SRC_ININAME_H
#define INISTORE_SRC_ININAME_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "iniDialect.h"
#include "iniText.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// The store compares names by folding ASCII letters eight bytes at a time:
// the rule of the dialect's table for names and for section names.
static_assert(plain.nameCase == NameCase::ascii && plain.sectionCase == NameCase::ascii,
              "the store's name keys fold A-Z to a-z and nothing else");

// The part of a caller's text that an insert would store: its first
// INI_TEXT_MAX characters (fewer when it ends sooner) without the ASCII white
// space at either end. The text itself is only read; the slice holds no NUL.
struct iniTextSlice {
  const char *start;
  std::size_t length;
};

inline iniTextSlice iniTextSliceOf(const char *text) {
  std::size_t end = strnlen(text, INI_TEXT_MAX);
  std::size_t start = 0;
  while (start < end && iniIsSpace(text[start])) {
    ++start;
  }
  while (end > start && iniIsSpace(text[end - 1])) {
    --end;
  }
  return {text + start, end - start};
}

// Eight bytes from bytes on, the first of them the lowest.
inline std::uint64_t iniWordAt(const void *bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// 0x80 in each byte of the word from first to first + 25 (below 0x80), 0
// elsewhere. No sum carries into the next byte.
inline std::uint64_t iniLettersFrom(std::uint64_t word, unsigned char first) {
  const std::uint64_t ones = 0x0101010101010101ULL;
  const std::uint64_t low = word & (0x7FU * ones);
  const std::uint64_t fromFirst = low + (0x80U - first) * ones;
  const std::uint64_t pastLast = low + (0x80U - first - 26U) * ones;
  return fromFirst & ~pastLast & ~word & (0x80U * ones);
}

// Eight bytes of a name to look up, folded once: a stored word w matches
// where (w | letters) == folded, letters holding 0x20 under a-z, so the
// stored side needs no folding. A-Z become a-z, every other byte, 0x80 to
// 0xFF included, stays as it is.
struct iniKeyWord {
  std::uint64_t folded;
  std::uint64_t letters;
};

inline iniKeyWord iniKeyWordOf(std::uint64_t word) {
  const std::uint64_t folded = word | (iniLettersFrom(word, 'A') >> 2U);
  return {folded, iniLettersFrom(folded, 'a') >> 2U};
}

// Whether the stored word differs from the key word in the bytes of mask.
inline bool iniWordDiffers(const char *stored, iniKeyWord key, std::uint64_t mask) {
  return (((iniWordAt(stored) | key.letters) ^ key.folded) & mask) != 0;
}

// A name to look up, taken apart for iniNameMatches(). Names shorter than
// eight bytes are one masked word; longer ones are whole words from the
// start on and one last word that ends with the name and may overlap the
// one before it. No byte of the name is NUL.
struct iniNameKey {
  std::size_t length;
  std::uint64_t lastMask;
  iniKeyWord last;
  iniKeyWord words[INI_TEXT_MAX / 8];
};

// The slice is read byte by byte when it is short and eight bytes at a time
// otherwise, never outside itself.
inline void iniNameKeyOf(iniNameKey &key, iniTextSlice name) {
  key.length = name.length;
  if (name.length < 8) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < name.length; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(name.start[i])} << (8U * i);
    }
    key.lastMask = (std::uint64_t{1} << (8U * name.length)) - 1U;
    key.last = iniKeyWordOf(word);
    return;
  }
  for (std::size_t i = 0; i + 8 < name.length; i += 8) {
    key.words[i / 8] = iniKeyWordOf(iniWordAt(name.start + i));
  }
  key.lastMask = ~std::uint64_t{0};
  key.last = iniKeyWordOf(iniWordAt(name.start + name.length - 8));
}

// Whether a stored, terminated name equals the key, ASCII case-insensitively.
// Its words are compared in order and the first difference ends the
// comparison. The bytes of a field after its terminator are never written,
// yet a word may take some of them in: the terminator before them always
// differs from the key, which has no NUL, so no result and no branch depends
// on them, and no word is read that starts after the terminator. The
// terminator is looked at only once every byte before it has matched.
inline bool iniNameMatches(const char *stored, const iniNameKey &key) {
  const std::size_t length = key.length;
  std::size_t i = 0;
  if (length >= 8) {
    for (; i + 8 < length; i += 8) {
      if (iniWordDiffers(stored + i, key.words[i / 8], ~std::uint64_t{0})) {
        return false;
      }
    }
    i = length - 8;
  }
  return !iniWordDiffers(stored + i, key.last, key.lastMask) && stored[length] == '\0';
}

// The first property of the section with that name, or NULL.
inline iniProperty *iniPropertyNamed(const iniSection *section, iniTextSlice name) {
  iniNameKey key;
  iniNameKeyOf(key, name);
  iniProperty *property = section->firstProperty;
  while (property != nullptr && !iniNameMatches(property->name, key)) {
    property = property->next;
  }
  return property;
}

}  // namespace detail
}  // namespace inistore

#endif
