/*
 * Builds a handle from text in memory: the scan splits it into lines and hands each to a
 * FileBuilder, which fills the handle. buildResult() then returns that handle or, after a fault,
 * releases it and sets errno.
 */
#include <cerrno>

#include "iniFileBuild.h"
#include "iniLexer.h"
#include "iniScan.h"
#include "inistore.h"

extern "C" iniFile *iniFileParse(const char *text, size_t length, int flags,
                                 iniReadReport *report) {
  using namespace inistore::detail;
  if ((text == nullptr && length > 0) || !buildTakes(flags)) {
    return buildRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  // Refused before a handle exists, so there is nothing to release.
  if (byteOrderMarkRefused(dialectOf(flags), text, length)) {
    iniReportFault(report, INI_FAULT_BYTE_ORDER_MARK, 1);
    errno = EBADMSG;
    return nullptr;
  }
  iniFile *ini = iniFileCreate();
  if (ini == nullptr) {
    return buildRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  Scan scan;
  const char *start = text + byteOrderMarkLength(dialectOf(flags), text, length);
  scanBegin(&scan, flags, start);
  Variables variables(start);
  if (dialectOf(flags).variables) {
    scan.variables = &variables;
  }
  FileBuilder builder{ini, (flags & INI_READ_COMMENTS) != 0, false};
  const Dialect row = dialectOf(flags);
  if ((flags & INI_DIALECT_MASK) != INI_DIALECT_PLAIN) {
    // The builder keeps a pointer to `row`, which must outlive it; NULL means values are stored
    // undecoded.
    builder.decoding = &row;
  }
  int fault = INI_FAULT_NONE;
  const char *rest = nullptr;
  const ScanEnd ended = withRowOf(flags, [&](auto row) {
    return scanLines<decltype(row)::dialect>(&scan, start, text + length, true, builder, &fault,
                                             &rest);
  });
  // A value joined from continuation lines may still be open at the end of the text; this
  // terminates and trims it.
  builder.close();
  variables.release();
  std::size_t line = scan.lexer.number;
  // The builder stops the scan only when an allocation failed.
  if (ended == ScanEnd::stopped) {
    fault = INI_FAULT_NO_MEMORY;
  }
  if (ended != ScanEnd::fault || fault == INI_FAULT_NO_MEMORY) {
    line = 0;
  }
  return buildResult(ini, fault, line, scan, report);
}
