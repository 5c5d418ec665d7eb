/*
 * Ends an edit: removes its lock, closes it, then frees its text and itself.
 */
#include <cstdlib>

#include "iniSave.h"
#include "inistore.h"

extern "C" void iniEditRelease(iniEdit *edit) {
  if (edit == nullptr) {
    return;
  }
  inistore::removeLock(edit);
  inistore::closeEdit(edit);
  std::free(edit->text);
  std::free(edit);
}
