/*
 * Runs one pass over a text, handing its lines to a handler, and turns the way the pass ended into
 * a return value, errno and a report. iniTextScan() checks the arguments and enters scanText()
 * without variables; scanText() refuses or skips a byte order mark, then runs scanLines() for the
 * row the flags choose. Faults and a stop by the handler both return 0, told apart by errno.
 */
#include <cerrno>
#include <cstddef>

#include "iniLexer.h"
#include "iniScan.h"
#include "iniText.h"
#include "iniVariables.h"
#include "inistore.h"

namespace inistore {
namespace detail {

int scanText(const char *text, std::size_t length, int flags,
             int (*handler)(const iniLine *line, void *context), void *context,
             iniReadReport *report, Variables *variables) {
  if (byteOrderMarkRefused(dialectOf(flags), text, length)) {
    iniReportFault(report, INI_FAULT_BYTE_ORDER_MARK, 1);
    errno = EBADMSG;
    return 0;
  }
  Scan scan;
  const char *start = text + byteOrderMarkLength(dialectOf(flags), text, length);
  scanBegin(&scan, flags, start);
  Variables own(start);
  // Only a row with variables gets them: the caller's, pointed at this text unless they are
  // replaying, or else the local ones.
  if (dialectOf(flags).variables) {
    if (variables == nullptr) {
      variables = &own;
    } else if (!variables->replaying()) {
      variables->from(start);
    }
    scan.variables = variables;
  }
  CallerHandler caller{handler, context};
  int fault = INI_FAULT_NONE;
  const char *rest = nullptr;
  const ScanEnd ended = withRowOf(flags, [&](auto row) {
    return scanLines<decltype(row)::dialect>(&scan, start, text + length, true, caller, &fault,
                                             &rest);
  });
  own.release();
  if (ended == ScanEnd::fault) {
    iniReportFault(report, fault, fault == INI_FAULT_NO_MEMORY ? 0 : scan.lexer.number);
    errno = fault == INI_FAULT_NO_MEMORY ? ENOMEM : EBADMSG;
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

}  // namespace detail
}  // namespace inistore

extern "C" int iniTextScan(const char *text, size_t length, int flags,
                           int (*handler)(const iniLine *line, void *context), void *context,
                           iniReadReport *report) {
  using namespace inistore::detail;
  // A null text passes when its length is 0.
  if ((text == nullptr && length > 0) || !scanTakes(flags)) {
    iniReportFault(report, INI_FAULT_INVALID, 0);
    errno = EINVAL;
    return 0;
  }
  return scanText(text, length, flags, handler, context, report, nullptr);
}
