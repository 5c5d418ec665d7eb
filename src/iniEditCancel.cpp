#include "iniSave.h"
#include "inistore.h"

// Only calls that are safe in a signal handler: fstat, fstatat, unlinkat.
extern "C" void iniEditCancel(iniEdit *edit) {
  if (edit == nullptr) {
    return;
  }
  inistore::removeTemporary(edit);
  inistore::removeLock(edit);
}
