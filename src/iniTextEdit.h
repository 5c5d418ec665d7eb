#ifndef INISTORE_SRC_INITEXTEDIT_H
#define INISTORE_SRC_INITEXTEDIT_H

// What the text layer's routines share (iniTextSet(), iniTextRemove(),
// iniTextLookup()): the caller's section, name and value taken whole, the
// lines that are occurrences of what the caller names, compared by the
// dialect's rules (iniDialect.h), and the result's last step. The dialect has
// one reader, the lexer (iniLexer.h), which iniTextScan() and the store's
// reads share: these routines read their text only through iniTextScan(),
// and the edits splice it at the parts of its lines.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "iniDialect.h"
#include "iniScan.h"
#include "iniText.h"
#include "inistore.h"

namespace inistore {
namespace detail {

// A caller's text without the dialect's white space at its ends, whole:
// nothing is stored, so nothing is cut. The text itself is only read.
struct EditText {
  const char *start;
  std::size_t length;
};

inline EditText editTextOf(const Dialect &dialect, const char *text, std::size_t length) {
  std::size_t start = 0;
  std::size_t end = length;
  while (start < end && dialect.space.has(text[start])) {
    ++start;
  }
  while (end > start && dialect.space.has(text[end - 1])) {
    --end;
  }
  return {text + start, end - start};
}

// A caller's section name as the row reads the name of a header: white
// space trimmed at the ends that its headers trim (HeaderName), whole where
// the owner keeps it.
inline EditText sectionTextOf(const Dialect &dialect, const char *text, std::size_t length) {
  if (dialect.headerName == HeaderName::trimmed || dialect.headerName == HeaderName::git) {
    return editTextOf(dialect, text, length);
  }
  std::size_t end = length;
  while (dialect.headerName == HeaderName::endTrimmed && end > 0 &&
         dialect.space.has(text[end - 1])) {
    --end;
  }
  return {text, end};
}

// Whether a part of a line is the name asked for, under the dialect's rule
// for that kind of name. Names of one file often differ only at their end
// (key1, key2): that byte is compared first, where the rule compares byte for
// byte; where the rule leaves white space out, the last bytes still compare
// first, both parts being trimmed of it.
inline bool sameText(NameCase rule, const char *part, std::size_t length, EditText asked) {
  if (dropsBytes(rule)) {
    return (length == 0 || asked.length == 0 ||
            foldName(rule, part[length - 1]) == foldName(rule, asked.start[asked.length - 1])) &&
           sameName(rule, part, length, asked.start, asked.length);
  }
  return length == asked.length &&
         (length == 0 ||
          foldName(rule, part[length - 1]) == foldName(rule, asked.start[length - 1])) &&
         sameName(rule, part, length, asked.start, asked.length);
}

// sameText() for section names, whose texts of other lengths may be one
// section under git's rule.
inline bool sameSection(NameCase rule, const char *part, std::size_t length, EditText asked) {
  return rule == NameCase::gitSection ? sameName(rule, part, length, asked.start, asked.length)
                                      : sameText(rule, part, length, asked);
}

inline bool isPropertyLine(const iniLine &line) {
  return line.kind == INI_LINE_PROPERTY || line.kind == INI_LINE_BARE_NAME;
}

// The lines of a text that are occurrences of the property a caller names:
// the property lines (names without a value included) of that name that stand
// in a section of that section name, wherever in the text. The sections of
// one name are one section spread over the text (or, under a row whose
// sections restart, the parts since the last restart that forgets the name:
// restarts()), and readers take the last
// occurrence: the one iniTextLookup() hands over and iniTextSet() changes;
// iniTextRemove() removes them all. The lines are given in the text's order,
// as the scan hands them.
class Occurrences {
 public:
  Occurrences() = default;
  Occurrences(const Dialect &dialect, EditText section, EditText name)
      : sectionCase_(dialect.sectionCase),
        nameCase_(dialect.nameCase),
        section_(section),
        name_(name),
        restarts_(sectionRestartsOf(dialect, section.start, section.length) &&
                  restartForgetsName(dialect, name.start, name.length)),
        sectionPlain_(std::memchr(section.start, ' ', section.length) == nullptr &&
                      std::memchr(section.start, '\t', section.length) == nullptr),
        default_(dialect.sectionDefault != nullptr &&
                 (section.length == 0 ||
                  sameName(dialect.sectionCase, section.start, section.length,
                           dialect.sectionDefault, std::strlen(dialect.sectionDefault)))),
        defaultName_(dialect.sectionDefault) {}

  // Whether the line stands in a section of that name; a header stands in its
  // own section. The lines before the first header stand in the section with
  // the empty name, and under a row with a default section (OpenSSL's
  // `default`) in that one: the empty name and its name are one section.
  bool inSection(const iniLine &line) {
    if (line.section != lineSection_ || !looked_) {
      lookAtSection(line);
    }
    return in_;
  }

  // Whether the line has the name asked for, whatever section it stands in.
  bool named(const iniLine &line) const {
    return sameText(nameCase_, line.name, line.nameLength, name_);
  }

  bool isOccurrence(const iniLine &line) {
    return isPropertyLine(line) && inSection(line) && named(line);
  }

  // Whether the line is a header of that name under a row whose owner starts
  // the section anew there and forgets the name asked for: the occurrences
  // above it no longer count.
  bool restarts(const iniLine &line) {
    return restarts_ && line.kind == INI_LINE_SECTION && inSection(line);
  }

 private:
  // A line of another section than the line before: whether it is the one.
  void lookAtSection(const iniLine &line) {
    lineSection_ = line.section;
    looked_ = true;
    in_ = sectionAsked(line.section, line.sectionLength) ||
          (default_ &&
           (line.sectionLine == 0 || sameText(sectionCase_, line.section, line.sectionLength,
                                              {defaultName_, std::strlen(defaultName_)})));
  }

  NameCase sectionCase_ = NameCase::ascii;
  NameCase nameCase_ = NameCase::ascii;
  EditText section_{"", 0};
  EditText name_{"", 0};
  const char *lineSection_ = nullptr;
  bool looked_ = false;
  bool in_ = false;
  bool restarts_ = false;
  bool sectionPlain_ = true;  // the section asked for holds no white space

  // Whether a section text is the one asked for. Under git, a section asked
  // for without white space is its bytes folded, so a text of its length is
  // compared as those bytes, and only a longer one that ends in a quote may
  // be it (a quoted subsection reads shorter than it is written).
  bool sectionAsked(const char *text, std::size_t length) const {
    if (sectionCase_ == NameCase::gitSection && sectionPlain_) {
      if (length == section_.length) {
        return sameText(NameCase::ascii, text, length, section_);
      }
      if (length < section_.length || text[length - 1] != '"') {
        return false;
      }
    }
    return sameSection(sectionCase_, text, length, section_);
  }
  bool default_ = false;  // the section asked is the row's default section
  const char *defaultName_ = nullptr;
};

// Bytes of the UTF-8 byte order mark at the start of the text: 3 or 0.
inline std::size_t markOf(const char *text, std::size_t length) {
  return length >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
                 static_cast<unsigned char>(text[1]) == 0xBB &&
                 static_cast<unsigned char>(text[2]) == 0xBF
             ? 3
             : 0;
}

// A refusal before or instead of a scan: the report says why, with line 0.
inline char *editRefuse(iniReadReport *report, int fault, int error) {
  iniReportFault(report, fault, 0);
  errno = error;
  return nullptr;
}

// Under a row with variables (openssl), the edited text is read once more:
// an edit after which a variable has no value (the removal or the rename of
// a name that a line below reads) is refused, as the owner would refuse the
// file. The result of `size` bytes is then released, errno is EBADMSG (or
// ENOMEM), and the report gives the fault and its line in the text the edit
// would have made. True when the result stands.
inline bool editStillReads(char *result, std::size_t size, int flags, iniReadReport *report) {
  if (!dialectOf(flags).variables) {
    return true;
  }
  iniReadReport scanned{};
  if (scanText(result, size, flags, nullptr, nullptr, &scanned, nullptr) == 1) {
    return true;
  }
  const int error = errno;
  std::free(result);
  iniReportFault(report, scanned.fault, scanned.line);
  errno = error;
  return false;
}

// The result's last step. A result of a text without a byte order mark must
// not begin with the mark's bytes, which a reader would skip: a line that
// began with them further down, brought to the start by the edit, gets a mark
// before it so that it reads as it read before. The block has room for
// three more bytes than `size`, and the terminator. `skips`: whether the
// row's reader skips a mark (ByteOrderMark::utf8); where it reads the mark's
// bytes as data, or refuses them whatever follows, none is put.
inline char *editFinish(char *result, std::size_t size, std::size_t mark, std::size_t *newLength,
                        bool skips = true) {
  if (skips && mark == 0 && markOf(result, size) != 0) {
    std::memmove(result + 3, result, size);
    std::memcpy(result, "\xEF\xBB\xBF", 3);
    size += 3;
  }
  result[size] = '\0';
  if (newLength != nullptr) {
    *newLength = size;
  }
  return result;
}

}  // namespace detail
}  // namespace inistore

#endif
