#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "iniTextEdit.h"
#include "iniTextSet.h"
#include "inistore.h"

namespace inistore {
namespace detail {
namespace {

// The changes one after the other, as iniTextSet(), iniTextBareSet(),
// iniTextSectionSet() and iniTextRemove() make them: the meaning of a list
// of changes.
char *editInTurn(const char *text, std::size_t length, int flags, const iniTextChange *changes,
                 std::size_t count, std::size_t *missed, std::size_t *newLength,
                 iniReadReport *report) {
  const char *current = text != nullptr ? text : "";
  std::size_t currentLength = length;
  bool owned = false;  // current is a block of this call's
  std::size_t absent = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const iniTextChange &change = changes[i];
    iniReadReport step{};
    iniReadReport *into = i == 0 ? report : &step;
    std::size_t nextLength = 0;
    char *next = nullptr;
    if (change.kind == INI_CHANGE_SET) {
      next = textSet(current, currentLength, flags, change.section, change.name, change.value,
                     &nextLength, into);
    } else if (change.kind == INI_CHANGE_REMOVE && change.value == nullptr) {
      next = iniTextRemove(current, currentLength, flags, change.section, change.name, &nextLength,
                           into);
    } else {
      editRefuse(into, INI_FAULT_INVALID, EINVAL);
    }
    if (next == nullptr && change.kind == INI_CHANGE_REMOVE && errno == ENOENT) {
      ++absent;
      continue;
    }
    if (next == nullptr) {
      const int error = errno;
      if (i > 0 && report != nullptr) {
        *report = step;
      }
      if (owned) {
        std::free(const_cast<char *>(current));
      }
      errno = error;
      return nullptr;
    }
    if (owned) {
      std::free(const_cast<char *>(current));
    }
    current = next;
    currentLength = nextLength;
    owned = true;
  }
  if (!owned) {
    // Nothing was made: the result is a copy.
    auto *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) {
      return editRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
    }
    if (length > 0 && text != nullptr) {
      std::memcpy(copy, text, length);
    }
    copy[length] = '\0';
    current = copy;
  }
  if (missed != nullptr) {
    *missed = absent;
  }
  if (newLength != nullptr) {
    *newLength = currentLength;
  }
  return const_cast<char *>(current);
}

}  // namespace
}  // namespace detail
}  // namespace inistore

extern "C" char *iniTextEdit(const char *text, size_t length, int flags,
                             const iniTextChange *changes, size_t count, size_t *missed,
                             size_t *newLength, iniReadReport *report) {
  using namespace inistore::detail;
  if ((changes == nullptr && count > 0) || (text == nullptr && length > 0)) {
    return editRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  return editInTurn(text, length, flags, changes, count, missed, newLength, report);
}
