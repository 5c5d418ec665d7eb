/*
 * Picks dialect bits from the text of a path alone, without opening the file. The last slash
 * splits folders from name, and the first rule in table order that accepts both wins, so a narrow
 * rule must stand before a broader one. A path that no rule accepts is plain, not an error.
 */
#include <cerrno>
#include <cstring>

#include "iniProfile.h"
#include "inistore.h"

namespace {

using inistore::detail::Match;
using inistore::detail::ProfileFile;

// Whether the path's folders [path, nameStart) hold a folder of that name
// (right above the file only, with `parent`).
bool underFolder(const char *path, const char *nameStart, const char *folder, bool parent) {
  const std::size_t folderLength = std::strlen(folder);
  const char *end = nameStart;
  while (end > path) {
    // Repeated slashes count as one: "a//b/" yields b, then a.
    while (end > path && end[-1] == '/') {
      --end;
    }
    const char *start = end;
    while (start > path && start[-1] != '/') {
      --start;
    }
    // Only leading slashes were left, as for "/x.ini".
    if (start == end) {
      return false;
    }
    // The component is not terminated, so lengths must agree before the bytes are compared.
    if (static_cast<std::size_t>(end - start) == folderLength &&
        std::memcmp(start, folder, folderLength) == 0) {
      return true;
    }
    if (parent) {
      return false;
    }
    end = start;
  }
  return false;
}

bool matches(const ProfileFile &rule, const char *path, const char *name) {
  const std::size_t nameLength = std::strlen(name);
  const std::size_t patternLength = std::strlen(rule.pattern);
  // A suffix needs something before it: pattern ".cfg" takes "a.cfg" but not ".cfg". The length
  // test also keeps the subtraction from wrapping.
  const bool named = rule.match == Match::name ? std::strcmp(name, rule.pattern) == 0
                                               : nameLength > patternLength &&
                                                     std::memcmp(name + nameLength - patternLength,
                                                                 rule.pattern, patternLength) == 0;
  return named && (rule.folder == nullptr || underFolder(path, name, rule.folder, rule.parent));
}

}  // namespace

extern "C" int iniDialectGuess(const char *path) {
  using namespace inistore::detail;
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  const char *slash = std::strrchr(path, '/');
  const char *name = slash != nullptr ? slash + 1 : path;
  for (const ProfileFile &rule : kProfileFiles) {
    if (matches(rule, path, name)) {
      return rule.bits;
    }
  }
  return INI_DIALECT_PLAIN;
}
