#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include "iniFormat.h"
#include "inistore.h"

// The text is gathered in one block that grows as the walk needs it: it
// starts at kFirstSize bytes and doubles, so a text of n bytes is moved fewer
// than n bytes in all (none when realloc() grows the block where it lies).
// The block is not cut to the text at the end: it is at most twice as long.

constexpr std::size_t kFirstSize = 16384;

namespace {

struct Block {
  char *text;
  char *end;

  char *room(char *out) {
    if (static_cast<std::size_t>(end - out) >= kIniFormatRoom) {
      return out;
    }
    return grow(out);
  }

  char *grow(const char *out) {
    const auto used = static_cast<std::size_t>(out - text);
    const std::size_t size = 2 * static_cast<std::size_t>(end - text);
    auto *grown = static_cast<char *>(std::realloc(text, size));
    if (grown == nullptr) {
      return nullptr;
    }
    text = grown;
    end = grown + size;
    return grown + used;
  }
};

}  // namespace

extern "C" char *iniFileFormat(const iniFile *ini, size_t *length) {
  if (ini == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  static_assert(kFirstSize >= kIniFormatRoom + 1, "the first block holds a line");
  Block block{static_cast<char *>(std::malloc(kFirstSize)), nullptr};
  if (block.text == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  block.end = block.text + kFirstSize;
  char *out = nullptr;
  const IniFormatEnd walked = iniFormatWalk(ini, block, block.text, &out);
  if (walked != IniFormatEnd::Done) {
    std::free(block.text);
    errno = walked == IniFormatEnd::Refused ? EINVAL : ENOMEM;
    return nullptr;
  }
  // The room asked for before each line leaves a byte for the terminator.
  *out = '\0';
  if (length != nullptr) {
    *length = static_cast<std::size_t>(out - block.text);
  }
  return block.text;
}
