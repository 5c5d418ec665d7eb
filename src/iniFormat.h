#ifndef INISTORE_SRC_INIFORMAT_H
#define INISTORE_SRC_INIFORMAT_H

// The text of a handle, as iniFileFormat() describes it, made in one walk of
// the records: each field is checked while it is copied, and the first field
// that could not read back the same ends the walk. The walk writes at a
// cursor into memory that a sink owns; before each line it asks the sink for
// kIniFormatRoom bytes from the cursor on, and the sink may then grow or empty
// its memory and give another cursor. A sink has
//   char *room(char *out, std::size_t lines, std::int32_t left)
//       the cursor to go on at, with at least kIniFormatRoom bytes writable
//       from it and the text written so far kept; NULL when it can give
//       none. lines is the count of lines written so far, left what the
//       section's propertyCount says of the properties still to come in it:
//       a hint for the room ahead, which the walk never relies on.
// iniFileFormat() gathers the text in one growing block, iniFormatWrite()
// sends it to a descriptor through a fixed buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "iniDialect.h"
#include "iniTextCheck.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// What the formatter may write is what the dialect's part rules let stand
// (partCheck(), iniTextCheck()). The walk checks each field while it copies
// it, looking for the field's terminator and two bytes at once: the line end
// and the byte that would end the part. These rows are the rules it checks;
// a dialect whose rules say more must say it here too, and this file does not
// compile until it does.
constexpr Dialect kFormatDialect = plain;

constexpr bool setIs(ByteSet set, char a, char b, char c) {
  ByteSet expected{{0, 0, 0, 0}};
  for (const char byte : {a, b, c}) {
    const auto u = static_cast<unsigned char>(byte);
    expected.word[u >> 6] |= 1ULL << (u & 63U);
  }
  return set.word[0] == expected.word[0] && set.word[1] == expected.word[1] &&
         set.word[2] == expected.word[2] && set.word[3] == expected.word[3];
}

constexpr bool isEmpty(ByteSet set) {
  return (set.word[0] | set.word[1] | set.word[2] | set.word[3]) == 0;
}

static_assert(setIs(kFormatDialect.sectionPart.never, kFormatDialect.lineEnd, kFormatDialect.fault,
                    kFormatDialect.sectionClose) &&
                  isEmpty(kFormatDialect.sectionPart.notFirst),
              "a section name is refused for a line end or the header's close");
static_assert(setIs(kFormatDialect.namePart.never, kFormatDialect.lineEnd, kFormatDialect.fault,
                    kFormatDialect.separatorWritten) &&
                  kFormatDialect.separator.has(kFormatDialect.separatorWritten),
              "a name is refused for a line end or the separator");
static_assert(setIs(kFormatDialect.valuePart.never, kFormatDialect.lineEnd, kFormatDialect.fault,
                    kFormatDialect.fault) &&
                  isEmpty(kFormatDialect.valuePart.notFirst),
              "a value is refused for a line end only");

// The bytes a line may write: the copy of a field stores within the
// INI_TEXT_MAX + 1 bytes from where it starts, and a property's value starts
// at most INI_TEXT_MAX + 1 bytes into the line (a section's "\n[name]\n"
// needs less); and one byte more, for a terminator after the last line.
constexpr std::size_t kIniFormatRoom = 2 * (INI_TEXT_MAX + 1) + 1;

enum class IniFormatEnd {
  Done,     // the whole text is written
  Refused,  // a field cannot be written so that it reads back the same
  Failed    // the sink gave no room; its own errno stands
};

#if defined(__SSE2__)
inline unsigned iniFormatHits(__m128i bytes, __m128i a, __m128i b) {
  const __m128i zero = _mm_setzero_si128();
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(bytes, zero),
                   _mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b)))));
}
#endif

// Copies a field to out when it can be written as it is: terminated within
// its INI_TEXT_MAX + 1 bytes, without A or B, and neither beginning nor ending
// with white space. Gives the end of the copy, or NULL when the field cannot
// be written. May store bytes past the copy's end, within INI_TEXT_MAX + 1
// bytes from out, for the next writes to cover. Reads no byte past the field.
template <char A, char B>
inline char *iniFormatField(char *out, const char (&field)[INI_TEXT_MAX + 1]) {
  std::size_t length = 0;
#if defined(__SSE2__)
  // Chunks of 16 bytes from the start; the last one ends with the field and
  // overlaps the one before, whose bytes it only finds clean again. Stores of
  // whole chunks may carry bytes past the terminator, which are written over.
  constexpr std::size_t kLast = sizeof field - 16;
  const __m128i a = _mm_set1_epi8(A);
  const __m128i b = _mm_set1_epi8(B);
  std::size_t at = 0;
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(out), bytes);
  unsigned hits = iniFormatHits(bytes, a, b);
  if (hits == 0) {
    // Four chunks a step while they lie within the field, then one by one.
    for (at = 16; at + 64 <= sizeof field; at += 64) {
      const auto *in = reinterpret_cast<const __m128i *>(field + at);
      auto *to = reinterpret_cast<__m128i *>(out + at);
      const __m128i b0 = _mm_loadu_si128(in);
      const __m128i b1 = _mm_loadu_si128(in + 1);
      const __m128i b2 = _mm_loadu_si128(in + 2);
      const __m128i b3 = _mm_loadu_si128(in + 3);
      _mm_storeu_si128(to, b0);
      _mm_storeu_si128(to + 1, b1);
      _mm_storeu_si128(to + 2, b2);
      _mm_storeu_si128(to + 3, b3);
      if ((iniFormatHits(b0, a, b) | iniFormatHits(b1, a, b) | iniFormatHits(b2, a, b) |
           iniFormatHits(b3, a, b)) != 0) {
        break;
      }
    }
    for (;; at += 16) {
      at = at < kLast ? at : kLast;
      bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(field + at));
      _mm_storeu_si128(reinterpret_cast<__m128i *>(out + at), bytes);
      hits = iniFormatHits(bytes, a, b);
      if (hits != 0 || at == kLast) {
        break;
      }
    }
  }
  const auto ends =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
  if (ends == 0) {
    return nullptr;
  }
  const auto kept = static_cast<unsigned>(__builtin_ctz(ends));
  if ((hits & ((1U << kept) - 1)) != 0) {
    return nullptr;
  }
  length = at + kept;
#else
  length = strnlen(field, sizeof field);
  if (length == sizeof field || std::memchr(field, A, length) != nullptr ||
      (A != B && std::memchr(field, B, length) != nullptr)) {
    return nullptr;
  }
  std::memcpy(out, field, length);
#endif
  if (length > 0 &&
      (kFormatDialect.space.has(field[0]) || kFormatDialect.space.has(field[length - 1]))) {
    return nullptr;
  }
  return out + length;
}

// The walk follows the next links, and from memory each link costs a full
// wait. Records made one after another, as a reader or a loop of inserts makes
// them, lie at a steady distance from each other in the heap: the record that
// many steps ahead along that distance is requested while this one is read. A
// wrong guess costs only the request; the address is never dereferenced.
constexpr std::uintptr_t kIniFormatAhead = 8;

inline void iniFormatRequest(std::uintptr_t address) {
  __builtin_prefetch(reinterpret_cast<const void *>(address));  // NOLINT(performance-no-int-to-ptr)
}

inline void iniFormatRequestAhead(const iniProperty *property) {
  const iniProperty *next = property->next;
  if (next == nullptr) {
    return;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(next);
  const std::uintptr_t ahead =
      at + kIniFormatAhead * (at - reinterpret_cast<std::uintptr_t>(property));
  iniFormatRequest(ahead);
  iniFormatRequest(ahead + offsetof(iniProperty, value));
}

inline bool iniIsCommentName(const char *name) { return kFormatDialect.commentStart.has(name[0]); }

// The bytes EF BB BF, which a reader takes for a byte order mark at the start
// of a text. Compared one by one so that no byte after a terminator is read.
inline bool iniBeginsWithBom(const char *text) {
  return text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF';
}

// The first section goes without a header when its name is empty and its
// lines cannot be taken for anything else: they then read back into a first
// section with the empty name.
inline bool iniHasHeader(const iniSection *section, bool first) {
  return !first || section->name[0] != '\0' || section->firstProperty == nullptr ||
         iniBeginsWithBom(section->firstProperty->name);
}

// A property's line, LF included. NULL when the property cannot be written
// so that it reads back the same: a kept comment is its name alone, with an
// empty value; any other name may not begin with '[' nor hold '='.
inline char *iniFormatProperty(char *out, const iniProperty *property) {
  constexpr char kEnd = kFormatDialect.lineEnd;
  if (iniIsCommentName(property->name)) {
    out = iniFormatField<kEnd, kEnd>(out, property->name);
    if (out == nullptr || property->value[0] != '\0') {
      return nullptr;
    }
  } else {
    constexpr char kSeparator = kFormatDialect.separatorWritten;
    out = !kFormatDialect.namePart.notFirst.has(property->name[0])
              ? iniFormatField<kEnd, kSeparator>(out, property->name)
              : nullptr;
    if (out == nullptr) {
      return nullptr;
    }
    *out++ = kSeparator;
    out = iniFormatField<kEnd, kEnd>(out, property->value);
    if (out == nullptr) {
      return nullptr;
    }
  }
  *out++ = kEnd;
  return out;
}

// Writes the handle's text through sink from out on. *end receives the
// cursor after the last byte written when the walk is done.
template <class Sink>
IniFormatEnd iniFormatWalk(const iniFile *ini, Sink &sink, char *out, char **end) {
  std::size_t lines = 0;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    const bool first = section == ini->firstSection;
    std::int32_t left = section->propertyCount;
    out = sink.room(out, lines, left);
    if (out == nullptr) {
      return IniFormatEnd::Failed;
    }
    if (!first) {
      *out++ = kFormatDialect.lineEnd;
    }
    if (iniHasHeader(section, first)) {
      *out++ = kFormatDialect.sectionOpen;
      out = iniFormatField<kFormatDialect.lineEnd, kFormatDialect.sectionClose>(out, section->name);
      if (out == nullptr) {
        return IniFormatEnd::Refused;
      }
      *out++ = kFormatDialect.sectionClose;
      *out++ = kFormatDialect.lineEnd;
      ++lines;
    }
    for (const iniProperty *property = section->firstProperty; property != nullptr;
         property = property->next) {
      iniFormatRequestAhead(property);
      out = sink.room(out, lines, left);
      if (out == nullptr) {
        return IniFormatEnd::Failed;
      }
      out = iniFormatProperty(out, property);
      if (out == nullptr) {
        return IniFormatEnd::Refused;
      }
      ++lines;
      --left;
    }
  }
  *end = out;
  return IniFormatEnd::Done;
}

}  // namespace detail
}  // namespace inistore

#endif
