#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "inistore.h"

// The checks read a field only up to its terminator, which strnlen() finds
// within the field's INI_TEXT_MAX + 1 bytes or reports missing; every later
// read of the field stays below that length.

static bool isAsciiSpace(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= ' ' && ((0x100003E00ULL >> byte) & 1U) != 0;
}

// The high bit of each byte of word that equals c; exact as to whether any
// byte does, which is all it is used for.
static std::uint64_t bytesEqual(std::uint64_t word, char c) {
  const std::uint64_t ones = 0x0101010101010101ULL;
  const std::uint64_t x = word ^ (ones * static_cast<unsigned char>(c));
  return (x - ones) & ~x & (ones << 7);
}

static std::uint64_t loadWord(const char *bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// True when text[0, length) holds a or b. Short texts, the common case, are
// tested in two overlapping words; long ones with memchr().
static bool holdsEither(const char *text, std::size_t length, char a, char b) {
  if (length > 16) {
    return std::memchr(text, a, length) != nullptr ||
           (a != b && std::memchr(text, b, length) != nullptr);
  }
  if (length >= 8) {
    const std::uint64_t head = loadWord(text);
    const std::uint64_t tail = loadWord(text + length - 8);
    return (bytesEqual(head, a) | bytesEqual(head, b) | bytesEqual(tail, a) |
            bytesEqual(tail, b)) != 0;
  }
  bool found = false;
  for (std::size_t i = 0; i < length; ++i) {
    found = found || text[i] == a || text[i] == b;
  }
  return found;
}

// The length of a field's text when it is terminated within the field and
// neither begins nor ends with white space; INI_TEXT_MAX + 1 otherwise.
static std::size_t plainLength(const char (&field)[INI_TEXT_MAX + 1]) {
  const std::size_t length = strnlen(field, INI_TEXT_MAX + 1);
  if (length > INI_TEXT_MAX ||
      (length > 0 && (isAsciiSpace(field[0]) || isAsciiSpace(field[length - 1])))) {
    return INI_TEXT_MAX + 1;
  }
  return length;
}

static bool isCommentName(const char *name) { return name[0] == ';' || name[0] == '#'; }

// The bytes EF BB BF, which a reader takes for a byte order mark at the start
// of a text. Compared one by one so that no byte after a terminator is read.
static bool beginsWithBom(const char *text) {
  return text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF';
}

// The first section goes without a header when its name is empty and its
// lines cannot be taken for anything else: they then read back into a first
// section with the empty name.
static bool hasHeader(const iniSection *section, bool first) {
  return !first || section->name[0] != '\0' || section->firstProperty == nullptr ||
         beginsWithBom(section->firstProperty->name);
}

// The bytes of the property's line, LF included; 0 when the property cannot
// be written so that it reads back the same.
static std::size_t propertyLineSize(const iniProperty *property) {
  const std::size_t name = plainLength(property->name);
  const std::size_t value = plainLength(property->value);
  if (name > INI_TEXT_MAX || value > INI_TEXT_MAX || property->name[0] == '[' ||
      holdsEither(property->value, value, '\n', '\n')) {
    return 0;
  }
  if (isCommentName(property->name)) {
    return value == 0 && !holdsEither(property->name, name, '\n', '\n') ? name + 1 : 0;
  }
  return holdsEither(property->name, name, '\n', '=') ? 0 : name + value + 2;
}

// The bytes of the whole text, terminator excluded; 0 with ok false when some
// text of the handle cannot be written faithfully.
static std::size_t textSize(const iniFile *ini, bool *ok) {
  std::size_t size = 0;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    const bool first = section == ini->firstSection;
    if (!first) {
      ++size;
    }
    if (hasHeader(section, first)) {
      const std::size_t name = plainLength(section->name);
      if (name > INI_TEXT_MAX || holdsEither(section->name, name, '\n', ']')) {
        *ok = false;
        return 0;
      }
      size += name + 3;
    }
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      const std::size_t line = propertyLineSize(property);
      if (line == 0) {
        *ok = false;
        return 0;
      }
      size += line;
    }
  }
  *ok = true;
  return size;
}

static char *put(char *out, const char *text) { return stpcpy(out, text); }

extern "C" char *iniFileFormat(const iniFile *ini, size_t *length) {
  if (ini == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  bool ok = false;
  const std::size_t size = textSize(ini, &ok);
  if (!ok) {
    errno = EINVAL;
    return nullptr;
  }
  auto *text = static_cast<char *>(std::malloc(size + 1));
  if (text == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  char *out = text;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    const bool first = section == ini->firstSection;
    if (!first) {
      *out++ = '\n';
    }
    if (hasHeader(section, first)) {
      *out++ = '[';
      out = put(out, section->name);
      *out++ = ']';
      *out++ = '\n';
    }
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      out = put(out, property->name);
      if (!isCommentName(property->name)) {
        *out++ = '=';
        out = put(out, property->value);
      }
      *out++ = '\n';
    }
  }
  *out = '\0';
  if (length != nullptr) {
    *length = size;
  }
  return text;
}
