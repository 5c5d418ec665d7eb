/*
 * Calls the handler once for each distinct section name, in file order, with names compared by the
 * dialect's rule. One walk counts the sections, a second collects their names, iniRuleFirsts()
 * marks first occurrences, and a last walk reports them.
 */
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniRuleName.h"
#include "inistore.h"

extern "C" int iniSectionListAs(const iniFile *ini, int flags,
                                int (*handler)(const iniSection *section, void *context),
                                void *context) {
  using namespace inistore::detail;
  if (ini == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return 0;
  }
  std::size_t count = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    ++count;
  }
  if (count == 0) {
    return 1;
  }
  // One block: the names in the file's order, the slots of their table, and
  // which is the first of its name.
  const std::size_t slotCount = iniRuleSlotCount(count);
  // Each test keeps its share of the block within SIZE_MAX / 2, so the sum passed to malloc()
  // cannot wrap.
  if (slotCount == 0 || slotCount > SIZE_MAX / sizeof(std::size_t) / 2 ||
      count > SIZE_MAX / 2 / (sizeof(iniRuleName) + sizeof(bool))) {
    errno = ENOMEM;
    return 0;
  }
  void *block = std::malloc(count * sizeof(iniRuleName) + slotCount * sizeof(std::size_t) + count);
  if (block == nullptr) {
    errno = ENOMEM;
    return 0;
  }
  auto *names = static_cast<iniRuleName *>(block);
  // The one-byte flags go last, so the slots stay aligned.
  auto *slots = reinterpret_cast<std::size_t *>(names + count);
  auto *first = reinterpret_cast<bool *>(slots + slotCount);
  const Dialect row = dialectOf(flags);
  std::size_t i = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    const char *name = iniRuleSectionName(row.sectionDefault, s->name);
    names[i++] = {name, std::strlen(name)};
  }
  iniRuleFirsts(row.sectionCase, names, count, slots, slotCount, first);
  i = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    // The index advances for repeats too, keeping flags and sections in step. A null handler still
    // gives 1.
    if (first[i++] && handler != nullptr && handler(s, context) == 0) {
      std::free(block);
      // Set after free(), so the caller sees ECANCELED.
      errno = ECANCELED;
      return 0;
    }
  }
  std::free(block);
  return 1;
}
