#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "iniFormat.h"
#include "inistore.h"

using inistore::detail::IniFormatEnd;
using inistore::detail::iniFormatWalk;
using inistore::detail::kIniFormatRoom;

// The text is gathered in one block that grows as the walk needs it. It
// starts at kFirstSize bytes; when it is full, it grows to what the rest of
// the section would take at the mean length of the lines so far, going by
// the section's propertyCount, and at least doubles. realloc() may move the
// block, copying the text so far: with the guess, a long section is moved
// about once, at its start; by doubling alone, a text of n bytes is moved
// up to n bytes in all. The block is not cut to the text at the end.

constexpr std::size_t kFirstSize = 16384;
constexpr std::size_t kMostGrowth = 64;

namespace {

struct Block {
  char *text;
  char *end;

  char *room(char *out, std::size_t lines, std::int32_t left) {
    if (static_cast<std::size_t>(end - out) >= kIniFormatRoom) {
      return out;
    }
    return grow(out, lines, left);
  }

  char *grow(const char *out, std::size_t lines, std::int32_t left) {
    const auto used = static_cast<std::size_t>(out - text);
    std::size_t size = 2 * static_cast<std::size_t>(end - text);
    if (lines > 0 && left > 0) {
      // At most 2003 bytes a line and 2^31 lines: no overflow in 64 bits. A
      // count that is too large grows the block kMostGrowth times at most.
      const std::uint64_t guess = std::uint64_t{used} +
                                  (std::uint64_t{used / lines} + 1) * std::uint64_t(left) +
                                  kIniFormatRoom;
      const std::uint64_t most = std::uint64_t{kMostGrowth} * static_cast<std::size_t>(end - text);
      if (guess > size) {
        size = static_cast<std::size_t>(guess < most ? guess : most);
      }
    }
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
