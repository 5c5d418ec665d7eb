#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniRuleName.h"
#include "inistore.h"

namespace {

using namespace inistore::detail;

// Whether readers take the names of this property of a section of the name
// asked: every one but a kept comment, and, where a restart of the section
// forgets the name, only one of the last section of the name.
bool iniListTakes(const Dialect &row, bool restarts, bool inLast, const iniProperty *property) {
  return !iniRuleKeptComment(row, property) &&
         (!restarts || inLast ||
          !restartForgetsName(row, property->name, std::strlen(property->name)));
}

}  // namespace

extern "C" int iniPropertyListAs(const iniFile *ini, int flags, const char *section,
                                 int (*handler)(const iniProperty *property, void *context),
                                 void *context) {
  using namespace inistore::detail;
  if (ini == nullptr || section == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return 0;
  }
  const Dialect row = dialectOf(flags);
  iniRuleKey key;
  iniRuleKeyOf(key, row.sectionCase, iniRuleSectionName(row.sectionDefault, section));
  const auto named = [&](const iniSection *s) {
    return iniRuleMatches(iniRuleSectionName(row.sectionDefault, s->name), key);
  };
  const iniSection *last = nullptr;
  if (handler == nullptr) {
    for (const iniSection *s = ini->lastSection; s != nullptr && last == nullptr; s = s->prev) {
      last = named(s) ? s : nullptr;
    }
    if (last == nullptr) {
      errno = ENOENT;
      return 0;
    }
    return 1;
  }
  // The last section of the name, and room for every property of those
  // sections.
  std::size_t room = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    if (named(s)) {
      last = s;
      for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
        ++room;
      }
    }
  }
  if (last == nullptr) {
    errno = ENOENT;
    return 0;
  }
  if (room == 0) {
    return 1;
  }
  // One block: the properties taken in the file's order, their names, the
  // slots of the names' table, and which is the first of its name.
  const std::size_t slotCount = iniRuleSlotCount(room);
  const std::size_t each = sizeof(const iniProperty *) + sizeof(iniRuleName) + sizeof(bool);
  if (slotCount == 0 || slotCount > SIZE_MAX / sizeof(std::size_t) / 2 ||
      room > SIZE_MAX / 2 / each) {
    errno = ENOMEM;
    return 0;
  }
  void *block = std::malloc(room * each + slotCount * sizeof(std::size_t));
  if (block == nullptr) {
    errno = ENOMEM;
    return 0;
  }
  auto *taken = static_cast<const iniProperty **>(block);
  auto *names = reinterpret_cast<iniRuleName *>(taken + room);
  auto *slots = reinterpret_cast<std::size_t *>(names + room);
  auto *first = reinterpret_cast<bool *>(slots + slotCount);
  const bool restarts = iniRuleRestarts(row, key.text.start, key.text.length);
  std::size_t count = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    if (named(s)) {
      for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
        if (iniListTakes(row, restarts, s == last, p)) {
          taken[count] = p;
          names[count++] = {p->name, std::strlen(p->name)};
        }
      }
    }
  }
  iniRuleFirsts(row.nameCase, names, count, slots, slotCount, first);
  for (std::size_t i = 0; i < count; ++i) {
    if (first[i] && handler(taken[i], context) == 0) {
      std::free(block);
      errno = ECANCELED;
      return 0;
    }
  }
  std::free(block);
  return 1;
}
