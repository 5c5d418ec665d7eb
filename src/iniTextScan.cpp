#include <cerrno>

#include "inistore.h"

extern "C" int iniTextScan(const char *text, size_t length, int flags,
                           int (*handler)(const iniLine *line, void *context), void *context,
                           iniReadReport *report) {
  (void)text;
  (void)length;
  (void)flags;
  (void)handler;
  (void)context;
  if (report != nullptr) {
    report->fault = INI_FAULT_INVALID;
    report->line = 0;
    report->cutTexts = 0;
    report->firstCutLine = 0;
  }
  errno = ENOSYS;
  return 0;
}
