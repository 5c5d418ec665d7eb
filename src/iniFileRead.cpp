#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "iniReader.h"
#include "inistore.h"

// The text is read in blocks of this size, whatever the length of its lines.
static constexpr std::size_t kBlockSize = 65536;

static int openForReading(const char *path) {
  int descriptor = -1;
  do {
    descriptor = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// Feeds the file to the reader up to its end or the first fault; a failed
// read() becomes INI_FAULT_IO with its errno left in place.
static void readAll(iniReader *reader, int descriptor, char *block) {
  for (;;) {
    const ssize_t count = read(descriptor, block, kBlockSize);
    if (count < 0) {
      if (errno == EINTR) {
        continue;
      }
      iniReaderFail(reader, INI_FAULT_IO, 0);
      return;
    }
    if (count == 0) {
      iniReaderEnd(reader);
      return;
    }
    if (iniReaderFeed(reader, block, static_cast<std::size_t>(count)) == 0) {
      return;
    }
  }
}

extern "C" iniFile *iniFileRead(const char *path, int flags, iniReadReport *report) {
  if (path == nullptr || (flags & ~(INI_READ_COMMENTS | INI_READ_BARE_NAMES)) != 0) {
    return iniReaderRefuse(report, INI_FAULT_INVALID, EINVAL);
  }
  iniFile *ini = iniFileCreate();
  auto *block = static_cast<char *>(std::malloc(kBlockSize));
  if (ini == nullptr || block == nullptr) {
    iniFileRelease(ini);
    std::free(block);
    return iniReaderRefuse(report, INI_FAULT_NO_MEMORY, ENOMEM);
  }
  iniReader reader;
  iniReaderBegin(&reader, ini, flags);
  const int descriptor = openForReading(path);
  if (descriptor < 0) {
    iniReaderFail(&reader, INI_FAULT_IO, 0);
  } else {
    readAll(&reader, descriptor, block);
  }
  // errno of a failed open() or read() survives the clean-up.
  const int error = errno;
  if (descriptor >= 0) {
    close(descriptor);
  }
  std::free(block);
  errno = error;
  return iniReaderResult(&reader, report);
}
