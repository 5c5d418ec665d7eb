#ifndef INISTORE_TESTS_ORACLES_OWNER_TEXTS_H
#define INISTORE_TESTS_ORACLES_OWNER_TEXTS_H

// Texts made at random in the profiles mysql, php, samba, openssl and
// desktop, for the differential tests: each is built of the lines its owner
// takes (headers, properties with the profile's quotes, escapes, inline
// comments and continuations, comment and blank lines, directives) and avoids
// only what the owner refuses outright, so that the owner reads every text.
// With each text come the names it holds, to ask the owner and the library
// about, and values to set, built of the bytes the profile treats specially.

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace owner_cases {

struct GeneratedText {
  std::string text;
  // Every section and name of the text, as a reader asks for it.
  std::vector<std::pair<std::string, std::string>> names;
};

namespace texts {

inline std::size_t pick(std::mt19937 &rng, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(rng);
}

template <class T>
const T &pickOf(std::mt19937 &rng, const std::vector<T> &from) {
  return from[pick(rng, from.size())];
}

// Pieces of values a profile's owner reads, each with the bytes that profile
// treats specially. Each piece stands alone: the pieces are joined by a space.
// OpenSSL's variables ($name) are left out: the library does not expand them.
inline const std::vector<std::string> &valuePieces(const std::string &profile) {
  static const std::vector<std::string> mysql = {
      "plain",    "3306",  "a#b",       "\"quoted # hash\"",
      "'single'", "a\\tb", "C:\\\\dir", "\\s",
      "x;y",      "\\x",   "=",         "a\"b",
      "-dash_",   "1\\",   "\"\""};
  static const std::vector<std::string> php = {"plain",
                                               "128M",
                                               "x;y",
                                               "a # b",
                                               "a\\b",
                                               "PHP_VERSION",
                                               "${HOME}",
                                               "a'b",
                                               "a=b",
                                               "a\"b",
                                               "E_ALL & ~E_NOTICE"};
  static const std::vector<std::string> samba = {"plain", "CORP", "a;b", "#x",  "\"q\"", "'s'",
                                                 "a\\b",  "%S",   "=",   "x:y", "yes"};
  static const std::vector<std::string> openssl = {"plain",   "365",   "a\\#b", "\"q # h\"",
                                                   "'s\\'q'", "a\\nb", "\\\\",  "\\$x",
                                                   "x;y",     "=",     "a:b",   "a.b"};
  static const std::vector<std::string> desktop = {"plain", "Files", "a # b", "x;y;",
                                                   "\\s",   "a\\nb", "\\\\",  "a\\;b",
                                                   "=",     "%U",    "\"q\"", "'s'"};
  return profile == "mysql"     ? mysql
         : profile == "php"     ? php
         : profile == "samba"   ? samba
         : profile == "openssl" ? openssl
                                : desktop;
}

// The profile's inline comment, or empty where it has none.
inline std::string inlineComment(const std::string &profile, std::mt19937 &rng) {
  if (pick(rng, 3) != 0) {
    return "";
  }
  if (profile == "mysql" || profile == "openssl") {
    return pick(rng, 2) == 0 ? " # note" : "\t\t# note ; with \"quotes\"";
  }
  if (profile == "php") {
    return " ; note # with hash";
  }
  return "";
}

inline std::string commentLine(const std::string &profile, std::mt19937 &rng) {
  const bool semicolon = profile == "mysql" || profile == "php" || profile == "samba";
  return std::string(pick(rng, 3) == 0 ? "  " : "") + (semicolon && pick(rng, 2) == 0 ? ";" : "#") +
         " a comment = with \\ bytes";
}

}  // namespace texts

// A text of `profile` of a few sections, from `rng`.
inline GeneratedText generateText(const std::string &profile, std::mt19937 &rng) {
  using texts::pick;
  using texts::pickOf;
  // Names the owner takes, in the case and spelling variants the profile
  // folds; each is asked for by its first spelling.
  const std::vector<std::vector<std::string>> names =
      profile == "mysql" ? std::vector<std::vector<std::string>>{{"port", "PORT"},
                                                                 {"key_buffer", "key-buffer"},
                                                                 {"host"},
                                                                 {"skip_name_resolve"}}
      : profile == "php"
          ? std::vector<std::vector<std::string>>{{"memory_limit"}, {"Name"}, {"name"}, {"a.b"}}
      : profile == "samba"
          ? std::vector<std::vector<std::string>>{{"x:one", "X:ONE", "x : one", "X:O n E"},
                                                  {"x:two"},
                                                  {"y:path"},
                                                  {"x:two words", "x:twowords", "X:Two\t Words"}}
      : profile == "openssl"
          ? std::vector<std::vector<std::string>>{{"dir"}, {"Dir"}, {"default_days"}, {"a.b"}}
          : std::vector<std::vector<std::string>>{
                {"Name"}, {"name"}, {"Name[de]"}, {"Exec"}, {"x y"}};
  // Sections likewise, with white space inside the brackets where the owner
  // keeps it (MySQL at the start only) or trims it.
  const std::vector<std::vector<std::string>> sections =
      profile == "mysql" ? std::vector<std::vector<std::string>>{{"client", "CLIENT"},
                                                                 {"mysqld"},
                                                                 {" sp", " sp ", " SP\t"}}
      : profile == "samba"
          ? std::vector<std::vector<std::string>>{{"global"},
                                                  {"share", "Share"},
                                                  {"my share", "My  Share", "MY \t SHARE"},
                                                  {" sp ", " SP "}}
      : profile == "openssl"
          ? std::vector<std::vector<std::string>>{{"ca"}, {"req", "req"}, {"sp", " sp", "\t sp "}}
      : profile == "desktop"
          ? std::vector<std::vector<std::string>>{{"Desktop Entry"}, {"G"}, {" G "}}
          : std::vector<std::vector<std::string>>{{"PHP"}, {"php"}, {" p h "}};
  GeneratedText made;
  const bool continues = profile == "samba" || profile == "openssl";
  // PHP and OpenSSL skip a byte order mark; Samba reads it as bytes of line
  // 1, here a line of its own, which it passes over. MySQL and GLib refuse
  // it.
  if ((profile == "php" || profile == "openssl" || profile == "samba") && pick(rng, 6) == 0) {
    made.text += profile == "samba" ? "\xEF\xBB\xBF\n" : "\xEF\xBB\xBF";
  }
  if (profile == "openssl" || profile == "desktop") {
    made.text += texts::commentLine(profile, rng) + "\n";
  }
  const std::size_t sectionCount = 1 + pick(rng, 3);
  for (std::size_t s = 0; s < sectionCount; ++s) {
    // PHP takes a section given again for a new one, in place of the first:
    // each is given once.
    const auto &section = profile == "php" ? sections[s % sections.size()] : pickOf(rng, sections);
    // PHP takes an indented `[` for a name; the others take it for a header.
    made.text += (profile != "php" && pick(rng, 4) == 0 ? "  [" : "[") + pickOf(rng, section) + "]";
    if (profile == "mysql" && pick(rng, 3) == 0) {
      made.text += " # header note";
    } else if (profile != "desktop" && pick(rng, 6) == 0) {
      made.text += " passed over";
    }
    made.text += pick(rng, 5) == 0 ? "\r\n" : "\n";
    const std::size_t lineCount = pick(rng, 7);
    for (std::size_t l = 0; l < lineCount; ++l) {
      switch (pick(rng, 8)) {
        case 0:
          made.text += "\n";
          continue;
        case 1:
          made.text += texts::commentLine(profile, rng) + "\n";
          continue;
        case 2:
          if (profile == "mysql") {
            made.text += "!include /nonexistent/inistore.cnf\n";
            continue;
          }
          if (profile == "openssl") {
            made.text += ".include /nonexistent/inistore.cnf\n";
            continue;
          }
          break;
        default:
          break;
      }
      const auto &name = pickOf(rng, names);
      made.names.emplace_back(section[0], name[0]);
      std::string line = std::string(pick(rng, 4) == 0 ? "   " : "") + pickOf(rng, name);
      if (profile == "mysql" && name[0] == "skip_name_resolve" && pick(rng, 2) == 0) {
        made.text += line + "\n";
        continue;
      }
      line += pickOf(rng, std::vector<std::string>{"=", " = ", "\t=  ", " ="});
      const std::size_t pieces = pick(rng, 4);
      for (std::size_t p = 0; p < pieces; ++p) {
        line += (p > 0 ? " " : "") + pickOf(rng, texts::valuePieces(profile));
        // OpenSSL takes a line ending in `\\` as no continuation.
        if (continues && p + 1 < pieces && pick(rng, 4) == 0 && line.back() != '\\') {
          // A continuation inside the value; Samba's may go on over a comment line.
          line += profile == "samba" && pick(rng, 2) == 0 ? " \\\n; inside \\\n  " : "\\\n  ";
        }
      }
      made.text += line + texts::inlineComment(profile, rng) + "\n";
    }
  }
  return made;
}

// A value to set in `profile`: pieces of its special bytes, white space at
// the ends now and then.
inline std::string generateValue(const std::string &profile, std::mt19937 &rng) {
  static const std::vector<std::string> pieces = {"v", "a b", "#",     ";", "\"", "'",   "\\",
                                                  "=", "$",   "x\\ty", " ", "\t", "[s]", "é"};
  std::string value;
  const std::size_t count = 1 + texts::pick(rng, 4);
  for (std::size_t i = 0; i < count; ++i) {
    value += texts::pickOf(rng, pieces);
  }
  (void)profile;
  return value;
}

}  // namespace owner_cases

#endif
