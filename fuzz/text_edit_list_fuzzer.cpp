// Fuzzer of iniTextEdit(): for any text and any list of changes, the result
// (bytes, missed removals, or the refusal's errno) is the one the changes give
// made one after the other with iniTextSet(), iniTextSectionSet(),
// iniTextBareSet() and iniTextRemove().
//
// Input: an options byte, a count byte, the changes, then the text.
//   options bits 0-2  INI_READ_COMMENTS, INI_READ_BARE_NAMES,
//                     INI_READ_CONTINUATIONS
//   count             changes, (count % 8) + 1 of them
// A change is a kind byte and literals: kind % 4 is 0 a set of a name and
// value, 1 a set of the section alone, 2 a bare name, 3 a removal (of the
// section when bit 2 is set); then the section, the name and the value as
// the kind takes them. A literal is a length byte (% 16) and as many bytes,
// cut at its first NUL.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "inistore.h"

namespace {

struct Reader {
  const std::uint8_t *data;
  std::size_t size;

  int byte() {
    if (size == 0) {
      return 0;
    }
    --size;
    return *data++;
  }
  std::string literal() {
    std::size_t length = static_cast<std::size_t>(byte()) % 16;
    if (length > size) {
      length = size;
    }
    std::string text(reinterpret_cast<const char *>(data), length);
    data += length;
    size -= length;
    return text.substr(0, text.find('\0'));
  }
};

struct Outcome {
  bool made;
  std::string text;
  int error;
  std::size_t missed;
};

Outcome inTurn(const std::string &text, int flags, const std::vector<iniTextChange> &changes) {
  std::string current = text;
  std::size_t missed = 0;
  for (const iniTextChange &change : changes) {
    std::size_t length = 0;
    char *next = nullptr;
    if (change.kind == INI_CHANGE_REMOVE) {
      next = iniTextRemove(current.data(), current.size(), flags, change.section, change.name,
                           &length, nullptr);
      if (next == nullptr && errno == ENOENT) {
        ++missed;
        continue;
      }
    } else if (change.name == nullptr) {
      next = iniTextSectionSet(current.data(), current.size(), flags, change.section, &length,
                               nullptr);
    } else if (change.value == nullptr) {
      next = iniTextBareSet(current.data(), current.size(), flags, change.section, change.name,
                            &length, nullptr);
    } else {
      next = iniTextSet(current.data(), current.size(), flags, change.section, change.name,
                        change.value, &length, nullptr);
    }
    if (next == nullptr) {
      return {false, "", errno, 0};
    }
    current.assign(next, length);
    std::free(next);
  }
  return {true, current, 0, missed};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  Reader in{data, size};
  const int options = in.byte();
  const int flags = ((options & 1) != 0 ? INI_READ_COMMENTS : 0) |
                    ((options & 2) != 0 ? INI_READ_BARE_NAMES : 0) |
                    ((options & 4) != 0 ? INI_READ_CONTINUATIONS : 0);
  const int count = in.byte() % 8 + 1;
  std::vector<std::string> texts;
  texts.reserve(3 * static_cast<std::size_t>(count));
  std::vector<iniTextChange> changes;
  for (int i = 0; i < count; ++i) {
    const int kind = in.byte();
    iniTextChange change{INI_CHANGE_SET, nullptr, nullptr, nullptr};
    texts.push_back(in.literal());
    change.section = texts.back().c_str();
    switch (kind % 4) {
      case 0:
        texts.push_back(in.literal());
        change.name = texts.back().c_str();
        texts.push_back(in.literal());
        change.value = texts.back().c_str();
        break;
      case 1:
        break;
      case 2:
        texts.push_back(in.literal());
        change.name = texts.back().c_str();
        break;
      default:
        change.kind = INI_CHANGE_REMOVE;
        if ((kind & 4) == 0) {
          texts.push_back(in.literal());
          change.name = texts.back().c_str();
        }
        break;
    }
    changes.push_back(change);
  }
  const std::string text(reinterpret_cast<const char *>(in.data), in.size);

  const Outcome expected = inTurn(text, flags, changes);
  std::size_t length = 0;
  std::size_t missed = 0;
  char *edited = iniTextEdit(text.data(), text.size(), flags, changes.data(), changes.size(),
                             &missed, &length, nullptr);
  const int error = errno;
  if (edited == nullptr) {
    CHECK(!expected.made);
    CHECK(error == expected.error);
    return 0;
  }
  CHECK(expected.made);
  CHECK(edited[length] == '\0');
  CHECK(std::string(edited, length) == expected.text);
  CHECK(missed == expected.missed);
  std::free(edited);
  return 0;
}
