/*
 * Saves a memory buffer to a path; null text is accepted only with length 0.
 */
#include <cerrno>

#include "iniSave.h"
#include "inistore.h"

extern "C" int iniBytesSave(const char *text, size_t length, const char *path) {
  if (text == nullptr && length > 0) {
    errno = EINVAL;
    return 0;
  }
  inistore::SaveBytes bytes{text, length};
  return inistore::savePath(path, inistore::fillBytes, &bytes);
}
