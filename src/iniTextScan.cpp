#include <cerrno>

#include "iniLexer.h"
#include "iniScan.h"
#include "iniText.h"
#include "inistore.h"

namespace {

// The caller's handler, as scanLines() calls a handler.
struct CallerHandler {
  int (*handler)(const iniLine *line, void *context);
  void *context;

  int operator()(const iniLine &line) const {
    return handler == nullptr || handler(&line, context) != 0 ? 1 : 0;
  }
};

}  // namespace

extern "C" int iniTextScan(const char *text, size_t length, int flags,
                           int (*handler)(const iniLine *line, void *context), void *context,
                           iniReadReport *report) {
  using namespace inistore::detail;
  if ((text == nullptr && length > 0) || !scanTakes(flags)) {
    iniReportFault(report, INI_FAULT_INVALID, 0);
    errno = EINVAL;
    return 0;
  }
  if (byteOrderMarkRefused(dialectOf(flags), text, length)) {
    iniReportFault(report, INI_FAULT_BYTE_ORDER_MARK, 1);
    errno = EBADMSG;
    return 0;
  }
  Scan scan;
  const char *start = text + byteOrderMarkLength(dialectOf(flags), text, length);
  scanBegin(&scan, flags, start);
  CallerHandler caller{handler, context};
  int fault = INI_FAULT_NONE;
  const char *rest = nullptr;
  const ScanEnd ended = withRowOf(flags, [&](auto row) {
    return scanLines<decltype(row)::dialect>(&scan, start, text + length, true, caller, &fault,
                                             &rest);
  });
  if (ended == ScanEnd::fault) {
    iniReportFault(report, fault, scan.lexer.number);
    errno = EBADMSG;
    return 0;
  }
  if (report != nullptr) {
    report->fault = INI_FAULT_NONE;
    report->line = ended == ScanEnd::stopped ? scan.lexer.number - 1 : 0;
    report->cutTexts = scan.cutTexts;
    report->firstCutLine = scan.firstCutLine;
  }
  if (ended == ScanEnd::stopped) {
    errno = ECANCELED;
    return 0;
  }
  return 1;
}
