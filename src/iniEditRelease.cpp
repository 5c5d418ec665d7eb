#include <cstdlib>

#include "iniEdit.h"
#include "inistore.h"

extern "C" void iniEditRelease(iniEdit *edit) {
  if (edit == nullptr) {
    return;
  }
  if (!edit->committed) {
    inistore::removeMade(edit);
  }
  inistore::removeLock(edit);
  inistore::closeEdit(edit);
  std::free(edit->text);
  std::free(edit);
}
