#include <cerrno>
#include <cstdlib>

#include "iniEdit.h"
#include "inistore.h"

namespace {

using namespace inistore;

enum class Found { done, refused, again };

// One try at finding and locking the file: done with the edit
// filled, refused with the report filled and nothing held, or again when
// another edit replaced the file meanwhile.
Found beginOnce(iniEdit *edit, const char *path, bool create, double deadline,
                iniEditReport *report) {
  edit->fd = openEditTarget(path, create, &edit->created);
  if (edit->fd < 0) {
    reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return Found::refused;
  }
  struct stat status {};
  if (fstat(edit->fd, &status) != 0) {
    reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    closeEdit(edit);
    return Found::refused;
  }
  if (!S_ISREG(status.st_mode)) {
    errno = EINVAL;
    reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    closeEdit(edit);
    return Found::refused;
  }
  const int flags = fcntl(edit->fd, F_GETFL);
  if (flags < 0 || fcntl(edit->fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      !locate(edit->fd, &edit->directory, edit->name, sizeof edit->name)) {
    const int error = errno;
    edit->directory = -1;
    if (error == ENOENT && replacedSince(path, status)) {
      closeEdit(edit);
      if (monotonicNow() < deadline) {
        return Found::again;
      }
      errno = EWOULDBLOCK;
      reportEdit(report, INI_EDIT_AT_BUSY, -1, nullptr);
      return Found::refused;
    }
    const bool deleted = fstat(edit->fd, &status) == 0 && status.st_nlink == 0;
    errno = deleted ? ENOENT : error;
    reportEdit(report, deleted ? INI_EDIT_AT_NAME : INI_EDIT_AT_FILE, -1, nullptr);
    closeEdit(edit);
    return Found::refused;
  }
  static_cast<void>(std::snprintf(edit->lockName, sizeof edit->lockName, "%.*s%s",
                                  static_cast<int>(kLockStem), edit->name, kLockSuffix));
  const Locked locked = takeLock(edit, deadline, report);
  if (locked != Locked::held) {
    // A file this call made goes again, unless another edit holds the lock
    // and may be editing it.
    if (locked == Locked::refused) {
      removeMade(edit);
    }
    closeEdit(edit);
    return Found::refused;
  }
  if (!stillNamed(edit->directory, edit->name, edit->fd)) {
    // Replaced or removed by another edit before the lock was taken: the
    // path is followed again.
    removeLock(edit);
    closeEdit(edit);
    if (monotonicNow() < deadline) {
      return Found::again;
    }
    errno = EWOULDBLOCK;
    reportEdit(report, INI_EDIT_AT_BUSY, -1, nullptr);
    return Found::refused;
  }
  removeLeftovers(edit->directory, edit->name);
  return Found::done;
}

}  // namespace

extern "C" iniEdit *iniEditBegin(const char *path, int flags, long milliseconds,
                                 iniEditReport *report) {
  if (path == nullptr || (flags & ~INI_EDIT_CREATE) != 0 || milliseconds < 0) {
    errno = EINVAL;
    inistore::reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return nullptr;
  }
  auto *edit = static_cast<iniEdit *>(std::malloc(sizeof(iniEdit)));
  if (edit == nullptr) {
    errno = ENOMEM;
    inistore::reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return nullptr;
  }
  const double deadline = inistore::monotonicNow() + static_cast<double>(milliseconds) / 1000.0;
  for (;;) {
    *edit = iniEdit{-1, -1, -1, false, false, {}, {}, nullptr, 0};
    const Found found = beginOnce(edit, path, (flags & INI_EDIT_CREATE) != 0, deadline, report);
    if (found == Found::done) {
      return edit;
    }
    if (found == Found::refused) {
      const int error = errno;
      std::free(edit);
      errno = error;
      return nullptr;
    }
  }
}
