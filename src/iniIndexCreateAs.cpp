#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniIndex.h"
#include "iniRuleName.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// Enters, walking as readers weigh, every name of the sections readers take
// with the property they take for it: of a section whose sections restart,
// the last (which has an entry of its own) and the names a restart keeps of
// the others, else every section of the name. False when the lists hold more properties than
// counted.
bool enterByRule(iniIndex *index, const Dialect &row, const iniFile *ini, std::size_t counted) {
  std::size_t properties = 0;
  iniRuleKey sectionKey;
  iniRuleKey nameKey;
  for (const iniSection *section = ini->lastSection; section != nullptr; section = section->prev) {
    iniRuleKeyOf(sectionKey, row.sectionCase,
                 iniRuleSectionName(row.sectionDefault, section->name));
    iniSip prefix = iniSipStart(index->k0, index->k1);
    iniRuleFeed(prefix, sectionKey);
    // Started anew by a later header of the name: only the names a restart
    // keeps count here.
    bool startedAnew = false;
    if (iniRuleRestarts(row, sectionKey.text.start, sectionKey.text.length)) {
      const std::uint64_t hash = iniSipEnd(prefix);
      const std::size_t at = iniRuleSlot(index, hash, sectionKey, nullptr);
      startedAnew = index->slots[at] != 0;
      if (!startedAnew) {
        index->entry[index->entries] = {nullptr, section};
        index->slots[at] = iniSlotTag(hash) | (index->entries + 1);
        ++index->entries;
      }
    }
    for (const iniProperty *property = section->lastProperty; property != nullptr;
         property = property->prev) {
      iniRequestAhead(property, property->prev);
      if (startedAnew && restartForgetsName(row, property->name, std::strlen(property->name))) {
        continue;
      }
      iniRuleKeyOf(nameKey, row.nameCase, property->name);
      iniSip s = prefix;
      iniRuleFeed(s, nameKey);
      const std::uint64_t hash = iniSipEnd(s);
      const std::size_t at = iniRuleSlot(index, hash, sectionKey, &nameKey);
      if (index->slots[at] != 0) {
        continue;
      }
      if (properties == counted) {
        return false;
      }
      ++properties;
      index->entry[index->entries] = {property, section};
      index->slots[at] = iniSlotTag(hash) | (index->entries + 1);
      ++index->entries;
    }
  }
  return true;
}

// The sections the walk meets, or SIZE_MAX when they are more than an
// entry's number can hold beside the properties.
std::size_t countedSections(const iniFile *ini, std::size_t properties) {
  std::size_t total = 0;
  for (const iniSection *section = ini->lastSection; section != nullptr; section = section->prev) {
    if (++total + properties >= 0x7FFFFFFFU) {
      return SIZE_MAX;
    }
  }
  return total;
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" iniIndex *iniIndexCreateAs(const iniFile *ini, int flags) {
  using namespace inistore::detail;
  if (ini == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return nullptr;
  }
  const Dialect row = dialectOf(flags);
  if (row.sectionCase == NameCase::ascii && row.nameCase == NameCase::ascii &&
      !row.sectionRestarts && row.sectionDefault == nullptr) {
    return iniIndexCreate(ini);
  }
  const std::size_t counted = iniIndexCounted(ini);
  const std::size_t sections = counted == SIZE_MAX   ? SIZE_MAX
                               : row.sectionRestarts ? countedSections(ini, counted)
                                                     : 0;
  if (counted == SIZE_MAX || sections == SIZE_MAX) {
    errno = EINVAL;
    return nullptr;
  }
  const std::size_t names = counted + sections;
  iniIndex *index = iniIndexAllocate(names);
  if (index == nullptr) {
    return nullptr;
  }
  index->byRule = true;
  index->sectionCase = row.sectionCase;
  index->nameCase = row.nameCase;
  index->sectionDefault = row.sectionDefault;
  if (!enterByRule(index, row, ini, counted)) {
    std::free(index);
    errno = EINVAL;
    return nullptr;
  }
  return index;
}
