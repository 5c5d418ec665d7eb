#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "iniText.h"
#include "inistore.h"

// A field is read up to its terminator and never past its INI_TEXT_MAX + 1
// bytes. Where SSE2 is at hand its first kHeadBytes bytes, within which most
// texts end, are read 16 at a time, and the bits of bytes after the terminator
// are masked off before any test; the rest of a field goes to strnlen() and
// memchr().

constexpr std::size_t kRefused = INI_TEXT_MAX + 1;

namespace {
struct FieldScan {
  std::size_t length;  // kRefused when the field holds no terminator
  bool holds;          // the text holds a or b
};
}  // namespace

#if defined(__SSE2__)
constexpr std::size_t kHeadBytes = 32;

static __m128i load16(const char *bytes) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
}

// Bit i is set when byte i equals c.
static unsigned bytesEqual(__m128i bytes, char c) {
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
#else
constexpr std::size_t kHeadBytes = 0;
#endif

static FieldScan scanField(const char (&field)[INI_TEXT_MAX + 1], char a, char b) {
  unsigned hits = 0;
#if defined(__SSE2__)
  for (std::size_t at = 0; at < kHeadBytes; at += 16) {
    const __m128i bytes = load16(field + at);
    const unsigned ends = bytesEqual(bytes, '\0');
    const unsigned found = bytesEqual(bytes, a) | bytesEqual(bytes, b);
    if (ends != 0) {
      const auto kept = static_cast<unsigned>(__builtin_ctz(ends));
      return {at + kept, (hits | (found & ((1U << kept) - 1))) != 0};
    }
    hits |= found;
  }
#endif
  const char *rest = field + kHeadBytes;
  const std::size_t length = strnlen(rest, sizeof field - kHeadBytes);
  return {length == sizeof field - kHeadBytes ? kRefused : kHeadBytes + length,
          hits != 0 || std::memchr(rest, a, length) != nullptr ||
              (a != b && std::memchr(rest, b, length) != nullptr)};
}

// The length of a field's text when it can be written as it is: terminated
// within the field, without a or b, and neither beginning nor ending with
// white space. kRefused otherwise.
static std::size_t writableLength(const char (&field)[INI_TEXT_MAX + 1], char a, char b) {
  const FieldScan scan = scanField(field, a, b);
  if (scan.length == kRefused || scan.holds ||
      (scan.length > 0 && (iniIsSpace(field[0]) || iniIsSpace(field[scan.length - 1])))) {
    return kRefused;
  }
  return scan.length;
}

// Both walks follow the next links, and from memory each link costs a full
// wait. Records made one after another, as a reader or a loop of inserts makes
// them, lie at a steady distance from each other in the heap: the record that
// many steps ahead along that distance is requested while this one is read. A
// wrong guess costs only the request; the address is never dereferenced.
constexpr std::uintptr_t kAhead = 8;

// Requests the line at a guessed address, which may lie in no record: it is
// only prefetched, never read.
static void request(std::uintptr_t address) {
  __builtin_prefetch(reinterpret_cast<const void *>(address));  // NOLINT(performance-no-int-to-ptr)
}

static void requestAhead(const iniProperty *property) {
  const iniProperty *next = property->next;
  if (next == nullptr) {
    return;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(next);
  const std::uintptr_t ahead = at + kAhead * (at - reinterpret_cast<std::uintptr_t>(property));
  request(ahead);
  request(ahead + offsetof(iniProperty, value));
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
  const std::size_t value = writableLength(property->value, '\n', '\n');
  if (isCommentName(property->name)) {
    const std::size_t name = writableLength(property->name, '\n', '\n');
    return value == 0 && name != kRefused ? name + 1 : 0;
  }
  const std::size_t name = writableLength(property->name, '\n', '=');
  return name != kRefused && value != kRefused && property->name[0] != '[' ? name + value + 2 : 0;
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
      const std::size_t name = writableLength(section->name, '\n', ']');
      if (name == kRefused) {
        *ok = false;
        return 0;
      }
      size += name + 3;
    }
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      requestAhead(property);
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

// Appends the text of a field known to be terminated; end is the end of the
// output. A text shorter than 16 bytes goes in one store of 16, while they
// fit before end: the bytes after the text are written over later.
static char *put(char *out, const char *end, const char (&field)[INI_TEXT_MAX + 1]) {
#if defined(__SSE2__)
  if (end - out >= 16) {
    const __m128i bytes = load16(field);
    const unsigned ends = bytesEqual(bytes, '\0');
    if (ends != 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
      return out + __builtin_ctz(ends);
    }
  }
#else
  static_cast<void>(end);
#endif
  const std::size_t length = strnlen(field, sizeof field);
  std::memcpy(out, field, length);
  return out + length;
}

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
  const char *end = text + size + 1;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    const bool first = section == ini->firstSection;
    if (!first) {
      *out++ = '\n';
    }
    if (hasHeader(section, first)) {
      *out++ = '[';
      out = put(out, end, section->name);
      *out++ = ']';
      *out++ = '\n';
    }
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      requestAhead(property);
      out = put(out, end, property->name);
      if (!isCommentName(property->name)) {
        *out++ = '=';
        out = put(out, end, property->value);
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
