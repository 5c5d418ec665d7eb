/*
 * Builds a handle from a file, reading it piece by piece through one buffer that streamRead()
 * refills and hands to the scan. Faults of opening, reading and parsing all meet in `fault`, so
 * one clean-up path closes the descriptor and frees the buffer before buildResult() decides what
 * to return.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "iniFileBuild.h"
#include "iniLexer.h"
#include "iniScan.h"
#include "iniSearch.h"
#include "inistore.h"

namespace {

int openForReading(const char *path) {
  int descriptor = -1;
  do {
    // O_NOCTTY keeps a terminal opened by this path from becoming the controlling one; O_CLOEXEC
    // keeps the descriptor out of executed programs.
    descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

extern "C" iniFile *iniFileRead(const char *path, int flags, iniReadReport *report) {
  using namespace inistore::detail;
  if (path == nullptr || !buildTakes(flags)) {
    return buildRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  iniFile *ini = iniFileCreate();
  if (ini == nullptr) {
    return buildRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  Scan scan;
  // streamRead() begins the scan again at the first bytes; this start covers the paths that end
  // before then, as buildResult() and the line below read the scan.
  scanBegin(&scan, flags, "");
  // A stream keeps every value for its variables: the lines above are gone
  // when one comes.
  Variables variables(nullptr);
  if (dialectOf(flags).variables) {
    scan.variables = &variables;
  }
  FileBuilder builder{ini, (flags & INI_READ_COMMENTS) != 0, false};
  const Dialect row = dialectOf(flags);
  if ((flags & INI_DIALECT_MASK) != INI_DIALECT_PLAIN) {
    builder.decoding = &row;
  }
  const int descriptor = openForReading(path);
  StreamRead read{nullptr, kStreamFirstBuffer, 0, 0, 0, 0, 0, false};
  int fault = INI_FAULT_NONE;
  if (descriptor < 0) {
    fault = INI_FAULT_IO;
  } else {
    struct stat status;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
      read.regular = true;
      read.fileSize = static_cast<std::uint64_t>(status.st_size);
      // The extra byte leaves room for the read that sees the end: a file of 100 bytes gets 101,
      // one of 3 bytes gets 16. Large files and other kinds keep the first size.
      if (read.fileSize + 1 < read.size) {
        read.size = static_cast<std::size_t>(read.fileSize + 1);
        read.size = read.size < 16 ? 16 : read.size;
      }
    }
    read.buffer = static_cast<char *>(std::malloc(read.size));
    auto source = [descriptor](char *buffer, std::size_t size) {
      return ::read(descriptor, buffer, size);
    };
    fault = read.buffer == nullptr ? INI_FAULT_NO_MEMORY : withRowOf(flags, [&](auto row) {
      return streamRead<decltype(row)::dialect>(&read, source, &scan, &builder, flags);
    });
  }
  builder.close();
  variables.release();
  // errno of a failed open() or read() survives the clean-up.
  const int error = errno;
  if (descriptor >= 0) {
    close(descriptor);
  }
  // streamRead() may have moved the block, so the pointer is taken from `read`; it is NULL when
  // the open failed.
  std::free(read.buffer);
  errno = error;
  const std::size_t line =
      fault == INI_FAULT_IO || fault == INI_FAULT_NO_MEMORY ? 0 : scan.lexer.number;
  return buildResult(ini, fault, fault == INI_FAULT_NONE ? 0 : line, scan, report);
}
