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

using namespace inistore::detail;

// The first reads go to a buffer of this size (or of the file's size, when
// less); it grows only for a line longer than what it holds.
constexpr std::size_t kFirstBuffer = 65536;

int openForReading(const char *path) {
  int descriptor = -1;
  do {
    descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// One read of a file into the store: the bytes read and not yet scanned are
// buffer[start, filled); [start, searched) holds no line end and no NUL.
struct FileRead {
  int descriptor;
  char *buffer;
  std::size_t size;  // of the buffer
  std::size_t start;
  std::size_t searched;
  std::size_t filled;
  std::uint64_t bufferOffset;  // the file offset of buffer[0]
  std::uint64_t fileSize;      // from fstat() for a regular file; 0 for others
  bool regular;
};

// Makes room after filled: moves the bytes not scanned to the buffer's start,
// or, when they fill it, gives it room for the rest of a regular file (as its
// size said) or twice its size. Result: 0 when the heap gave nothing.
int makeRoom(FileRead *read) {
  if (read->start > 0) {
    const std::size_t kept = read->filled - read->start;
    std::memmove(read->buffer, read->buffer + read->start, kept);
    read->bufferOffset += read->start;
    read->searched -= read->start;
    read->filled = kept;
    read->start = 0;
    if (kept < read->size) {
      return 1;
    }
  }
  if (read->size > SIZE_MAX / 2) {
    return 0;
  }
  std::size_t size = read->size * 2;
  if (read->regular && read->fileSize >= read->bufferOffset) {
    // The rest of the file, and one byte more to see its end.
    const std::uint64_t rest = read->fileSize - read->bufferOffset + 1;
    if (rest > read->size && rest < size) {
      size = static_cast<std::size_t>(rest);
    }
  }
  auto *grown = static_cast<char *>(std::realloc(read->buffer, size));
  if (grown == nullptr) {
    return 0;
  }
  read->buffer = grown;
  read->size = size;
  return 1;
}

// Reads the file into the scan, handing over each line as soon as it has
// ended, up to the file's end or the first fault. Result: the fault (on line
// scan->lexer.number for a fault of the text); a failed read() is
// INI_FAULT_IO with its errno left in place.
int readAll(FileRead *read, Scan *scan, FileBuilder *builder, int flags) {
  bool begun = false;
  for (;;) {
    if (read->filled == read->size && makeRoom(read) == 0) {
      return INI_FAULT_NO_MEMORY;
    }
    const ssize_t count =
        ::read(read->descriptor, read->buffer + read->filled, read->size - read->filled);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      return INI_FAULT_IO;
    }
    const bool last = count == 0;
    read->filled += static_cast<std::size_t>(count);
    if (!begun) {
      // The byte order mark is known once three bytes are read, or the file
      // ended before them.
      if (read->filled < 3 && !last) {
        continue;
      }
      read->start = byteOrderMarkLength(dialectOf(flags), read->buffer, read->filled);
      read->searched = read->start;
      scanBegin(scan, flags, read->buffer + read->start);
      begun = true;
    }
    if (!last) {
      // A line that has not ended is not lexed again for each read.
      const char *from = read->buffer + read->searched;
      const char *end = read->buffer + read->filled;
      if (findAny(from, end, scan->lexer.stops) == end) {
        read->searched = read->filled;
        continue;
      }
    }
    int fault = INI_FAULT_NONE;
    const char *rest = nullptr;
    const ScanEnd ended = scanLines(scan, read->buffer + read->start, read->buffer + read->filled,
                                    last, *builder, &fault, &rest);
    if (ended == ScanEnd::fault) {
      return fault;
    }
    if (ended == ScanEnd::stopped) {
      return INI_FAULT_NO_MEMORY;
    }
    if (last) {
      return INI_FAULT_NONE;
    }
    // What is left is a line not ended: it holds no line end and no NUL.
    read->start = static_cast<std::size_t>(rest - read->buffer);
    read->searched = read->filled;
  }
}

}  // namespace

extern "C" iniFile *iniFileRead(const char *path, int flags, iniReadReport *report) {
  if (path == nullptr || (flags & ~kBuildFlags) != 0) {
    return buildRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  iniFile *ini = iniFileCreate();
  if (ini == nullptr) {
    return buildRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  Scan scan;
  scanBegin(&scan, flags, "");
  FileBuilder builder{ini, (flags & INI_READ_COMMENTS) != 0, false};
  FileRead read{openForReading(path), nullptr, kFirstBuffer, 0, 0, 0, 0, 0, false};
  int fault = INI_FAULT_NONE;
  if (read.descriptor < 0) {
    fault = INI_FAULT_IO;
  } else {
    struct stat status;
    if (fstat(read.descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0) {
      read.regular = true;
      read.fileSize = static_cast<std::uint64_t>(status.st_size);
      if (read.fileSize + 1 < read.size) {
        read.size = static_cast<std::size_t>(read.fileSize + 1);
        read.size = read.size < 16 ? 16 : read.size;
      }
    }
    read.buffer = static_cast<char *>(std::malloc(read.size));
    fault = read.buffer == nullptr ? INI_FAULT_NO_MEMORY : readAll(&read, &scan, &builder, flags);
  }
  // errno of a failed open() or read() survives the clean-up.
  const int error = errno;
  if (read.descriptor >= 0) {
    close(read.descriptor);
  }
  std::free(read.buffer);
  errno = error;
  const std::size_t line =
      fault == INI_FAULT_IO || fault == INI_FAULT_NO_MEMORY ? 0 : scan.lexer.number;
  return buildResult(ini, fault, fault == INI_FAULT_NONE ? 0 : line, scan, report);
}
