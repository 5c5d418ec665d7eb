#include "iniIndex.h"
#include "inistore.h"

extern "C" const iniProperty *iniIndexFind(const iniIndex *index, const char *section,
                                           const char *name) {
  using namespace inistore::detail;
  if (index == nullptr || section == nullptr || name == nullptr) {
    return nullptr;
  }
  if (index->byRule) {
    const iniTextSlice sectionText = iniTextSliceOf(section);
    const iniTextSlice nameText = iniTextSliceOf(name);
    const iniSip prefix = iniRuleSectionSip(index, sectionText.start, sectionText.length);
    const std::size_t at =
        iniRuleSlot(index, iniRuleNameHash(index, prefix, nameText.start, nameText.length),
                    sectionText, nameText.start, nameText.length);
    const std::uint64_t slot = index->slots[at];
    return slot == 0 ? nullptr : index->entry[(slot & 0xFFFFFFFFU) - 1].property;
  }
  iniNameKey sectionKey;
  iniNameKey nameKey;
  iniNameKeyOf(sectionKey, iniTextSliceOf(section));
  iniNameKeyOf(nameKey, iniTextSliceOf(name));
  const std::size_t at =
      iniIndexSlot(index, iniIndexHash(index, sectionKey, nameKey), sectionKey, nameKey);
  const std::uint64_t slot = index->slots[at];
  return slot == 0 ? nullptr : index->entry[(slot & 0xFFFFFFFFU) - 1].property;
}
