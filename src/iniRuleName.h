#ifndef INISTORE_SRC_INIRULENAME_H
#define INISTORE_SRC_INIRULENAME_H

// The store's names compared as a profile's owner compares them: the rules
// of the row that the flags name (iniDialect.h: nameCase, sectionCase,
// sectionRestarts), for iniFileLookupAs() and the index and the edits that
// agree with it (iniIndexCreateAs(), iniPropertyUpdateAs(),
// iniPropertyEraseAs(), iniSectionEraseAs()). A rule that folds at most A-Z
// (plain's, git's names, the case-sensitive ones) compares with keys of the
// form of iniName.h, eight bytes at a time; MySQL's, Samba's and git's section
// names compare byte by byte, as sameName() of the row does.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "iniDialect.h"
#include "iniName.h"
#include "iniSip.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// The flags the routines taking a profile accept: those of the readers
// (iniFileParse(), iniTextScan()), with a profile the library has.
inline bool iniRuleFlagsKnown(int flags) {
  return (flags & ~(INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS |
                    INI_DIALECT_MASK)) == 0 &&
         profileKnown(flags);
}

// A name asked for, trimmed and cut as the store keeps names, and how it is
// compared.
struct iniRuleKey {
  NameCase rule;
  bool byWords;    // compared by `key`, eight bytes at a time
  bool hashWords;  // `key` holds the bytes that nameBytes() gives, for a hash
  iniTextSlice text;
  iniNameKey key;
};

// Whether a rule compares each byte of a name with the byte at its place,
// folding at most A-Z to a-z: the rule's key is then words of iniName.h, so
// that a stored name is compared as plain's are.
constexpr bool iniRuleByWords(NameCase rule) {
  return rule == NameCase::ascii || rule == NameCase::sensitive;
}

// The key of iniName.h for such a rule: the bytes folded as the rule folds
// them, and 0x20 under each a-z that the rule folds at its place, so that a
// stored word w matches where (w | letters) == folded. Under the other rules
// (for a name without white space) the folded bytes serve the hash alone.
inline void iniRuleWordsOf(iniNameKey &key, NameCase rule, iniTextSlice name) {
  // Only the bytes of the name and the eight after them are read, those
  // after it masked off.
  unsigned char folded[INI_TEXT_MAX + 8];
  unsigned char letters[INI_TEXT_MAX + 8];
  std::memset(folded + name.length, 0, 8);
  std::memset(letters + name.length, 0, 8);
  for (std::size_t i = 0; i < name.length; ++i) {
    folded[i] = foldName(rule, name.start[i]);
    letters[i] = rule != NameCase::sensitive && folded[i] >= 'a' && folded[i] <= 'z' ? 0x20 : 0;
  }
  key.length = name.length;
  if (name.length < 8) {
    key.lastMask = (std::uint64_t{1} << (8U * name.length)) - 1U;
    key.last = {iniWordAt(folded), iniWordAt(letters)};
    return;
  }
  for (std::size_t i = 0; i + 8 < name.length; i += 8) {
    key.words[i / 8] = {iniWordAt(folded + i), iniWordAt(letters + i)};
  }
  key.lastMask = ~std::uint64_t{0};
  key.last = {iniWordAt(folded + name.length - 8), iniWordAt(letters + name.length - 8)};
}

// Whether the bytes of a name hold white space.
inline bool iniRuleHasSpace(iniTextSlice name) {
  for (std::size_t i = 0; i < name.length; ++i) {
    if (kAsciiSpace.has(name.start[i])) {
      return true;
    }
  }
  return false;
}

inline void iniRuleKeyOf(iniRuleKey &key, NameCase rule, const char *name) {
  key.rule = rule;
  key.byWords = iniRuleByWords(rule);
  key.text = iniTextSliceOf(name);
  // A name without white space gives the bytes it folds to, whatever the
  // rule: they can be hashed a word at a time even where the comparison
  // goes byte by byte.
  key.hashWords = key.byWords || !keyedNames(rule) || !iniRuleHasSpace(key.text);
  if (rule == NameCase::ascii) {
    iniNameKeyOf(key.key, key.text);
  } else if (key.hashWords) {
    iniRuleWordsOf(key.key, rule, key.text);
  } else {
    // Never read under this rule; set so that no compiler takes it for read
    // unset.
    key.key.length = 0;
    key.key.lastMask = 0;
    key.key.last = {0, 0};
  }
}

// Whether a stored, terminated name is the name asked for. Under the other
// rules (MySQL's `-` = `_`, Samba's white space) the bytes are compared in
// order and the first that differs ends the comparison: the stored
// terminator differs from every byte asked (none is NUL, none folds to NUL),
// so the stored name is read no further than its terminator. Where the rule
// leaves white space out, the bytes up to the first white space of either
// are compared so, and nameBytes() takes the rest.
inline bool iniRuleMatches(const char *stored, const iniRuleKey &key) {
  if (key.byWords) {
    return iniNameMatches(stored, key.key);
  }
  const NameCase rule = key.rule;
  const char *asked = key.text.start;
  const std::size_t length = key.text.length;
  if (dropsBytes(rule) && length > 0) {
    // Names of one file often differ only at their end (share1, share2),
    // where neither holds white space: the name asked is trimmed of it.
    const std::size_t storedLength = std::strlen(stored);
    if (storedLength > 0 && !kAsciiSpace.has(stored[storedLength - 1]) &&
        foldName(rule, stored[storedLength - 1]) != foldName(rule, asked[length - 1])) {
      return false;
    }
  }
  std::size_t i = 0;
  for (; i < length; ++i) {
    if (keyedNames(rule) && (kAsciiSpace.has(asked[i]) || kAsciiSpace.has(stored[i]))) {
      return sameName(rule, stored + i, std::strlen(stored + i), asked + i, length - i);
    }
    if (foldName(rule, stored[i]) != foldName(rule, asked[i])) {
      return false;
    }
  }
  if (keyedNames(rule) && stored[i] != '\0') {
    return sameName(rule, stored + i, std::strlen(stored + i), asked + i, 0);
  }
  return stored[i] == '\0';
}

// iniRuleMatches() where a match is likely (the index, once a slot's tag
// matched): a name whose bytes fold to the key's words is the name asked for
// under every rule, so the word comparison is tried first.
inline bool iniRuleMatchesLikely(const char *stored, const iniRuleKey &key) {
  return (key.hashWords && iniNameMatches(stored, key.key)) ||
         (!key.byWords && iniRuleMatches(stored, key));
}

// Whether the owner of the row starts a section of this name anew where its
// header is given again (sectionRestarts), so that only the last section of
// the name holds what readers take of the names a restart forgets; the row's
// sectionMerged never does.
inline bool iniRuleRestarts(const Dialect &row, const char *section, std::size_t length) {
  return sectionRestartsOf(row, section, length);
}

// A section name and a name asked for under a row.
struct iniRuleQuery {
  iniRuleKey section;
  iniRuleKey name;
  bool restarts;
  const char *sectionDefault;  // the row's default section, NULL for none
};

// The name a section stands under for a row with a default section
// (OpenSSL's `default`): the lines before the first header, the section
// with the empty name, are one section with it.
inline const char *iniRuleSectionName(const char *sectionDefault, const char *name) {
  return sectionDefault != nullptr && name[0] == '\0' ? sectionDefault : name;
}

inline void iniRuleQueryOf(iniRuleQuery &query, const Dialect &row, const char *section,
                           const char *name) {
  query.sectionDefault = row.sectionDefault;
  iniRuleKeyOf(query.section, row.sectionCase, iniRuleSectionName(row.sectionDefault, section));
  iniRuleKeyOf(query.name, row.nameCase, name);
  query.restarts = iniRuleRestarts(row, query.section.text.start, query.section.text.length) &&
                   restartForgetsName(row, query.name.text.start, query.name.text.length);
}

// What readers take for a query: the last section of the name (NULL for
// none), and the last property of the name in the sections of that name
// (only the last of them when a restart of the section forgets the name), with the section it lies
// in; the walk is that of walkAsReadersWeigh().
struct iniRuleTaken {
  const iniSection *last;
  const iniSection *section;
  const iniProperty *property;
};

inline iniRuleTaken iniRuleTake(const iniFile *ini, const iniRuleQuery &query) {
  iniRuleTaken taken{nullptr, nullptr, nullptr};
  for (const iniSection *s = ini->lastSection; s != nullptr; s = s->prev) {
    if (!iniRuleMatches(iniRuleSectionName(query.sectionDefault, s->name), query.section)) {
      continue;
    }
    if (taken.last == nullptr) {
      taken.last = s;
    }
    for (const iniProperty *p = s->lastProperty; p != nullptr; p = p->prev) {
      if (iniRuleMatches(p->name, query.name)) {
        taken.section = s;
        taken.property = p;
        return taken;
      }
    }
    if (query.restarts) {
      break;
    }
  }
  return taken;
}

// What readers take for a section and a name under a row: the query's
// property, else, under a row with a default section, the name's in that
// section (OpenSSL takes a name missing from a section from `default`).
inline const iniProperty *iniRuleLookUp(const iniFile *ini, const Dialect &row, const char *section,
                                        const char *name) {
  iniRuleQuery query;
  iniRuleQueryOf(query, row, section, name);
  const iniProperty *taken = iniRuleTake(ini, query).property;
  if (taken != nullptr || row.sectionDefault == nullptr ||
      iniRuleMatches(row.sectionDefault, query.section)) {
    return taken;
  }
  iniRuleQueryOf(query, row, row.sectionDefault, name);
  return iniRuleTake(ini, query).property;
}

// A stored name and its length, for the listings.
struct iniRuleName {
  const char *text;
  std::size_t length;
};

// The slots of iniRuleFirsts() for `count` names: a power of two at least
// twice the count, so that the table is at most half full; 0 when there are
// too many names to count them so.
inline std::size_t iniRuleSlotCount(std::size_t count) {
  std::size_t slots = 16;
  while (slots / 2 < count) {
    if (slots > SIZE_MAX / 2) {
      return 0;
    }
    slots *= 2;
  }
  return slots;
}

// Which of `count` stored names, in their order, is the first of its name
// under a rule: first[i] for each. A table of open addressing over the
// names (the number of a name plus one; 0 is free), keyed for the call so
// that names written to collide cannot make it walk: in expected time
// linear in the names. `slots` is room for slotCount places, a power of two
// from iniRuleSlotCount().
inline void iniRuleFirsts(NameCase rule, const iniRuleName *names, std::size_t count,
                          std::size_t *slots, std::size_t slotCount, bool *first) {
  std::memset(slots, 0, slotCount * sizeof(std::size_t));
  const SipKey key = sipKeyFor(slots);
  for (std::size_t i = 0; i < count; ++i) {
    const iniRuleName name = names[i];
    std::size_t at =
        static_cast<std::size_t>(sipNameHash(key, rule, name.text, name.length)) & (slotCount - 1);
    first[i] = true;
    for (; slots[at] != 0; at = (at + 1) & (slotCount - 1)) {
      const iniRuleName seen = names[slots[at] - 1];
      if (sameName(rule, seen.text, seen.length, name.text, name.length)) {
        first[i] = false;
        break;
      }
    }
    if (first[i]) {
      slots[at] = i + 1;
    }
  }
}

// Whether a record of the store is a comment kept by INI_READ_COMMENTS under
// the row: a name that begins with one of the row's comment starts and an
// empty value (a line that begins so is a comment, never a name).
inline bool iniRuleKeptComment(const Dialect &row, const iniProperty *property) {
  return row.commentStart.has(property->name[0]) && property->value[0] == '\0';
}

}  // namespace detail
}  // namespace inistore

#endif
