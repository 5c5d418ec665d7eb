#include "iniIndex.h"
#include "inistore.h"

extern "C" const iniProperty *iniIndexFind(const iniIndex *index, const char *section,
                                           const char *name) {
  using namespace inistore::detail;
  if (index == nullptr || section == nullptr || name == nullptr) {
    return nullptr;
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
