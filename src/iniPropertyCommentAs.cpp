/*
 * Answers 1 when the dialect chosen by flags counts the property as a kept comment; refused
 * arguments also give 0, with EINVAL.
 */
#include <cerrno>

#include "iniDialect.h"
#include "iniRuleName.h"
#include "inistore.h"

extern "C" int iniPropertyCommentAs(const iniProperty *property, int flags) {
  using namespace inistore::detail;
  if (property == nullptr || !iniRuleFlagsKnown(flags)) {
    errno = EINVAL;
    return 0;
  }
  return iniRuleKeptComment(dialectOf(flags), property) ? 1 : 0;
}
