#ifndef INISTORE_SRC_INIFILEBUILD_H
#define INISTORE_SRC_INIFILEBUILD_H

// The store as a client of the text layer: the handler that the store's
// readers (iniFileParse(), iniFileRead()) give the scan (iniScan.h). It makes
// for each line what iniSectionInsert() and iniPropertyInsert() would make of
// its parts, in the text's order; the scan counts what is cut.

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "iniScan.h"
#include "iniText.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// The flags the store's readers take.
constexpr int kBuildFlags = INI_READ_COMMENTS | INI_READ_BARE_NAMES;

// memcpy() of `size` bytes. Most names and values are short: those are moved
// in two overlapping words, without a call.
inline void buildCopy(char *to, const char *from, std::size_t size) {
  if (size > 16) {
    // Knowing the size to be at most INI_TEXT_MAX, GCC expands the copy inline
    // as `rep movsq`, slower than the C library's memcpy(); the empty asm
    // statement hides that bound from it.
    __asm__("" : "+r"(size));
    std::memcpy(to, from, size);
  } else if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else {
    for (std::size_t i = 0; i < size; ++i) {
      to[i] = from[i];
    }
  }
}

// Stores a part of `length` bytes (trimmed at both ends, holding no NUL) as
// the insert routines store it: cut to INI_TEXT_MAX, then trimmed again at
// the end.
inline void buildStore(char (&field)[INI_TEXT_MAX + 1], const char *text, std::size_t length) {
  std::size_t kept = length;
  if (kept > INI_TEXT_MAX) {
    kept = INI_TEXT_MAX;
    while (kept > 0 && iniIsSpace(text[kept - 1])) {
      --kept;
    }
  }
  buildCopy(field, text, kept);
  field[kept] = '\0';
}

// The handler: fills `ini` line by line. Returns 0 only when the heap gave
// nothing (then `failed` is set); the handle keeps what was inserted before.
struct FileBuilder {
  iniFile *ini;
  bool keepComments;
  bool failed;

  int section(const char *name, std::size_t length) {
    if (iniSectionInsert(ini, "") == 0) {
      failed = true;
      return 0;
    }
    buildStore(ini->currentSection->name, name, length);
    return 1;
  }

  int property(const char *name, std::size_t nameLength, const char *value,
               std::size_t valueLength) {
    if ((ini->currentSection == nullptr && iniSectionInsert(ini, "") == 0) ||
        iniPropertyInsert(ini, "", "") == 0) {
      failed = true;
      return 0;
    }
    buildStore(ini->currentProperty->name, name, nameLength);
    buildStore(ini->currentProperty->value, value, valueLength);
    return 1;
  }

  int operator()(const iniLine &line) {
    switch (line.kind) {
      case INI_LINE_PROPERTY:
        return property(line.name, line.nameLength, line.value, line.valueLength);
      case INI_LINE_SECTION:
        if (section(line.name, line.nameLength) == 0) {
          return 0;
        }
        return keepComments && line.noteLength > 0 ? property(line.note, line.noteLength, "", 0)
                                                   : 1;
      case INI_LINE_BARE_NAME:
        return property(line.name, line.nameLength, "", 0);
      case INI_LINE_COMMENT:
        return keepComments ? property(line.text, line.textLength, "", 0) : 1;
      default:  // blank; no continuation comes without INI_READ_CONTINUATIONS
        return 1;
    }
  }
};

// The result of a read that has ended: the handle, or NULL once it has been
// released for a fault (INI_FAULT_IO keeps the caller's errno; the others set
// it). Fills the report when there is one.
inline iniFile *buildResult(iniFile *ini, int fault, std::size_t line, const Scan &scan,
                            iniReadReport *report) {
  if (fault == INI_FAULT_NONE) {
    if (report != nullptr) {
      report->fault = INI_FAULT_NONE;
      report->line = 0;
      report->cutTexts = scan.cutTexts;
      report->firstCutLine = scan.firstCutLine;
    }
    return ini;
  }
  const int error = fault == INI_FAULT_IO ? errno : fault == INI_FAULT_NO_MEMORY ? ENOMEM : EBADMSG;
  iniReportFault(report, fault, line);
  iniFileRelease(ini);
  errno = error;
  return nullptr;
}

// The result of a read refused before any handle was made.
inline iniFile *buildRefuse(iniReadReport *report, int fault, int error) {
  iniReportFault(report, fault, 0);
  errno = error;
  return nullptr;
}

}  // namespace detail
}  // namespace inistore

#endif
