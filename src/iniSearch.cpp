#include "iniSearch.h"

#include <cstdint>
#include <cstring>

#if INISTORE_SIMD && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define INISTORE_SEARCH_WIDE 1
#endif

namespace inistore {
namespace detail {
namespace {

// Every form below looks at whole vectors only while that many bytes remain
// before end, and finishes with the portable form: no byte outside the range
// is ever read.

// Portable: eight bytes a step. A byte of x is 0 exactly where
// (x - 0x01..) & ~x & 0x80.. has its high bit; x is the word XOR the needle's.
template <int N>
const char *findPortable(const char *at, const char *end, const unsigned char *needle) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  std::uint64_t broadcast[N];
  for (int i = 0; i < N; ++i) {
    broadcast[i] = ones * needle[i];
  }
  while (end - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    std::uint64_t zeros = 0;
    for (int i = 0; i < N; ++i) {
      const std::uint64_t x = word ^ broadcast[i];
      zeros |= (x - ones) & ~x & highs;
    }
    if (zeros != 0) {
      break;  // the byte is found below, one at a time
    }
    at += 8;
  }
  for (; at < end; ++at) {
    for (int i = 0; i < N; ++i) {
      if (static_cast<unsigned char>(*at) == needle[i]) {
        return at;
      }
    }
  }
  return end;
}

#if defined(INISTORE_SEARCH_SSE2)
template <int N>
__m128i matchesSse2(__m128i bytes, const __m128i *needle) {
  __m128i any = _mm_cmpeq_epi8(bytes, needle[0]);
  for (int i = 1; i < N; ++i) {
    any = _mm_or_si128(any, _mm_cmpeq_epi8(bytes, needle[i]));
  }
  return any;
}

// SSE2: 64 bytes a step, then 16.
template <int N>
const char *findSse2(const char *at, const char *end, const unsigned char *bytes) {
  __m128i needle[N];
  for (int i = 0; i < N; ++i) {
    needle[i] = _mm_set1_epi8(static_cast<char>(bytes[i]));
  }
  while (end - at >= 64) {
    const auto *block = reinterpret_cast<const __m128i *>(at);
    const __m128i a = matchesSse2<N>(_mm_loadu_si128(block), needle);
    const __m128i b = matchesSse2<N>(_mm_loadu_si128(block + 1), needle);
    const __m128i c = matchesSse2<N>(_mm_loadu_si128(block + 2), needle);
    const __m128i d = matchesSse2<N>(_mm_loadu_si128(block + 3), needle);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) != 0) {
      const unsigned long long mask =
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(a))) |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(b))) << 16 |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(c))) << 32 |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(d))) << 48;
      return at + __builtin_ctzll(mask);
    }
    at += 64;
  }
  while (end - at >= 16) {
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        matchesSse2<N>(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), needle)));
    if (mask != 0) {
      return at + __builtin_ctz(mask);
    }
    at += 16;
  }
  return findPortable<N>(at, end, bytes);
}
#endif

#if defined(INISTORE_SEARCH_WIDE)
template <int N>
__attribute__((target("avx2"))) inline __m256i matchesAvx2(__m256i bytes, const __m256i *needle) {
  __m256i any = _mm256_cmpeq_epi8(bytes, needle[0]);
  for (int i = 1; i < N; ++i) {
    any = _mm256_or_si256(any, _mm256_cmpeq_epi8(bytes, needle[i]));
  }
  return any;
}

// AVX2: one unaligned look, then 128 bytes a step on loads that split no
// cache line, then 32. Called with at least 128 bytes.
template <int N>
__attribute__((target("avx2"))) const char *findAvx2(const char *at, const char *end,
                                                     const unsigned char *bytes) {
  __m256i needle[N];
  for (int i = 0; i < N; ++i) {
    needle[i] = _mm256_set1_epi8(static_cast<char>(bytes[i]));
  }
  const auto head = static_cast<unsigned>(_mm256_movemask_epi8(
      matchesAvx2<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)), needle)));
  if (head != 0) {
    return at + __builtin_ctz(head);
  }
  at += 32 - (reinterpret_cast<std::uintptr_t>(at) & 31U);
  while (end - at >= 128) {
    const auto *block = reinterpret_cast<const __m256i *>(at);
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(matchesAvx2<N>(_mm256_load_si256(block), needle),
                                        matchesAvx2<N>(_mm256_load_si256(block + 1), needle)),
                        _mm256_or_si256(matchesAvx2<N>(_mm256_load_si256(block + 2), needle),
                                        matchesAvx2<N>(_mm256_load_si256(block + 3), needle)));
    if (_mm256_movemask_epi8(any) != 0) {
      break;  // found within the next 128 bytes, 32 at a time below
    }
    at += 128;
  }
  while (end - at >= 32) {
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(
        matchesAvx2<N>(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(at)), needle)));
    if (mask != 0) {
      return at + __builtin_ctz(mask);
    }
    at += 32;
  }
  return findSse2<N>(at, end, bytes);
}

template <int N>
__attribute__((target("avx512bw"))) inline __mmask64 matchesAvx512(__m512i bytes,
                                                                   const __m512i *needle) {
  __mmask64 any = _mm512_cmpeq_epi8_mask(bytes, needle[0]);
  for (int i = 1; i < N; ++i) {
    any |= _mm512_cmpeq_epi8_mask(bytes, needle[i]);
  }
  return any;
}

// AVX-512BW: as findAvx2(), 256 bytes a step, then 64. Called with at least
// 256 bytes.
template <int N>
__attribute__((target("avx512bw"))) const char *findAvx512(const char *at, const char *end,
                                                           const unsigned char *bytes) {
  __m512i needle[N];
  for (int i = 0; i < N; ++i) {
    needle[i] = _mm512_set1_epi8(static_cast<char>(bytes[i]));
  }
  const __mmask64 head = matchesAvx512<N>(_mm512_loadu_si512(at), needle);
  if (head != 0) {
    return at + __builtin_ctzll(head);
  }
  at += 64 - (reinterpret_cast<std::uintptr_t>(at) & 63U);
  while (end - at >= 256) {
    const __mmask64 any = matchesAvx512<N>(_mm512_load_si512(at), needle) |
                          matchesAvx512<N>(_mm512_load_si512(at + 64), needle) |
                          matchesAvx512<N>(_mm512_load_si512(at + 128), needle) |
                          matchesAvx512<N>(_mm512_load_si512(at + 192), needle);
    if (any != 0) {
      break;
    }
    at += 256;
  }
  while (end - at >= 64) {
    const __mmask64 mask = matchesAvx512<N>(_mm512_loadu_si512(at), needle);
    if (mask != 0) {
      return at + __builtin_ctzll(mask);
    }
    at += 64;
  }
  return findSse2<N>(at, end, bytes);
}
#endif

// The one place the form is chosen: by the processor, for ranges long enough
// for a wide form to pay.
template <int N>
const char *find(const char *at, const char *end, const unsigned char *bytes) {
#if defined(INISTORE_SEARCH_WIDE)
  if (end - at >= 256 && __builtin_cpu_supports("avx512bw")) {
    return findAvx512<N>(at, end, bytes);
  }
  if (end - at >= 128 && __builtin_cpu_supports("avx2")) {
    return findAvx2<N>(at, end, bytes);
  }
#endif
#if defined(INISTORE_SEARCH_SSE2)
  return findSse2<N>(at, end, bytes);
#else
  return findPortable<N>(at, end, bytes);
#endif
}

}  // namespace

const char *findAny(const char *at, const char *end, Needles needles) {
  switch (needles.count) {
    case 0:
      return end;
    case 1:
      return find<1>(at, end, needles.byte);
    case 2:
      return find<2>(at, end, needles.byte);
    case 3:
      return find<3>(at, end, needles.byte);
    default:
      return find<4>(at, end, needles.byte);
  }
}

}  // namespace detail
}  // namespace inistore
