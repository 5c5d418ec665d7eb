#include <cerrno>
#include <cstddef>
#include <cstdlib>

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
  // One block: the names in the file's order, the places sorted, and which
  // is the first of its name.
  const std::size_t each = sizeof(const char *) + sizeof(std::size_t) + sizeof(bool);
  if (count > SIZE_MAX / each) {
    errno = ENOMEM;
    return 0;
  }
  void *block = std::malloc(count * each);
  if (block == nullptr) {
    errno = ENOMEM;
    return 0;
  }
  auto *names = static_cast<const char **>(block);
  auto *order = reinterpret_cast<std::size_t *>(names + count);
  auto *first = reinterpret_cast<bool *>(order + count);
  const Dialect row = dialectOf(flags);
  std::size_t i = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    names[i++] = iniRuleSectionName(row.sectionDefault, s->name);
  }
  iniRuleFirsts(row.sectionCase, names, count, order, first);
  i = 0;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    if (first[i++] && handler != nullptr && handler(s, context) == 0) {
      std::free(block);
      errno = ECANCELED;
      return 0;
    }
  }
  std::free(block);
  return 1;
}
