#include <cerrno>

#include "iniReader.h"
#include "inistore.h"

extern "C" iniFile *iniFileParse(const char *text, size_t length, int flags,
                                 iniReadReport *report) {
  if ((text == nullptr && length > 0) ||
      (flags & ~(INI_READ_COMMENTS | INI_READ_BARE_NAMES)) != 0) {
    return iniReaderRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  iniFile *ini = iniFileCreate();
  if (ini == nullptr) {
    return iniReaderRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  iniReader reader;
  iniReaderBegin(&reader, ini, flags);
  if (length == 0 || iniReaderFeed(&reader, text, length) != 0) {
    iniReaderEnd(&reader);
  }
  return iniReaderResult(&reader, report);
}
