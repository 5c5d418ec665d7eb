#include <cerrno>

#include "iniScan.h"
#include "iniText.h"
#include "inistore.h"

extern "C" int iniTextScan(const char *text, size_t length, int flags,
                           int (*handler)(const iniLine *line, void *context), void *context,
                           iniReadReport *report) {
  using namespace inistore::detail;
  if ((text == nullptr && length > 0) || !scanTakes(flags)) {
    iniReportFault(report, INI_FAULT_INVALID, 0);
    errno = EINVAL;
    return 0;
  }
  return scanText(text, length, flags, handler, context, report, nullptr);
}
