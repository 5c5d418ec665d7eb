/*
 * Finds a property by hashing section and name with the index's own key and probing its slots; the
 * result points at the handle's record, so the handle must outlive its use.
 */
#include "iniIndex.h"
#include "inistore.h"

extern "C" const iniProperty *iniIndexFind(const iniIndex *index, const char *section,
                                           const char *name) {
  using namespace inistore::detail;
  if (index == nullptr || section == nullptr || name == nullptr) {
    return nullptr;
  }
  if (index->byRule) {
    iniRuleKey sectionKey;
    iniRuleKey nameKey;
    iniRuleKeyOf(nameKey, index->nameCase, name);
    const auto find = [index, &sectionKey, &nameKey](const char *asked) -> const iniProperty * {
      iniRuleKeyOf(sectionKey, index->sectionCase,
                   iniRuleSectionName(index->sectionDefault, asked));
      iniSip s = iniSipStart(index->k0, index->k1);
      // Section before name, the order enterByRule() feeds them in; swapped, the hashes would not
      // meet.
      iniRuleFeed(s, sectionKey);
      iniRuleFeed(s, nameKey);
      const std::uint64_t slot =
          index->slots[iniRuleSlot(index, iniSipEnd(s), sectionKey, &nameKey)];
      return slot == 0 ? nullptr : index->entry[(slot & 0xFFFFFFFFU) - 1].property;
    };
    // This call leaves sectionKey set, so a miss in the default section itself is not searched
    // again.
    const iniProperty *found = find(section);
    // A name missing from its section is taken from the default one.
    if (found == nullptr && index->sectionDefault != nullptr &&
        !iniRuleMatches(index->sectionDefault, sectionKey)) {
      found = find(index->sectionDefault);
    }
    return found;
  }
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniNameKeyOf(sectionKey, iniTextSliceOf(section));
  iniNameKeyOf(nameKey, iniTextSliceOf(name));
  const std::size_t at =
      iniIndexSlot(index, iniIndexHash(index, sectionKey, nameKey), sectionKey, nameKey);
  const std::uint64_t slot = index->slots[at];
  // The low half holds the entry's number plus one: 3 there leads to entry[2].
  return slot == 0 ? nullptr : index->entry[(slot & 0xFFFFFFFFU) - 1].property;
}
