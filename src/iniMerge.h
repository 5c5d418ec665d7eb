#ifndef INISTORE_SRC_INIMERGE_H
#define INISTORE_SRC_INIMERGE_H

// What iniTextMerge() knows of each of its three texts after one scan: the
// property lines with their values' parts, the comment lines, the sections,
// and tables that find the occurrence readers take of a property, a section
// by its name and a commented-out default ("#port = 80") by its key. Blocks
// come from malloc() and go back with release(): nothing here has a
// destructor, so that the library needs no C++ runtime.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniSip.h"
#include "inistore.h"

namespace inistore {
namespace detail {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A block of count records of that size, zeroed; nullptr when the heap gives
// nothing or the size does not fit.
inline void *zeroed(std::size_t count, std::size_t size) {
  if (count == 0) {
    count = 1;
  }
  if (count > SIZE_MAX / size) {
    return nullptr;
  }
  void *block = std::malloc(count * size);
  if (block != nullptr) {
    std::memset(block, 0, count * size);
  }
  return block;
}

// A growing array of plain records.
template <class T>
struct Rows {
  T *at = nullptr;
  std::size_t count = 0;
  std::size_t capacity = 0;

  T *add() {
    if (count == capacity && !reserve(capacity == 0 ? 64 : capacity * 2)) {
      return nullptr;
    }
    T *row = &at[count++];
    std::memset(static_cast<void *>(row), 0, sizeof(T));
    return row;
  }
  // Room for `larger` records; false when the heap gives none.
  bool reserve(std::size_t larger) {
    if (larger <= capacity) {
      return true;
    }
    if (larger > SIZE_MAX / 2 / sizeof(T)) {
      return false;
    }
    auto *grown = static_cast<T *>(std::realloc(at, larger * sizeof(T)));
    if (grown == nullptr) {
      return false;
    }
    at = grown;
    capacity = larger;
    return true;
  }
  void release() {
    std::free(at);
    at = nullptr;
    count = capacity = 0;
  }
  T &operator[](std::size_t i) const { return at[i]; }
};

// A key: a section name and a name (empty for a section), with its hash.
struct Key {
  std::uint64_t hash;
  const char *section;
  std::size_t sectionLength;
  const char *name;
  std::size_t nameLength;
};

// Eight bytes folded as foldName() folds each: A to Z to their lower case
// unless the rule is sensitive, then `-` to `_` under asciiDashIsLow (no
// byte folds to a `-`, so the order gives foldName()'s bytes).
inline std::uint64_t foldWord(NameCase rule, std::uint64_t word) {
  if (rule == NameCase::sensitive) {
    return word;
  }
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  const std::uint64_t low = word & ~high;
  // The high bit of each byte: set where its low seven bits reach 'A', and
  // where they pass 'Z'; no sum carries into the next byte.
  const std::uint64_t fromA = low + (0x80U - 'A') * ones;
  const std::uint64_t pastZ = low + (0x80U - 'Z' - 1U) * ones;
  word |= (fromA & ~pastZ & ~word & high) >> 2U;
  if (rule == NameCase::asciiDashIsLow) {
    const std::uint64_t dash = word ^ ('-' * ones);
    const std::uint64_t zero = ~(((dash & ~high) + ~high) | dash) & high;
    word ^= (zero >> 7U) * static_cast<std::uint64_t>('-' ^ '_');
  }
  return word;
}

// Feeds a name's bytes, folded under the rule, eight at a time; its length
// ends its part, so that no two keys share the bytes hashed.
inline void feedName(iniSip &s, NameCase rule, const char *bytes, std::size_t length) {
  if (keyedNames(rule)) {
    // Spellings of one name that differ in length (Samba's white space,
    // git's subsections) feed the bytes sameName() compares.
    feedNameBytes(rule, bytes, length, [&s](std::uint64_t word) { iniSipWord(s, word); });
    return;
  }
  std::size_t i = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes + i, 8);
    iniSipWord(s, foldWord(rule, word));
  }
  std::uint64_t word = 0;
  if (length > i) {
    std::memcpy(&word, bytes + i, length - i);
  }
  word = foldWord(rule, word);
#else
  std::uint64_t word = 0;
  for (; i < length; ++i) {
    word |= std::uint64_t{foldName(rule, bytes[i])} << (8U * (i % 8));
    if (i % 8 == 7) {
      iniSipWord(s, word);
      word = 0;
    }
  }
#endif
  iniSipWord(s, word | (std::uint64_t{length} << 56U));
}

// The hash of a key, its bytes folded as the dialect compares them, in two
// steps so that the properties of a section need not hash its name again.
inline iniSip keyStart(SipKey sip, const Dialect &dialect, const char *section,
                       std::size_t sectionLength) {
  iniSip s = iniSipStart(sip.k0, sip.k1);
  feedName(s, dialect.sectionCase, section, sectionLength);
  return s;
}

inline std::uint64_t keyEnd(iniSip s, const Dialect &dialect, const char *name,
                            std::size_t nameLength) {
  feedName(s, dialect.nameCase, name, nameLength);
  return iniSipEnd(s);
}

inline std::uint64_t keyHash(SipKey sip, const Dialect &dialect, const char *section,
                             std::size_t sectionLength, const char *name, std::size_t nameLength) {
  return keyEnd(keyStart(sip, dialect, section, sectionLength), dialect, name, nameLength);
}

// Bytes alike are the same name under every rule; sameName() is asked only
// when they differ, and of two lengths only under a rule whose spellings of
// one name may differ in length.
inline bool sameSpelling(NameCase rule, const char *a, std::size_t aLength, const char *b,
                         std::size_t bLength) {
  if (aLength == bLength && (aLength == 0 || a == b || std::memcmp(a, b, aLength) == 0)) {
    return true;
  }
  return (aLength == bLength || keyedNames(rule)) && sameName(rule, a, aLength, b, bLength);
}

inline bool sameKey(const Dialect &dialect, const Key &a, const Key &b) {
  return a.hash == b.hash &&
         sameSpelling(dialect.sectionCase, a.section, a.sectionLength, b.section,
                      b.sectionLength) &&
         sameSpelling(dialect.nameCase, a.name, a.nameLength, b.name, b.nameLength);
}

// Open addressing over the numbers of records (plus one; 0 is free), never
// more than three quarters full. Each slot holds the high half of its key's
// hash beside the number, so that a probe reads a record only when the
// halves agree: a look-up in a large table costs the miss on its slot, not
// one on every record it passes, and the slots take 8 bytes each. A key
// given again takes its slot: the table finds the last record of each key,
// the occurrence readers take.
struct KeySlot {
  std::uint32_t tag;    // the hash's high half
  std::uint32_t index;  // the record's number plus one
};

constexpr std::uint32_t tagOf(std::uint64_t hash) {
  return static_cast<std::uint32_t>(hash >> 32U);
}

struct KeyTable {
  KeySlot *slots = nullptr;
  std::size_t slotCount = 0;
  std::size_t used = 0;

  // keyOf(i) gives record i's key, whose hash is `hash`; the record is read
  // only when a slot's tag agrees. The number of the record whose slot the
  // key took goes to *replaced, kNone when it had none.
  template <class KeyOf>
  bool put(const Dialect &dialect, std::uint64_t hash, std::size_t index, KeyOf keyOf,
           std::size_t *replaced = nullptr) {
    if (((used + 1) * 4 > slotCount * 3 && !grow(slotCount == 0 ? 64 : slotCount * 2, keyOf)) ||
        index >= UINT32_MAX) {
      return false;
    }
    const std::uint32_t tag = tagOf(hash);
    std::size_t at = hash & (slotCount - 1);
    for (; slots[at].index != 0; at = (at + 1) & (slotCount - 1)) {
      if (slots[at].tag == tag && sameKey(dialect, keyOf(slots[at].index - 1), keyOf(index))) {
        if (replaced != nullptr) {
          *replaced = slots[at].index - 1;
        }
        slots[at].index = static_cast<std::uint32_t>(index + 1);
        return true;
      }
    }
    if (replaced != nullptr) {
      *replaced = kNone;
    }
    slots[at] = {tag, static_cast<std::uint32_t>(index + 1)};
    ++used;
    return true;
  }

  template <class KeyOf>
  std::size_t find(const Dialect &dialect, const Key &key, KeyOf keyOf) const {
    if (slotCount == 0) {
      return kNone;
    }
    const std::uint32_t tag = tagOf(key.hash);
    for (std::size_t at = key.hash & (slotCount - 1); slots[at].index != 0;
         at = (at + 1) & (slotCount - 1)) {
      if (slots[at].tag == tag && sameKey(dialect, keyOf(slots[at].index - 1), key)) {
        return slots[at].index - 1;
      }
    }
    return kNone;
  }

  // Room for count keys in all, so that putting them never grows the table.
  template <class KeyOf>
  bool reserve(std::size_t count, KeyOf keyOf) {
    std::size_t larger = slotCount == 0 ? 64 : slotCount;
    if (count >= UINT32_MAX) {
      return false;
    }
    while (larger / 4 * 3 < count) {
      if (larger > SIZE_MAX / 8 / sizeof(KeySlot)) {
        return false;
      }
      larger *= 2;
    }
    return larger == slotCount || grow(larger, keyOf);
  }

  // Brings the slot a key with this hash starts at into the cache, so that
  // a loop putting many keys waits on several misses at once, not on each.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots[hash & (slotCount - 1)], 1); }

  template <class KeyOf>
  bool grow(std::size_t larger, KeyOf keyOf) {
    if (larger > SIZE_MAX / 4 / sizeof(KeySlot)) {
      return false;
    }
    // calloc(): a fresh block from the kernel comes zeroed, with no pass.
    auto *grown = static_cast<KeySlot *>(std::calloc(larger, sizeof(KeySlot)));
    if (grown == nullptr) {
      return false;
    }
    for (std::size_t i = 0; i < slotCount; ++i) {
      if (slots[i].index != 0) {
        std::size_t at = keyOf(slots[i].index - 1).hash & (larger - 1);
        while (grown[at].index != 0) {
          at = (at + 1) & (larger - 1);
        }
        grown[at] = slots[i];
      }
    }
    std::free(slots);
    slots = grown;
    slotCount = larger;
    return true;
  }

  void release() {
    std::free(slots);
    slots = nullptr;
    slotCount = used = 0;
  }
};

// A property line (or a name without a value), with its continuation lines.
// Offsets count from the text's first byte.
struct MergeProperty {
  Key key;
  std::size_t section;    // its section's record
  std::size_t number;     // of its line
  std::size_t lineAt;     // its line's first byte
  std::size_t extentEnd;  // after the line end of its last line
  std::size_t endLength;  // of its last line's line end
  std::size_t nameEnd;
  std::size_t valueAt, valueLength;  // its own line's part
  std::size_t lineTextEnd;  // the end of its own line's trimmed text: after a `\` that continues it
  std::size_t valueEnd;     // end of the last continuation's part: the value's bytes
  std::size_t partFirst, partCount;  // its continuations' parts
  std::size_t indentLength;
  const char *separator;
  std::size_t separatorLength;
  std::size_t runFirst, runCount;    // the comment lines directly above it
  std::size_t freeFirst, freeCount;  // the comment blocks above those, a blank line after each
  bool blankAbove;                   // a blank line stands directly above those
  bool bare;
  std::size_t previous;  // the property line before it in a section of its name
  std::size_t last;      // the occurrence readers take of its key
};

// A continuation's part.
struct MergePart {
  std::size_t at, length;
  std::size_t lineAt;  // its line's first byte: the indentation runs up to `at`
};

// A comment line.
struct MergeComment {
  std::size_t lineAt, textAt, textLength, extentEnd, number;
  std::size_t section;
  bool fallback;  // a commented-out default
};

// A comment block that stands free: a blank line after its last line.
struct MergeBlock {
  std::size_t first, count;  // its comment lines
};

// A header, with the lines after it up to the next header's block.
struct MergeHeader {
  std::size_t section;
  std::size_t number;
  std::size_t headerAt, headerEnd;   // its line, its line end included
  std::size_t runFirst, runCount;    // comment lines directly above it
  std::size_t freeFirst, freeCount;  // the comment blocks above those
  std::size_t blockAt, blockEnd;     // from its comment lines to the next header's
  std::size_t next;                  // the next header of its section name, kNone for none
};

// A section name, all the sections of that name together.
struct MergeSection {
  Key key;                          // the name as its first header spells it (empty name: none)
  bool headed;                      // false for the lines before the first header
  std::size_t number;               // of its first header
  std::size_t headerAt, headerEnd;  // its first header's line, its line end included
  std::size_t headerTextAt, headerTextLength;
  std::size_t runFirst, runCount;  // comment lines directly above the first header
  std::size_t blockAt;             // where the first header's block begins: its comment lines
  std::size_t blockEnd;            // where the last section of the name ends: before the comment
                                   // lines directly above the next header, or the text's end
  std::size_t blockEndNumber;      // the last line before blockEnd, 0 for none
  std::size_t previous;            // the section name first met before it, kNone for none
  std::size_t firstProperty, lastProperty;
  std::size_t properties;
  std::size_t headers;                  // how many headers of the name the text has
  std::size_t firstHeader, lastHeader;  // kNone for none
  // Under a row whose owner starts the section anew at a repeated header,
  // the lines before the last header of the name are no longer read: the
  // live part begins there.
  bool restarts;
  std::size_t liveAt;
};

// A commented-out default: a comment line that reads as a property once its
// comment bytes and the white space after them are left off.
struct MergeDefault {
  Key key;
  std::size_t comment;
};

struct MergeText {
  const char *text;
  std::size_t length;
  std::size_t mark;
  Rows<MergeProperty> properties;
  Rows<MergePart> parts;
  Rows<MergeComment> comments;
  Rows<MergeSection> sections;
  Rows<MergeDefault> defaults;
  Rows<MergeHeader> headers;
  Rows<MergeBlock> blocks;
  std::size_t tailFirst, tailCount;  // the comment blocks after the last property or header
  KeyTable propertyTable, sectionTable, defaultTable;
  const char *firstEnd;  // the text's first line end, nullptr for none
  std::size_t firstEndLength;
  std::size_t lastEndLength;  // of its last line; kNone for an empty text
  std::size_t lastNumber;     // its last line's number, 0 for an empty text
  // Samba: its last line, a value's, ends in a `\\` with no line end after
  // it, which is data there and would continue the line before any line
  // put after it.
  bool lastData;
  std::size_t firstProperty;  // with a separator, kNone for none
  // Where the next look-up of a property or section looks first: the
  // record after the one the last look-up found. The passes look keys up in
  // the order of another text, which mostly runs as this one.
  mutable std::size_t propertyHint, sectionHint;

  void release() {
    properties.release();
    parts.release();
    comments.release();
    sections.release();
    defaults.release();
    headers.release();
    blocks.release();
    propertyTable.release();
    sectionTable.release();
    defaultTable.release();
  }
};

}  // namespace detail
}  // namespace inistore

#endif
