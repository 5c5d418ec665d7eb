// Fuzzer of iniTextMerge(): for any three texts, a merge that is made reads
// back without a fault in the dialect of its flags; a vendor who changed
// nothing (THEIRS as BASE) leaves OURS byte for byte, and so does a merge of
// OURS with itself without BASE; every note's line lies in OURS; and when an
// allocation fails the merge is ENOMEM with nothing kept.
//
// Input: an options byte, then OURS, BASE and THEIRS, separated by the byte
// 0xFF (a text stops at the next one; a missing text is empty).
//   options bits 0-2  INI_READ_COMMENTS, INI_READ_BARE_NAMES,
//                     INI_READ_CONTINUATIONS
//   options bit 3     no BASE
//   options bit 4     an allocation fails, the one the next byte counts
//   options bits 5-6  the profile: plain with bits 0-2, or php, samba or
//                     python (whose repeated sections start anew, or
//                     continue on deeper lines) with bit 0 alone
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc_hook.h"
#include "fuzz_check.h"
#include "inistore.h"

namespace {

struct Lines {
  std::size_t count;
};

int countLine(const iniLine *, void *context) {
  ++static_cast<Lines *>(context)->count;
  return 1;
}

struct Bound {
  std::size_t lines;
  bool inside;
};

int checkNote(const iniMergeNote *note, void *context) {
  auto *bound = static_cast<Bound *>(context);
  bound->inside = bound->inside && note->line <= bound->lines && note->kind >= INI_MERGE_APPLIED &&
                  note->kind <= INI_MERGE_CONFLICT;
  return 1;
}

std::string merged(const std::string &ours, const std::string *base, const std::string &theirs,
                   int flags, bool *made) {
  std::size_t length = 0;
  char *text = iniTextMerge(ours.data(), ours.size(), base != nullptr ? base->data() : nullptr,
                            base != nullptr ? base->size() : 0, theirs.data(), theirs.size(), flags,
                            nullptr, nullptr, &length, nullptr);
  *made = text != nullptr;
  std::string result = text != nullptr ? std::string(text, length) : std::string();
  std::free(text);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const int options = data[0];
  const int profiles[4] = {0, INI_DIALECT_PHP, INI_DIALECT_SAMBA, INI_DIALECT_PYTHON};
  const int profile = profiles[(options >> 5) & 3];
  const int flags = profile == 0 ? options & 7 : profile | (options & INI_READ_COMMENTS);
  const bool noBase = (options & 8) != 0;
  const bool failing = (options & 16) != 0;
  const std::size_t failAfter = data[1];
  std::string texts[3];
  std::size_t at = 2;
  for (std::string &text : texts) {
    const void *end = at < size ? std::memchr(data + at, 0xFF, size - at) : nullptr;
    const std::size_t stop =
        end != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t *>(end) - data)
                       : size;
    if (at < stop) {
      text.assign(reinterpret_cast<const char *>(data + at), stop - at);
    }
    at = stop + 1;
  }
  const std::string &ours = texts[0];
  const std::string *base = noBase ? nullptr : &texts[1];
  const std::string &theirs = texts[2];

  if (failing) {
    alloc_hook::reset();
    alloc_hook::failAfter(failAfter);
    bool made = false;
    const std::string result = merged(ours, base, theirs, flags, &made);
    const bool failed = alloc_hook::failures() > 0;
    alloc_hook::cancelFailure();
    if (failed) {
      CHECK(!made);
      CHECK(alloc_hook::live() == 0);
    }
    return 0;
  }

  Lines lines{0};
  const bool oursReads = iniTextScan(ours.data(), ours.size(), flags, countLine, &lines, nullptr);
  Bound bound{lines.count, true};
  iniMergeReport report;
  std::size_t length = 0;
  char *text = iniTextMerge(ours.data(), ours.size(), base != nullptr ? base->data() : nullptr,
                            base != nullptr ? base->size() : 0, theirs.data(), theirs.size(), flags,
                            checkNote, &bound, &length, &report);
  if (text == nullptr) {
    const int error = errno;
    // Samba: a section of THEIRS with no place after OURS's last line, whose
    // `\\` is data and stands before any header.
    const bool unplaced = error == EINVAL && profile == INI_DIALECT_SAMBA && oursReads &&
                          report.text == INI_MERGE_OURS && report.read.fault == INI_FAULT_INVALID &&
                          report.read.line == lines.count;
    CHECK(unplaced || error == EBADMSG || error == ENOMEM);
    CHECK(error != EBADMSG || (report.text >= 0 && report.text <= 2));
    CHECK(unplaced || report.text != 0 || !oursReads);
    return 0;
  }
  const std::string result(text, length);
  std::free(text);
  CHECK(oursReads);
  CHECK(bound.inside);
  CHECK(iniTextScan(result.data(), result.size(), flags, nullptr, nullptr, nullptr) == 1);

  bool made = false;
  if (base != nullptr) {
    CHECK(merged(ours, base, *base, flags, &made) == ours);
    CHECK(made);
  }
  CHECK(merged(ours, nullptr, ours, flags, &made) == ours);
  CHECK(made);
  return 0;
}
