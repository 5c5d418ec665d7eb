#ifndef INISTORE_SRC_INISEARCH_H
#define INISTORE_SRC_INISEARCH_H

// The one search of the library's texts: the first of a few bytes in a range.
// findAny() has an AVX-512BW, an AVX2 and an SSE2 form and a portable one,
// chosen in iniSearch.cpp at run time; findLine() is the lexer's look at a
// line's first bytes, inline since most lines end within them. With
// INISTORE_SIMD 0 (the CMake option INISTORE_SIMD OFF) only the portable code
// is built. No function reads a byte outside the range it is given.

#include <cstddef>

#include "iniDialect.h"

#if !defined(INISTORE_SIMD)
#define INISTORE_SIMD 1
#endif
#if INISTORE_SIMD && defined(__SSE2__)
#include <emmintrin.h>
#define INISTORE_SEARCH_SSE2 1
#endif

namespace inistore {
namespace detail {

// One to four bytes searched for together: byte[0, count).
struct Needles {
  unsigned char byte[4];
  int count;
};

// The needles of a set of at most four bytes (more are not taken: a row of
// the dialect table never needs them).
constexpr Needles needlesOf(ByteSet set) {
  Needles needles{{0, 0, 0, 0}, 0};
  for (unsigned byte = 0; byte < 256 && needles.count < 4; ++byte) {
    if (set.has(static_cast<char>(byte))) {
      needles.byte[needles.count++] = static_cast<unsigned char>(byte);
    }
  }
  return needles;
}

// The first byte of [at, end) that is one of the needles; end for none.
const char *findAny(const char *at, const char *end, Needles needles);

// What findLine() found of a line: where it stops, at the first byte of
// `stops` (end for none), and the first byte of `marks` before that stop
// (nullptr for none) as far as `searched`: [start, searched) holds no mark
// but the one at `mark`.
struct LineFound {
  const char *stop;
  const char *mark;
  const char *searched;
  // [quiet, stop) holds no byte of the specials findLine() was given
  // (quiet is stop when nothing is known of them).
  const char *quiet;
};

// Up to six bytes searched for together: byte[0, count). A vector search
// tests a run of three or more close needles as one range, [low, low +
// span], in three operations for them all (openssl's `"`, `#`, `$` and `'`
// lie in 0x22 to 0x27); `ranged` says which needles the range holds, and
// `count` still counts every needle. A byte of the range that is no needle
// is then found too: the caller passes over it.
struct ValueNeedles {
  unsigned char byte[6];
  int count;
  bool ranged[6];
  unsigned char low;
  unsigned char span;
  int inRange;  // the needles the range holds; 0 for no range
};

// The bytes of [at, at + 16) that are needles, or in their range, as a mask.
#if defined(INISTORE_SEARCH_SSE2)
template <const ValueNeedles &needles>
inline unsigned valueNeedleMask(__m128i bytes) {
  __m128i hits = _mm_setzero_si128();
  if (needles.inRange > 0) {
    // A byte less `low` is at most `span` (unsigned) when it lies in the
    // range: its minimum with `span` is then itself.
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(static_cast<char>(needles.low)));
    hits = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(needles.span))),
                          offset);
  }
  for (int i = 0; i < needles.count; ++i) {
    if (!needles.ranged[i]) {
      hits = _mm_or_si128(hits,
                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(needles.byte[i]))));
    }
  }
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// No bytes: the specials of a row that reads nothing inside values.
inline constexpr ValueNeedles kNoValueNeedles{
    {0, 0, 0, 0, 0, 0}, 0, {false, false, false, false, false, false}, 0, 0, 0};

// The first of the two `stops` bytes from at, and the first of `marks` (one
// or two bytes are looked for at once; more are not) within the line's first
// 16 x `chunks` bytes, in one pass; the rest of a longer line is left to
// findAny(). A row that reads inside values gives its `specials` too and
// learns where the line's last of them stands (quiet), so that the walk
// through a value skips what holds none; past the window nothing is known
// of them.
template <int chunks, const ValueNeedles &specials = kNoValueNeedles>
inline LineFound findLine(const char *at, const char *end, Needles stops, Needles marks) {
  const char *mark = nullptr;
#if defined(INISTORE_SEARCH_SSE2)
  const char *quiet = at;
  const __m128i stop0 = _mm_set1_epi8(static_cast<char>(stops.byte[0]));
  const __m128i stop1 = _mm_set1_epi8(static_cast<char>(stops.byte[1]));
  const __m128i mark0 = _mm_set1_epi8(static_cast<char>(marks.byte[0]));
  const __m128i mark1 = _mm_set1_epi8(static_cast<char>(marks.byte[marks.count > 1 ? 1 : 0]));
  for (int chunk = 0; chunk < chunks && end - at >= 16; ++chunk, at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const auto stopMask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, stop0), _mm_cmpeq_epi8(bytes, stop1))));
    auto markMask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, mark0), _mm_cmpeq_epi8(bytes, mark1))));
    unsigned specialMask = specials.count > 0 ? valueNeedleMask<specials>(bytes) : 0;
    if (stopMask != 0) {
      const unsigned before = (1U << __builtin_ctz(stopMask)) - 1;
      markMask &= before;
      specialMask &= before;
      if (mark == nullptr && markMask != 0) {
        mark = at + __builtin_ctz(markMask);
      }
      if (specialMask != 0) {
        quiet = at + (32 - __builtin_clz(specialMask));
      }
      const char *stop = at + __builtin_ctz(stopMask);
      return {stop, mark, stop, quiet};
    }
    if (mark == nullptr && markMask != 0) {
      mark = at + __builtin_ctz(markMask);
    }
    if (specialMask != 0) {
      quiet = at + (32 - __builtin_clz(specialMask));
    }
  }
#else
  (void)marks;
#endif
  const char *stop = findAny(at, end, stops);
  return {stop, mark, at, stop};
}

}  // namespace detail
}  // namespace inistore

#endif
