/*
 * Finishes an edit with its new text, going through save() unless the text is known to be
 * unchanged. Success sets `committed`, after which another commit is refused with EINVAL; a
 * failure leaves it unset.
 */
#include <cerrno>

#include "iniSave.h"
#include "inistore.h"

extern "C" int iniEditCommit(iniEdit *edit, const char *text, size_t length,
                             iniEditReport *report) {
  if (edit == nullptr || edit->committed || (text == nullptr && length > 0)) {
    errno = EINVAL;
    inistore::reportEdit(report, INI_EDIT_AT_FILE, -1, nullptr);
    return 0;
  }
  // Without a descriptor even an empty text goes on to save(), though iniEditRead() gave an equal
  // one.
  if (edit->fd >= 0 && edit->text != nullptr && length == edit->length &&
      (length == 0 || std::memcmp(text, edit->text, length) == 0)) {
    edit->committed = true;  // nothing to write: the file holds these bytes
    return 1;
  }
  inistore::SaveBytes bytes{text, length};
  if (inistore::save(edit, true, inistore::fillBytes, &bytes) == 1) {
    edit->committed = true;
    return 1;
  }
  const int error = errno;
  int part = INI_EDIT_AT_FILE;
  // faccessat() may overwrite errno, so the saved copy decides.
  if (error == ESTALE) {
    part = INI_EDIT_AT_NAME;
  } else if ((error == EACCES || error == EROFS || error == EPERM) &&
             faccessat(edit->directory, ".", W_OK, AT_EACCESS) != 0) {
    part = INI_EDIT_AT_DIRECTORY;
  }
  errno = error;
  inistore::reportEdit(report, part, edit->directory, nullptr);
  return 0;
}
