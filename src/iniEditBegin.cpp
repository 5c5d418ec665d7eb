/*
 * Starts an edit: checks the arguments, allocates the iniEdit and repeats whole attempts through
 * beginOnce() until one succeeds, one fails for good or the deadline passes. On success the caller
 * owns the edit; otherwise the block is freed and NULL returned.
 */
#include <cerrno>
#include <cstdlib>

#include "iniSave.h"
#include "inistore.h"

extern "C" iniEdit *iniEditBegin(const char *path, int flags, long milliseconds,
                                 iniEditReport *report) {
  if (path == nullptr || (flags & ~INI_EDIT_CREATE) != 0 || milliseconds < 0) {
    errno = EINVAL;
    inistore::reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return nullptr;
  }
  if (path[0] == '\0') {
    errno = ENOENT;
    inistore::reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return nullptr;
  }
  auto *edit = static_cast<iniEdit *>(std::malloc(sizeof(iniEdit)));
  if (edit == nullptr) {
    errno = ENOMEM;
    inistore::reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return nullptr;
  }
  // 1500 milliseconds give a deadline 1.5 seconds from now. With 0, one attempt is still made,
  // because the clock is compared only after it.
  const double deadline = inistore::monotonicNow() + static_cast<double>(milliseconds) / 1000.0;
  for (;;) {
    inistore::newEdit(edit);
    const inistore::Found found =
        inistore::beginOnce(edit, path, (flags & INI_EDIT_CREATE) != 0, deadline, report);
    if (found == inistore::Found::done) {
      return edit;
    }
    if (found == inistore::Found::again && inistore::monotonicNow() < deadline) {
      continue;
    }
    if (found == inistore::Found::again) {
      errno = EWOULDBLOCK;
      inistore::reportEdit(report, INI_EDIT_AT_BUSY, -1, nullptr);
    }
    // Kept across free(), which may change errno.
    const int error = errno;
    std::free(edit);
    errno = error;
    return nullptr;
  }
}
