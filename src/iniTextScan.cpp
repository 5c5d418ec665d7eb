#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define INI_SCAN_AVX2 1
#endif

#include "iniText.h"
#include "inistore.h"

namespace {

constexpr int kKnownFlags = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

struct Scan {
  int flags;
  iniLine line;
  std::size_t cutTexts;
  std::size_t firstCutLine;
  // The property that the next deeper line continues; open only with
  // INI_READ_CONTINUATIONS, from a property line to the first line that is
  // no continuation of it.
  bool open;
  std::size_t openIndent;
  std::size_t openLine;
  std::size_t openValueLength;  // of the joined value so far
  bool openCut;                 // the joined value has been counted as cut
};

bool isComment(char c) { return c == ';' || c == '#'; }

void countCut(Scan *scan, std::size_t length, std::size_t line) {
  if (length > INI_TEXT_MAX && scan->cutTexts++ == 0) {
    scan->firstCutLine = line;
  }
}

#if defined(INI_SCAN_AVX2)
// The first LF or NUL from at on, 128 bytes at a time while they last; else
// where fewer than 32 bytes remain. A byte is LF or NUL exactly when the
// lesser of it and it XOR LF is 0.
__attribute__((target("avx2"))) const char *findStopWide(const char *at, const char *end) {
  const __m256i feed = _mm256_set1_epi8('\n');
  const __m256i zero = _mm256_setzero_si256();
  // One unaligned look, then loads that split no cache line.
  const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
  const auto heads = static_cast<unsigned>(_mm256_movemask_epi8(
      _mm256_cmpeq_epi8(_mm256_min_epu8(head, _mm256_xor_si256(head, feed)), zero)));
  if (heads != 0) {
    return at + __builtin_ctz(heads);
  }
  at += 32 - (reinterpret_cast<std::uintptr_t>(at) & 31U);
  while (end - at >= 128) {
    const auto *block = reinterpret_cast<const __m256i *>(at);
    const __m256i a = _mm256_load_si256(block);
    const __m256i b = _mm256_load_si256(block + 1);
    const __m256i c = _mm256_load_si256(block + 2);
    const __m256i d = _mm256_load_si256(block + 3);
    const __m256i least =
        _mm256_min_epu8(_mm256_min_epu8(_mm256_min_epu8(a, _mm256_xor_si256(a, feed)),
                                        _mm256_min_epu8(b, _mm256_xor_si256(b, feed))),
                        _mm256_min_epu8(_mm256_min_epu8(c, _mm256_xor_si256(c, feed)),
                                        _mm256_min_epu8(d, _mm256_xor_si256(d, feed))));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)) != 0) {
      break;
    }
    at += 128;
  }
  while (end - at >= 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at));
    const auto stops = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_xor_si256(bytes, feed)), zero)));
    if (stops != 0) {
      return at + __builtin_ctz(stops);
    }
    at += 32;
  }
  return at;
}

// As findStopWide(), 256 bytes a step, where fewer than 64 bytes remain.
__attribute__((target("avx512bw"))) const char *findStopWider(const char *at, const char *end) {
  const __m512i feed = _mm512_set1_epi8('\n');
  const __m512i head = _mm512_loadu_si512(at);
  const __mmask64 heads =
      _mm512_testn_epi8_mask(_mm512_min_epu8(head, _mm512_xor_si512(head, feed)),
                             _mm512_min_epu8(head, _mm512_xor_si512(head, feed)));
  if (heads != 0) {
    return at + __builtin_ctzll(heads);
  }
  at += 64 - (reinterpret_cast<std::uintptr_t>(at) & 63U);
  while (end - at >= 256) {
    const __m512i a = _mm512_load_si512(at);
    const __m512i b = _mm512_load_si512(at + 64);
    const __m512i c = _mm512_load_si512(at + 128);
    const __m512i d = _mm512_load_si512(at + 192);
    const __m512i least =
        _mm512_min_epu8(_mm512_min_epu8(_mm512_min_epu8(a, _mm512_xor_si512(a, feed)),
                                        _mm512_min_epu8(b, _mm512_xor_si512(b, feed))),
                        _mm512_min_epu8(_mm512_min_epu8(c, _mm512_xor_si512(c, feed)),
                                        _mm512_min_epu8(d, _mm512_xor_si512(d, feed))));
    if (_mm512_testn_epi8_mask(least, least) != 0) {
      break;
    }
    at += 256;
  }
  while (end - at >= 64) {
    const __m512i bytes = _mm512_loadu_si512(at);
    const __m512i least = _mm512_min_epu8(bytes, _mm512_xor_si512(bytes, feed));
    const __mmask64 stops = _mm512_testn_epi8_mask(least, least);
    if (stops != 0) {
      return at + __builtin_ctzll(stops);
    }
    at += 64;
  }
  return at;
}
#endif

// The first LF or NUL from at on, or end for none; in the same pass, the first
// `=` within the first 32 bytes before it (nullptr for none), and in
// `searched` how far the `=` was looked for.
struct Found {
  const char *stop;
  const char *equals;
  const char *searched;
};

Found findStop(const char *at, const char *end) {
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  const char *equals = nullptr;
  // Most lines end within their first 32 bytes, before the wide search pays.
  for (int chunk = 0; chunk < 2 && end - at >= 16; ++chunk, at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    auto stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, zero))));
    auto signs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))));
    if (stops != 0) {
      const char *stop = at + __builtin_ctz(stops);
      signs &= (1U << __builtin_ctz(stops)) - 1;
      if (equals == nullptr && signs != 0) {
        equals = at + __builtin_ctz(signs);
      }
      return {stop, equals, stop};
    }
    if (equals == nullptr && signs != 0) {
      equals = at + __builtin_ctz(signs);
    }
  }
  const char *searched = at;
#if defined(INI_SCAN_AVX2)
  if (end - at >= 256 && __builtin_cpu_supports("avx512bw")) {
    at = findStopWider(at, end);
    if (end - at >= 64) {
      return {at, equals, searched};
    }
  }
  if (end - at >= 128 && __builtin_cpu_supports("avx2")) {
    at = findStopWide(at, end);
    if (end - at >= 32) {
      return {at, equals, searched};
    }
  }
#endif
  while (end - at >= 64) {
    const auto *block = reinterpret_cast<const __m128i *>(at);
    const __m128i a = _mm_loadu_si128(block);
    const __m128i b = _mm_loadu_si128(block + 1);
    const __m128i c = _mm_loadu_si128(block + 2);
    const __m128i d = _mm_loadu_si128(block + 3);
    // A byte is LF or NUL exactly when the lesser of it and it XOR LF is 0.
    const __m128i ma = _mm_cmpeq_epi8(_mm_min_epu8(a, _mm_xor_si128(a, feed)), zero);
    const __m128i mb = _mm_cmpeq_epi8(_mm_min_epu8(b, _mm_xor_si128(b, feed)), zero);
    const __m128i mc = _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_xor_si128(c, feed)), zero);
    const __m128i md = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_xor_si128(d, feed)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(ma, mb), _mm_or_si128(mc, md))) != 0) {
      const unsigned long long mask =
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(ma))) |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(mb))) << 16 |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(mc))) << 32 |
          static_cast<unsigned long long>(static_cast<unsigned>(_mm_movemask_epi8(md))) << 48;
      return {at + __builtin_ctzll(mask), equals, searched};
    }
    at += 64;
  }
  while (end - at >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    const auto stops = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, zero))));
    if (stops != 0) {
      return {at + __builtin_ctz(stops), equals, searched};
    }
    at += 16;
  }
#else
  const char *equals = nullptr;
  const char *searched = at;
#endif
  while (at < end && *at != '\n' && *at != '\0') {
    ++at;
  }
  return {at, equals, searched};
}

int fault(iniReadReport *report, int kind, std::size_t line) {
  iniReportFault(report, kind, line);
  errno = EBADMSG;
  return 0;
}

// Fills the record of a trimmed line [text, textEnd) that is no blank,
// comment, header or continuation: a property, or a bare name. Result: 0 for
// a line without `=` that may not be a bare name.
int property(Scan *scan, iniLine *line, const char *textEnd, const Found &found) {
  const char *text = line->text;
  const char *equals = found.equals;
  if (equals == nullptr && found.searched < textEnd) {
    equals = static_cast<const char *>(
        std::memchr(found.searched, '=', static_cast<std::size_t>(textEnd - found.searched)));
  }
  line->name = text;
  if (equals == nullptr) {
    if ((scan->flags & INI_READ_BARE_NAMES) == 0) {
      return 0;
    }
    line->kind = INI_LINE_BARE_NAME;
    line->nameLength = line->textLength;
    line->separator = textEnd;
    line->value = textEnd;
    countCut(scan, line->nameLength, line->number);
    return 1;
  }
  const char *nameEnd = equals;
  while (nameEnd > text && iniIsSpace(nameEnd[-1])) {
    --nameEnd;
  }
  const char *lineEnd = line->start + line->length;
  const char *value = equals + 1;
  while (value < lineEnd && iniIsSpace(*value)) {
    ++value;
  }
  line->kind = INI_LINE_PROPERTY;
  line->nameLength = static_cast<std::size_t>(nameEnd - text);
  line->separator = nameEnd;
  line->separatorLength = static_cast<std::size_t>(value - nameEnd);
  line->value = value;
  line->valueLength = value < textEnd ? static_cast<std::size_t>(textEnd - value) : 0;
  countCut(scan, line->nameLength, line->number);
  countCut(scan, line->valueLength, line->number);
  return 1;
}

// Fills the record of a header line. Result: 0 with the fault in *kind.
int header(Scan *scan, iniLine *line, const char *textEnd, int *kind) {
  const char *name = line->text + 1;
  const auto *close =
      static_cast<const char *>(std::memchr(name, ']', static_cast<std::size_t>(textEnd - name)));
  if (close == nullptr) {
    *kind = INI_FAULT_UNCLOSED_SECTION;
    return 0;
  }
  const char *nameEnd = close;
  while (name < nameEnd && iniIsSpace(*name)) {
    ++name;
  }
  while (nameEnd > name && iniIsSpace(nameEnd[-1])) {
    --nameEnd;
  }
  const char *note = close + 1;
  while (note < textEnd && iniIsSpace(*note)) {
    ++note;
  }
  if (note < textEnd && !isComment(*note)) {
    *kind = INI_FAULT_TEXT_AFTER_SECTION;
    return 0;
  }
  line->kind = INI_LINE_SECTION;
  line->section = name;
  line->sectionLength = static_cast<std::size_t>(nameEnd - name);
  line->sectionLine = line->number;
  line->name = name;
  line->nameLength = line->sectionLength;
  line->separator = nameEnd;
  line->note = note;
  line->noteLength = static_cast<std::size_t>(textEnd - note);
  countCut(scan, line->sectionLength, line->number);
  if ((scan->flags & INI_READ_COMMENTS) != 0 && line->noteLength > 0) {
    countCut(scan, line->noteLength, line->number);
  }
  return 1;
}

// Whether the trimmed line at text continues the open property.
bool continues(const Scan *scan, const iniLine *line) {
  return scan->open && line->indentLength > scan->openIndent && !isComment(*line->text) &&
         *line->text != '[';
}

}  // namespace

extern "C" int iniTextScan(const char *text, size_t length, int flags,
                           int (*handler)(const iniLine *line, void *context), void *context,
                           iniReadReport *report) {
  if ((text == nullptr && length > 0) || (flags & ~kKnownFlags) != 0) {
    iniReportFault(report, INI_FAULT_INVALID, 0);
    errno = EINVAL;
    return 0;
  }
  const char *at = text;
  const char *end = text + length;
  if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    at += 3;
  }
  Scan scan{};
  scan.flags = flags;
  scan.line.section = at;
  // The property line that a continuation names, kept from its own record.
  const char *openName = nullptr;
  std::size_t openNameLength = 0;
  for (std::size_t number = 1; at < end; ++number) {
    const Found found = findStop(at, end);
    if (found.stop < end && *found.stop == '\0') {
      return fault(report, INI_FAULT_NUL, number);
    }
    iniLine *line = &scan.line;
    line->number = number;
    line->start = at;
    line->length = static_cast<std::size_t>(found.stop - at);
    line->endLength = 0;
    if (found.stop < end) {
      line->endLength = 1;
      if (line->length > 0 && found.stop[-1] == '\r') {
        line->endLength = 2;
        --line->length;
      }
    }
    const char *lineEnd = at + line->length;
    const char *first = at;
    while (first < lineEnd && iniIsSpace(*first)) {
      ++first;
    }
    while (lineEnd > first && iniIsSpace(lineEnd[-1])) {
      --lineEnd;
    }
    line->indentLength = static_cast<std::size_t>(first - at);
    line->text = first;
    line->textLength = static_cast<std::size_t>(lineEnd - first);
    line->name = lineEnd;
    line->nameLength = 0;
    line->separator = lineEnd;
    line->separatorLength = 0;
    line->value = lineEnd;
    line->valueLength = 0;
    line->note = lineEnd;
    line->noteLength = 0;
    if (first == lineEnd) {
      line->kind = INI_LINE_BLANK;
      scan.open = false;
    } else if (continues(&scan, line)) {
      line->kind = INI_LINE_CONTINUATION;
      line->name = openName;
      line->nameLength = openNameLength;
      line->separator = openName + openNameLength;
      line->value = first;
      line->valueLength = line->textLength;
      scan.openValueLength += 1 + line->textLength;
      if (!scan.openCut && scan.openValueLength > INI_TEXT_MAX) {
        scan.openCut = true;
        countCut(&scan, scan.openValueLength, scan.openLine);
      }
    } else if (isComment(*first)) {
      line->kind = INI_LINE_COMMENT;
      scan.open = false;
      if ((flags & INI_READ_COMMENTS) != 0) {
        countCut(&scan, line->textLength, number);
      }
    } else if (*first == '[') {
      scan.open = false;
      int kind = INI_FAULT_NONE;
      if (header(&scan, line, lineEnd, &kind) == 0) {
        return fault(report, kind, number);
      }
    } else {
      if (property(&scan, line, lineEnd, found) == 0) {
        return fault(report, INI_FAULT_NO_EQUALS, number);
      }
      scan.open = line->kind == INI_LINE_PROPERTY && (flags & INI_READ_CONTINUATIONS) != 0;
      if (scan.open) {
        openName = line->name;
        openNameLength = line->nameLength;
        scan.openIndent = line->indentLength;
        scan.openLine = number;
        scan.openValueLength = line->valueLength;
        scan.openCut = line->valueLength > INI_TEXT_MAX;
      }
    }
    if (handler != nullptr && handler(line, context) == 0) {
      if (report != nullptr) {
        report->fault = INI_FAULT_NONE;
        report->line = number;
        report->cutTexts = scan.cutTexts;
        report->firstCutLine = scan.firstCutLine;
      }
      errno = ECANCELED;
      return 0;
    }
    at = found.stop < end ? found.stop + 1 : end;
  }
  if (report != nullptr) {
    report->fault = INI_FAULT_NONE;
    report->line = 0;
    report->cutTexts = scan.cutTexts;
    report->firstCutLine = scan.firstCutLine;
  }
  return 1;
}
