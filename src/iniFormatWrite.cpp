#include "iniFormatWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "iniFormat.h"

using inistore::detail::IniFormatEnd;
using inistore::detail::iniFormatWalk;
using inistore::detail::kIniFormatRoom;

// A write carries at least kBufferSize - kIniFormatRoom bytes. Each write()
// to a file has a fixed cost in the kernel: on ext4, 16 KiB writes took half
// as long again as 64 KiB ones for the same text (bench/ stream/ cases).
constexpr std::size_t kBufferSize = 65536;

namespace {

struct Stream {
  int fd;
  char *buffer;
  char *end;

  bool send(const char *from, const char *to) const {
    while (from < to) {
      const ssize_t written = write(fd, from, static_cast<std::size_t>(to - from));
      if (written < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      from += written;
    }
    return true;
  }

  char *room(char *out, std::size_t /*lines*/, std::int32_t /*left*/) const {
    if (static_cast<std::size_t>(end - out) >= kIniFormatRoom) {
      return out;
    }
    return send(buffer, out) ? buffer : nullptr;
  }
};

}  // namespace

int inistore::detail::iniFormatWrite(const iniFile *ini, int fd) {
  if (ini == nullptr) {
    errno = EINVAL;
    return 0;
  }
  static_assert(kBufferSize >= 2 * kIniFormatRoom, "a write carries at least a line");
  char buffer[kBufferSize];
  Stream stream{fd, buffer, buffer + kBufferSize};
  char *out = nullptr;
  const IniFormatEnd walked = iniFormatWalk(ini, stream, buffer, &out);
  if (walked == IniFormatEnd::Refused) {
    errno = EINVAL;
    return 0;
  }
  return walked == IniFormatEnd::Done && stream.send(buffer, out) ? 1 : 0;
}
