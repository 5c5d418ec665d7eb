#ifndef INISTORE_SRC_INIRULENAME_H
#define INISTORE_SRC_INIRULENAME_H

// The store's names compared as a profile's owner compares them: the rules
// of the row that the flags name (iniDialect.h: nameCase, sectionCase,
// sectionRestarts), for iniFileLookupAs() and the index and the edits that
// agree with it (iniIndexCreateAs(), iniPropertyUpdateAs(),
// iniPropertyEraseAs(), iniSectionEraseAs()). A rule that folds ASCII case
// and nothing else (plain's) compares with the keys of iniName.h, eight bytes
// at a time; any other compares the stored name with the one asked by
// sameName() of the row.

#include <cstddef>
#include <cstring>

#include "iniDialect.h"
#include "iniName.h"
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
  iniTextSlice text;
  iniNameKey key;  // only for NameCase::ascii
};

inline void iniRuleKeyOf(iniRuleKey &key, NameCase rule, const char *name) {
  key.rule = rule;
  key.text = iniTextSliceOf(name);
  if (rule == NameCase::ascii) {
    iniNameKeyOf(key.key, key.text);
  }
}

// Whether a stored, terminated name is the name asked for.
inline bool iniRuleMatches(const char *stored, const iniRuleKey &key) {
  if (key.rule == NameCase::ascii) {
    return iniNameMatches(stored, key.key);
  }
  return sameName(key.rule, stored, std::strlen(stored), key.text.start, key.text.length);
}

// Whether the owner of the row starts a section of this name anew where its
// header is given again (sectionRestarts), so that only the last section of
// the name holds what readers take; the row's sectionMerged never does.
inline bool iniRuleRestarts(const Dialect &row, const char *section, std::size_t length) {
  return row.sectionRestarts && !(row.sectionMerged != nullptr &&
                                  sameName(row.sectionCase, section, length, row.sectionMerged,
                                           std::strlen(row.sectionMerged)));
}

// A section name and a name asked for under a row.
struct iniRuleQuery {
  iniRuleKey section;
  iniRuleKey name;
  bool restarts;
};

inline void iniRuleQueryOf(iniRuleQuery &query, const Dialect &row, const char *section,
                           const char *name) {
  iniRuleKeyOf(query.section, row.sectionCase, section);
  iniRuleKeyOf(query.name, row.nameCase, name);
  query.restarts = iniRuleRestarts(row, query.section.text.start, query.section.text.length);
}

// What readers take for a query: the last section of the name (NULL for
// none), and the last property of the name in the sections of that name
// (only the last of them when the section restarts), with the section it lies
// in; the walk is that of walkAsReadersWeigh().
struct iniRuleTaken {
  const iniSection *last;
  const iniSection *section;
  const iniProperty *property;
};

inline iniRuleTaken iniRuleTake(const iniFile *ini, const iniRuleQuery &query) {
  iniRuleTaken taken{nullptr, nullptr, nullptr};
  for (const iniSection *s = ini->lastSection; s != nullptr; s = s->prev) {
    if (!iniRuleMatches(s->name, query.section)) {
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

}  // namespace detail
}  // namespace inistore

#endif
