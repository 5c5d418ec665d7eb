#ifndef INISTORE_SRC_INIINDEX_H
#define INISTORE_SRC_INIINDEX_H

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniName.h"
#include "iniRuleName.h"
#include "iniSip.h"
#include "iniTaken.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// Feeds the folded bytes of a key as SipHash takes a message: whole words,
// then a last word holding the bytes left over and the length in its top
// byte. Equal keys (names equal ASCII case-insensitively) feed equal words.
inline void iniSipKey(iniSip &s, const iniNameKey &key) {
  const std::uint64_t length = std::uint64_t{key.length} << 56U;
  if (key.length < 8) {
    iniSipWord(s, (key.last.folded & key.lastMask) | length);
    return;
  }
  for (std::size_t i = 0; i + 8 < key.length; i += 8) {
    iniSipWord(s, key.words[i / 8].folded);
  }
  const std::size_t left = key.length % 8;
  if (left == 0) {
    iniSipWord(s, key.last.folded);
    iniSipWord(s, length);
  } else {
    iniSipWord(s, (key.last.folded >> (8U * (8U - left))) | length);
  }
}

// A name of an index: the property and one section it lies in, whose name
// stands for every section of that name.
struct iniIndexEntry {
  const iniProperty *property;
  const iniSection *section;
};

}  // namespace detail
}  // namespace inistore

// Slots hold 0 when empty, else the upper half of the name's hash above the
// entry's number plus one. The table is a power of two at most half full, so
// a probe from any slot meets an empty one.
//
// An index made under a profile (iniIndexCreateAs(), byRule) compares names
// by its row's rules and hashes the bytes they compare (feedNameBytes()); its
// entries whose property is NULL stand for the last section of a name whose
// sections restart, so that the earlier ones are passed over.
struct iniIndex {
  std::uint64_t k0, k1;
  std::size_t mask;
  std::size_t entries;
  std::uint64_t *slots;
  inistore::detail::iniIndexEntry *entry;
  bool byRule;
  inistore::detail::NameCase sectionCase;
  inistore::detail::NameCase nameCase;
  const char *sectionDefault;  // the row's default section, NULL for none
};

namespace inistore {
namespace detail {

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

// Property records made one after another lie at a steady distance in the
// heap: the one that many steps ahead along it, in the direction of the walk,
// is requested while this one is hashed. The guessed address is only
// prefetched, never read.
inline void iniRequestAhead(const iniProperty *property, const iniProperty *following) {
  constexpr std::uintptr_t kAhead = 8;
  if (following == nullptr) {
    return;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(following);
  __builtin_prefetch(reinterpret_cast<const void *>(  // NOLINT(performance-no-int-to-ptr)
      at + kAhead * (at - reinterpret_cast<std::uintptr_t>(property))));
}

// The key of one index, its own (sipKeyFor()).
inline void iniIndexSeed(iniIndex *index) {
  const SipKey key = sipKeyFor(index);
  index->k0 = key.k0;
  index->k1 = key.k1;
}

// The properties that the counts promise, over the sections the index walks, or SIZE_MAX when a
// count is below 0 or they add up to more than an entry's number can hold.
inline std::size_t iniIndexCounted(const iniFile *ini) {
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

// The slots for a number of names: a power of two, at least twice as many.
inline std::size_t iniIndexSlotsFor(std::size_t names) {
  std::size_t slots = 2;
  while (slots < 2 * names) {
    slots *= 2;
  }
  return slots;
}

// Lays the slots and the entries out after the index in its block, all slots
// empty, for counted names; the key is set by the caller.
inline void iniIndexLayOut(iniIndex *index, std::size_t slots) {
  index->mask = slots - 1;
  index->entries = 0;
  index->byRule = false;
  index->sectionDefault = nullptr;
  index->sectionCase = NameCase::ascii;
  index->nameCase = NameCase::ascii;
  index->slots = reinterpret_cast<std::uint64_t *>(index + 1);
  index->entry = reinterpret_cast<iniIndexEntry *>(index->slots + slots);
  std::memset(index->slots, 0, slots * sizeof(std::uint64_t));
}

// A new index for `names` names, seeded and laid out with every slot empty;
// NULL with errno ENOMEM when the heap gives nothing.
inline iniIndex *iniIndexAllocate(std::size_t names) {
  const std::size_t slots = iniIndexSlotsFor(names);
  const std::size_t bytes =
      sizeof(iniIndex) + slots * sizeof(std::uint64_t) + names * sizeof(iniIndexEntry);
  auto *index = static_cast<iniIndex *>(std::malloc(bytes));
  if (index == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  iniIndexSeed(index);
  iniIndexLayOut(index, slots);
  return index;
}

// Enters every name of the handle once, with the property readers take for
// it (walkAsReadersWeigh()): a name already entered is passed over. False
// when the lists hold more than counted names.
inline bool iniIndexEnterAll(iniIndex *index, const iniFile *ini, std::size_t counted) {
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniSip prefix{};
  return walkAsReadersWeigh(
      ini,
      [&](const iniSection *section) {
        iniStoredKeyOf(sectionKey, section->name);
        prefix = iniSipStart(index->k0, index->k1);
        iniSipKey(prefix, sectionKey);
        return true;
      },
      [&](const iniSection *section, const iniProperty *property) {
        iniRequestAhead(property, property->prev);
        iniStoredKeyOf(nameKey, property->name);
        iniSip s = prefix;
        iniSipKey(s, nameKey);
        const std::uint64_t hash = iniSipEnd(s);
        const std::size_t at = iniIndexSlot(index, hash, sectionKey, nameKey);
        if (index->slots[at] != 0) {
          return true;
        }
        if (index->entries == counted) {
          return false;
        }
        index->entry[index->entries] = {property, section};
        index->slots[at] = iniSlotTag(hash) | (index->entries + 1);
        ++index->entries;
        return true;
      });
}

// Under a profile (byRule): a key's bytes fed to the hash as the rule
// compares them (nameBytes()), eight at a time where the key holds them
// folded: whole words and a last word with the count in its top byte, as
// feedNameBytes() feeds them, so that both give one hash for one name.
inline void iniRuleFeed(iniSip &s, const iniRuleKey &key) {
  if (key.hashWords) {
    iniSipKey(s, key.key);
  } else {
    feedNameBytes(key.rule, key.text.start, key.text.length,
                  [&s](std::uint64_t word) { iniSipWord(s, word); });
  }
}

// Under a profile: the slot of the entry for that section and name (name
// NULL: the entry of the section itself, for a section that restarts), or
// the empty slot where it would go.
inline std::size_t iniRuleSlot(const iniIndex *index, std::uint64_t hash, const iniRuleKey &section,
                               const iniRuleKey *name) {
  std::size_t at = static_cast<std::size_t>(hash) & index->mask;
  for (;; at = (at + 1) & index->mask) {
    const std::uint64_t slot = index->slots[at];
    if (slot == 0) {
      return at;
    }
    if ((slot & 0xFFFFFFFF00000000ULL) != iniSlotTag(hash)) {
      continue;
    }
    const iniIndexEntry &entry = index->entry[(slot & 0xFFFFFFFFU) - 1];
    if ((entry.property == nullptr) != (name == nullptr)) {
      continue;
    }
    if ((name == nullptr || iniRuleMatchesLikely(entry.property->name, *name)) &&
        iniRuleMatchesLikely(iniRuleSectionName(index->sectionDefault, entry.section->name),
                             section)) {
      return at;
    }
  }
}

}  // namespace detail
}  // namespace inistore

#endif
