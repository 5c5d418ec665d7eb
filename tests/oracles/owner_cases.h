/*
 * Supplies three tables of literal test data: texts with the values read from them, texts that are
 * refused with a fault and a line, and edits with the bytes they should leave. Each table is built
 * on the first call of its function and handed out afterwards by constant reference, so callers
 * share one copy and cannot change it. The edit table mixes two kinds of row, and a filter copies
 * them into separate lists by whether a row has expected bytes. Nothing here reads a file or runs
 * an owner's program; the rows only state what should come out.
 */
#ifndef INISTORE_TESTS_ORACLES_OWNER_CASES_H
#define INISTORE_TESTS_ORACLES_OWNER_CASES_H

// The rules of the profiles mysql, php, samba, openssl and desktop as tables
// of cases, each checked against the owner's own reader (owner_cases_test.cpp):
// what the owner reads of a text, and what it reads of the text an edit
// should leave. docs/format.md states the same rules in words.

#include <cstddef>
#include <ostream>
#include <vector>

#include "inistore.h"

namespace owner_cases {

// A value the owner reads for a name of a section; `value` nullptr: the owner
// has no such name there.
struct Value {
  // Spelled as the owner is asked for it, which need not be the bytes between the brackets. The
  // header `[ s ]` is " s" in the mysql rows, " s " in the php and samba rows and "s p" for `[\t s
  // p ]` in the openssl rows. Openssl lines before any header belong to "default".
  const char *section;
  // May differ from the spelling in the text where the profile folds names: the mysql rows ask for
  // both key_buffer_size and key-buffer-size and expect the same value. In the desktop rows the
  // locale is part of the name, as in `Name[de]`.
  const char *name;
  // The value after quotes, escapes and continuations are resolved, not the bytes of the file. An
  // empty string and nullptr say different things: a bare name gives "" in the mysql rows, while
  // the php row for a bare name expects nullptr, as the name is dropped.
  const char *value;
};

// A text and what its owner reads of it.
struct DecodeCase {
  // Starts with the profile and names the one rule the row is about. Rows are filled by position,
  // so the order of these fields matters: `gap` has a default and stands last, which lets a row
  // leave it out.
  const char *label;
  // One of "mysql", "php", "samba", "openssl" or "desktop"; it decides by which rules the same
  // bytes are read. `a # b` is cut at the hash under mysql but is data under php.
  const char *profile;
  // The whole file as a C string, so it cannot hold a NUL byte. Line ends and a byte order mark
  // are written out because they are part of what is tested. A hex escape takes in every hex digit
  // that follows, so text starting with a letter such as `a` right after \xBF has to go into a
  // separate adjoining literal.
  const char *text;
  // Need not cover everything in the text: the row on OpenSSL's variables leaves out `a` and `b`
  // of the default section. Entries with a nullptr value matter as much as the others, since they
  // show that a name was dropped or belongs to another section.
  std::vector<Value> values;
  // What the library does not read as the owner does here, and so why
  // profile_cases_test.cpp skips the case; nullptr for none.
  const char *gap = nullptr;
};

// A text, an edit (`value` nullptr: del), the bytes the edit leaves (nullptr:
// the profile refuses the edit, and the text stays), and what the owner reads
// of those bytes besides the edited name. madeEdits() and refusedEdits() give
// the two kinds apart.
struct EditCase {
  // As in DecodeCase, the label starts with the profile and the fields are filled by position.
  // Here no field has a default, so a row with nothing more to check still ends in `{}`.
  const char *label;
  const char *profile;
  const char *text;
  // The section as the owner names it, which the text need not contain yet. With " s " under php,
  // a text holding only `[s]` gains a blank line and a new `[ s ]` header, because the white space
  // makes it another section.
  const char *section;
  // Matched by the profile's rules, while the spelling in the file stays. Setting key_buffer_size
  // to 2M turns `key-buffer-size = 1M` into `key-buffer-size = 2M`, dashes kept.
  const char *name;
  // The plain value the owner should read back, before any quoting or escaping. In the mysql row
  // for tmpdir it holds one backslash, and `expected` holds two, since a single one before `n`
  // could be read as an escape.
  const char *value;
  // The complete text after the edit, not just the changed line, so spacing, inline comments and
  // neighbouring lines are pinned byte for byte. A nullptr here is also what sorts the row among
  // the refused edits, so it must not be used to mean that the result is unknown.
  const char *expected;
  // Shows that the edit did not disturb its surroundings. An entry may also expect absence: after
  // the samba edit in `[t]`, x:a is still missing from `s`, because the byte order mark still
  // spoils that header. Empty when the row names no neighbour to check.
  std::vector<Value> others;
};

// Several rows fix the order in which a rule applies. Under mysql `s=a\s` gives "a ", so white
// space at the end is trimmed before the escape becomes a space. Under samba `a \` followed by
// `;c` gives "a ;c", so lines are joined before a comment could be recognised. Under openssl `x
// \\` at a line end gives "x \" and the next line stands alone, because the second backslash is
// itself escaped and continues nothing.
inline const std::vector<DecodeCase> &decodeCases() {
  // A local static is initialised once, on the first call, even when threads race for it. The
  // table is therefore ready whenever it is asked for, also during the start-up of another source
  // file, which a global vector would not guarantee. As the function is inline, all source files
  // that include the header share this one object.
  static const std::vector<DecodeCase> cases = {
      // mysql: my_print_defaults.
      {"MysqlHashStartsAnInlineComment",
       "mysql",
       "[client]\nport = 3306 # the default\nhash=a#b\n",
       {{"client", "port", "3306"}, {"client", "hash", "a"}}},
      {"MysqlSemicolonIsNoInlineComment",
       "mysql",
       "[client]\nsemi=a ;b\n;a comment line\n",
       {{"client", "semi", "a ;b"}}},
      {"MysqlQuotesAroundTheWholeValueAreRemoved",
       "mysql",
       "[client]\nh1=\"a # b\"\nh2='a b' # note\nh3 = \"a b\" \n",
       {{"client", "h1", "a # b"}, {"client", "h2", "a b"}, {"client", "h3", "a b"}}},
      {"MysqlQuotesInsideTheValueHideHashButStay",
       "mysql",
       "[client]\nk1=a\"#\"b\nk2='a\"#'b\nk3=\"a\" \"b\"\n",
       {{"client", "k1", "a\"#\"b"}, {"client", "k2", "'a\"#'b"}, {"client", "k3", "a\" \"b"}}},
      {"MysqlEscapes",
       "mysql",
       "[client]\np = a\\tb\\\\c\\sd\\re\nq=\\x\\0\nr=\"a\\\"b\"\ns=a\\s\n",
       {{"client", "p", "a\tb\\c d\re"},
        {"client", "q", "\\x\\0"},
        {"client", "r", "a\"b"},
        {"client", "s", "a "}}},
      {"MysqlTrailingBackslashContinuesNothing",
       "mysql",
       "[client]\nlast = 1\\\nnext=2\n",
       {{"client", "last", "1\\"}, {"client", "next", "2"}}},
      {"MysqlBareNameAndIndentation",
       "mysql",
       "[mysqld]\nskip-name-resolve\n   indented = 1\n",
       {{"mysqld", "skip-name-resolve", ""}, {"mysqld", "indented", "1"}}},
      {"MysqlDashIsUnderscoreAndCaseFolds",
       "mysql",
       "[mysqld]\nkey-buffer-size=1\nKEY_buffer_size=2\n",
       {{"mysqld", "key_buffer_size", "2"}, {"mysqld", "key-buffer-size", "2"}}},
      {"MysqlGroupsFoldCaseAndRepeat",
       "mysql",
       "[client]\nport=1\n[mysqld]\nuser=u\n[CLIENT] # again\nhost=h\n",
       {{"client", "port", "1"}, {"client", "host", "h"}, {"mysqld", "user", "u"}}},
      {"MysqlGroupKeepsWhiteSpaceAtItsStart",
       "mysql",
       "[ s ]\na=1\n[\tt\t]\nb=2\n[u] passed over\nc=3\n[ ]\nd=4\n",
       {{" s", "a", "1"}, {"s", "a", nullptr}, {"\tt", "b", "2"}, {"u", "c", "3"}, {"", "d", "4"}}},
      {"MysqlIncludeIsADirective",
       "mysql",
       "[client]\n!include /nonexistent/inistore.cnf\nk=1\n",
       {{"client", "k", "1"},
        {"client", "!include /nonexistent/inistore.cnf", nullptr},
        {"client", "!include", nullptr}}},

      // php: parse_ini_file(FILE, true, INI_SCANNER_RAW).
      {"PhpSemicolonStartsAnInlineComment",
       "php",
       "[s]\na = 1 ; note\nb=x;y\n",
       {{"s", "a", "1"}, {"s", "b", "x"}}},
      {"PhpHashIsData", "php", "[s]\nc = x # y\n#a line\n", {{"s", "c", "x # y"}}},
      {"PhpDoubleQuotesAtTheStart",
       "php",
       "[s]\nb = \"x ; y\" ; note\nsp = \"  sp  \"\nq = \"a;b\" c\nt = \"x\"y\"\n",
       {{"s", "b", "x ; y"}, {"s", "sp", "  sp  "}, {"s", "q", "\"a;b\" c"}, {"s", "t", "x\"y"}}},
      {"PhpQuotesElsewhereHideNothing",
       "php",
       "[s]\nr = a \"b;c\"\ne = 'single ; q'\n",
       {{"s", "r", "a \"b"}, {"s", "e", "'single"}}},
      {"PhpRawKeepsBackslashesAndConstants",
       "php",
       "[s]\nd = \"a\\\"b\"\nn = a \\\ni = PHP_VERSION\nj = ${HOME}\n",
       {{"s", "d", "a\\\"b"},
        {"s", "n", "a \\"},
        {"s", "i", "PHP_VERSION"},
        {"s", "j", "${HOME}"}}},
      {"PhpNamesAndSectionsKeepCase",
       "php",
       "[s]\nNa = 1\nna = 2\n[S]\nna = 3\n",
       {{"s", "Na", "1"}, {"s", "na", "2"}, {"S", "na", "3"}}},
      {"PhpLastOccurrenceWins", "php", "[s]\na = 1\na = 2\n", {{"s", "a", "2"}}},
      {"PhpRepeatedSectionReplacesTheFirst",
       "php",
       "[s]\na = 1\nb = 1\n[t]\n[s]\nb = 2\n",
       {{"s", "a", nullptr}, {"s", "b", "2"}}},
      {"PhpBareNamesAreDropped",
       "php",
       "[s]\nbare\nx = 1\n",
       {{"s", "bare", nullptr}, {"s", "x", "1"}}},
      {"PhpIndentedNameIsAName", "php", "[s]\n  a = 1\n", {{"s", "a", "1"}}},
      {"PhpHeaderKeepsItsWhiteSpace",
       "php",
       "[ s ]\na=1\n[s ]\nb=2\n[s]\nc=3\n[t]u]\nd=4\n[v] passed over\ne=5\n",
       {{" s ", "a", "1"},
        {"s ", "b", "2"},
        {"s", "c", "3"},
        {"s", "a", nullptr},
        {"t", "d", "4"},
        {"v", "e", "5"}}},
      {"PhpByteOrderMarkAndCrLf", "php", "\xEF\xBB\xBF[s]\r\na = 1\r\n", {{"s", "a", "1"}}},

      // samba: testparm, with parametric names (x:...) that it keeps as given.
      {"SambaNoInlineComments",
       "samba",
       "[s]\nx:a = 1 ; not # either\n",
       {{"s", "x:a", "1 ; not # either"}}},
      {"SambaIndentationContinuesNothing",
       "samba",
       "[global]\n   x:a = CORP\n      x:b = Files\n",
       {{"global", "x:a", "CORP"}, {"global", "x:b", "Files"}}},
      {"SambaBackslashContinues",
       "samba",
       "[s]\nx:a = one \\\n  two\nx:b = a \\\n;c\n",
       {{"s", "x:a", "one two"}, {"s", "x:b", "a ;c"}}},
      {"SambaWhiteSpaceRunsCollapse", "samba", "[s]\nx:a = p\t\tq  r\n", {{"s", "x:a", "p\tq r"}}},
      {"SambaQuotesAndBackslashesStay",
       "samba",
       "[s]\nx:b = \"quoted\"\nx:c = 'sq'\nx:d = a\\\\b\n",
       {{"s", "x:b", "\"quoted\""}, {"s", "x:c", "'sq'"}, {"s", "x:d", "a\\\\b"}}},
      {"SambaRepeatedSectionStartsAnew",
       "samba",
       "[share]\nx:one = 1\nx:two = 1\n[global]\nx:g = 1\n[SHARE]\nx:two = 2\n",
       {{"share", "x:one", nullptr}, {"share", "x:two", "2"}, {"global", "x:g", "1"}}},
      {"SambaShareKeepsWhiteSpaceAtItsEnds",
       "samba",
       "[ s ]\nx:a = 1\n[s]\nx:a = 2\n[t] passed over\nx:b = 3\n",
       {{" s ", "x:a", "1"}, {"s", "x:a", "2"}, {"t", "x:b", "3"}}},
      {"SambaByteOrderMarkIsLineOnesData",
       "samba",
       "\xEF\xBB\xBF[s]\nx:a = 1\n[t]\nx:a = 2\n",
       {{"s", "x:a", nullptr}, {"t", "x:a", "2"}}},
      {"SambaLineWithoutEqualsIsPassedOver",
       "samba",
       "[s]\njust words\nx:a = 1\n",
       {{"s", "x:a", "1"}, {"s", "just words", nullptr}}},
      {"SambaNamesAndSectionsFoldCase",
       "samba",
       "[Share]\nx:g = 1\nX:G = 2\n",
       {{"share", "x:g", "2"}, {"SHARE", "x:G", "2"}}},

      // openssl: NCONF_load and NCONF_get_string.
      {"OpensslHashStartsAnInlineComment",
       "openssl",
       "[ca]\ndefault_days = 365\t\t# how long\nb=1#c\n",
       {{"ca", "default_days", "365"}, {"ca", "b", "1"}}},
      {"OpensslSemicolonIsData", "openssl", "[ca]\nx=a;b\n", {{"ca", "x", "a;b"}}},
      {"OpensslQuotesAnywhereAreRemoved",
       "openssl",
       "[s]\nb = \"x # y\" # c\nn = pre\"mid\"post\nc = 'q # '\np = \"  sp  \"\n",
       {{"s", "b", "x # y"}, {"s", "n", "premidpost"}, {"s", "c", "q # "}, {"s", "p", "  sp  "}}},
      {"OpensslEscapes",
       "openssl",
       "[s]\nd = a\\#b\ni = a\\nb\\tc\\\\d\\qe\nq = \\ lead\nv = \\$x\nw = \"a\\\\b\\nc\"\n",
       {{"s", "d", "a#b"},
        {"s", "i", "a\nb\tc\\dqe"},
        {"s", "q", " lead"},
        {"s", "v", "$x"},
        {"s", "w", "a\\bnc"}}},
      {"OpensslBackslashContinues",
       "openssl",
       "[s]\ne = x\\\n y\nf = x \\\\\ng = 1\n",
       {{"s", "e", "x y"}, {"s", "f", "x \\"}, {"s", "g", "1"}}},
      {"OpensslVariables",
       "openssl",
       "a = 1\nb = x\n[s]\nf = $a-$b\ng = ${a}y\nh = $default::b\nq = \"$a\"\n",
       {{"s", "f", "1-x"}, {"s", "g", "1y"}, {"s", "h", "x"}, {"s", "q", "$a"}},
       "OpenSSL's variables are not expanded by the library"},
      {"OpensslNamesKeepCaseAndLastWins",
       "openssl",
       "[s]\nA=1\na=2\na=3\n",
       {{"s", "A", "1"}, {"s", "a", "3"}}},
      {"OpensslHeaderTrimmedAndTrailerPassedOver",
       "openssl",
       "\xEF\xBB\xBF[\t s p ]\na=1\n[t] passed over\nb=2\n[u]v]\nc=3\n",
       {{"s p", "a", "1"}, {"t", "b", "2"}, {"u", "c", "3"}}},
      {"OpensslIncludeIsADirective",
       "openssl",
       ".include /nonexistent/inistore.cnf\n[ s p ] # note\nk=1\n",
       {{"s p", "k", "1"}, {"default", ".include", nullptr}}},

      // desktop: GLib's GKeyFile.
      {"DesktopNoInlineComments",
       "desktop",
       "[G]\na = 1 # c\nb = x ; y\n",
       {{"G", "a", "1 # c"}, {"G", "b", "x ; y"}}},
      {"DesktopEscapes",
       "desktop",
       "[G]\nb=\\sx\\sy\\s\nc = a\\nb\\tc\\rd\\\\e\nl=1\\;2;3\nk=  \\s x\n",
       {{"G", "b", " x y "},
        {"G", "c", "a\nb\tc\rd\\e"},
        {"G", "l", "1\\;2;3"},
        {"G", "k", "  x"}}},
      {"DesktopLocaleKeysAreKeysOfTheirOwn",
       "desktop",
       "[Desktop Entry]\nName=Files\nName[de]=Dateien\nName[de_DE@euro]=Akten\n",
       {{"Desktop Entry", "Name", "Files"},
        {"Desktop Entry", "Name[de]", "Dateien"},
        {"Desktop Entry", "Name[de_DE@euro]", "Akten"}}},
      {"DesktopCaseSensitiveAndLastWins",
       "desktop",
       "# before the first group\n[G]\nA=1\na=2\n  # indented comment\na=3\n[g]\na=4\n[G]\nb=5\n",
       {{"G", "A", "1"}, {"G", "a", "3"}, {"g", "a", "4"}, {"G", "b", "5"}}},
      {"DesktopNamesWithSpaces", "desktop", "[G]\nx y = 1\n", {{"G", "x y", "1"}}},
      {"DesktopGroupKeepsItsWhiteSpace",
       "desktop",
       "[ G ]\na=1\n[G]\na=2\n[ ]\nb=3\n",
       {{" G ", "a", "1"}, {"G", "a", "2"}, {" ", "b", "3"}}},
  };
  return cases;
}

// A text the owner refuses, and the fault the library gives for it, on that
// line.
struct RefusedCase {
  // The only field PrintTo() writes, so it has to identify the row by itself in printed output.
  const char *label;
  const char *profile;
  const char *text;
  // One of the INI_FAULT_ constants from inistore.h, held as a plain int.
  int fault;
  std::size_t line;
};

// Parameters print as their label: their padding bytes are no part of them.
inline void PrintTo(const RefusedCase &c, std::ostream *out) { *out << c.label; }

inline const std::vector<RefusedCase> &refusedCases() {
  // The desktop rows draw a fine line next to decodeCases(): `[]` is refused but `[ ]` is a group
  // named by one space, and `[ G ]` is accepted while a tab inside the brackets is not.
  static const std::vector<RefusedCase> cases = {
      // MySQL and GLib read the byte order mark as part of line 1, which
      // then is nothing they take.
      {"MysqlByteOrderMark", "mysql", "\xEF\xBB\xBF[client]\nport=1\n", INI_FAULT_BYTE_ORDER_MARK,
       1},
      {"MysqlByteOrderMarkBeforeABlankLine", "mysql", "\xEF\xBB\xBF\n[client]\nport=1\n",
       INI_FAULT_BYTE_ORDER_MARK, 1},
      {"DesktopByteOrderMark", "desktop", "\xEF\xBB\xBF# c\n[G]\na=1\n", INI_FAULT_BYTE_ORDER_MARK,
       1},
      // GLib: "Invalid group name".
      {"DesktopEmptyGroup", "desktop", "[G]\na=1\n[]\nb=2\n", INI_FAULT_BAD_SECTION, 3},
      {"DesktopTabInTheGroup", "desktop", "[\tG]\na=1\n", INI_FAULT_BAD_SECTION, 1},
      {"DesktopOpenInTheGroup", "desktop", "[a[b]\na=1\n", INI_FAULT_BAD_SECTION, 1},
      {"DesktopTextAfterTheGroup", "desktop", "[G] x\na=1\n", INI_FAULT_TEXT_AFTER_SECTION, 1},
  };
  return cases;
}

// The expected bytes follow from the reading rules in decodeCases(). Openssl writes " a\nb " with
// each outer space in quotes of its own and `a\nb` between them unquoted, because inside quotes
// `\n` would read as a plain `n`. Samba refuses "a  b", as the run would collapse to one space,
// and a trailing backslash, which would join the next line. Php needs no escape for `a";b`: put
// between outer quotes, the inner quote is kept as data.
inline const std::vector<EditCase> &editCases() {
  // Where a section or name repeats, the row shows which occurrence has to change. For mysql the
  // last `port` is rewritten and the earlier one stays. For samba a repeated `[share]` starts
  // anew, so x:one from the first block no longer counts, and setting it adds a line to the last
  // block instead of changing the old one.
  static const std::vector<EditCase> cases = {
      // mysql
      {"MysqlSetInAGroupWithWhiteSpaceAtItsStart",
       "mysql",
       "[ s ]\na=1\n[s]\na=2\n",
       " s",
       "a",
       "3",
       "[ s ]\na=3\n[s]\na=2\n",
       {{"s", "a", "2"}}},
      // php
      {"PhpNewSectionKeepsItsWhiteSpace",
       "php",
       "[s]\na = 1\n",
       " s ",
       "a",
       "2",
       "[s]\na = 1\n\n[ s ]\na = 2\n",
       {{"s", "a", "1"}}},
      // samba
      {"SambaSetAfterAByteOrderMarkLine",
       "samba",
       "\xEF\xBB\xBF[s]\nx:a = 1\n[t]\nx:b = 2\n",
       "t",
       "x:b",
       "3",
       "\xEF\xBB\xBF[s]\nx:a = 1\n[t]\nx:b = 3\n",
       {{"s", "x:a", nullptr}}},
      {"MysqlSetKeepsTheInlineComment",
       "mysql",
       "[client]\nport = 3306 # the default\nhost = h\n",
       "client",
       "port",
       "3307",
       "[client]\nport = 3307 # the default\nhost = h\n",
       {{"client", "host", "h"}}},
      {"MysqlSetQuotesAHash",
       "mysql",
       "[client]\npassword = x\nhost = h\n",
       "client",
       "password",
       "a#b",
       "[client]\npassword = \"a#b\"\nhost = h\n",
       {{"client", "host", "h"}}},
      {"MysqlSetQuotesWhiteSpaceAtTheEnds",
       "mysql",
       "[client]\nprompt = x\n",
       "client",
       "prompt",
       " \\u> ",
       "[client]\nprompt = \" \\\\u> \"\n",
       {}},
      {"MysqlSetEscapesABackslash",
       "mysql",
       "[mysqld]\ntmpdir = /tmp\n",
       "mysqld",
       "tmpdir",
       "C:\\new",
       "[mysqld]\ntmpdir = C:\\\\new\n",
       {}},
      {"MysqlSetQuotesAQuotedLookingValue",
       "mysql",
       "[client]\nk = x\n",
       "client",
       "k",
       "\"a\"",
       "[client]\nk = \"\\\"a\\\"\"\n",
       {}},
      {"MysqlSetFindsTheNameWithDashes",
       "mysql",
       "[mysqld]\nkey-buffer-size = 1M\nport = 1\n",
       "mysqld",
       "key_buffer_size",
       "2M",
       "[mysqld]\nkey-buffer-size = 2M\nport = 1\n",
       {{"mysqld", "port", "1"}}},
      {"MysqlSetChangesTheOccurrenceTheOwnerTakes",
       "mysql",
       "[mysqld]\nport = 1\n[client]\nx = y\n[mysqld]\nport = 2\n",
       "mysqld",
       "port",
       "3",
       "[mysqld]\nport = 1\n[client]\nx = y\n[mysqld]\nport = 3\n",
       {{"client", "x", "y"}}},
      {"MysqlDelBareName",
       "mysql",
       "[mysqld]\nskip-name-resolve\nport = 1\n",
       "mysqld",
       "skip_name_resolve",
       nullptr,
       "[mysqld]\nport = 1\n",
       {{"mysqld", "port", "1"}}},
      {"MysqlNewNameAfterADirective",
       "mysql",
       "[client]\nport = 1\n!include /nonexistent/inistore.cnf\n",
       "client",
       "host",
       "h",
       "[client]\nport = 1\nhost = h\n!include /nonexistent/inistore.cnf\n",
       {{"client", "port", "1"}}},

      // php
      {"PhpSetKeepsTheInlineComment",
       "php",
       "[s]\nmemory_limit = 128M ; default\nx = 1\n",
       "s",
       "memory_limit",
       "256M",
       "[s]\nmemory_limit = 256M ; default\nx = 1\n",
       {{"s", "x", "1"}}},
      {"PhpSetQuotesASemicolon",
       "php",
       "[s]\ninclude_path = \".\"\n",
       "s",
       "include_path",
       ".;/usr/share/php",
       "[s]\ninclude_path = \".;/usr/share/php\"\n",
       {}},
      {"PhpSetQuotesWhiteSpaceAtTheEnds",
       "php",
       "[s]\nk = x\n",
       "s",
       "k",
       " x ",
       "[s]\nk = \" x \"\n",
       {}},
      {"PhpSetQuotesAQuoteBetweenTheOuterQuotes",
       "php",
       "[s]\nk = x\nnext = 1\n",
       "s",
       "k",
       "a\";b",
       "[s]\nk = \"a\";b\"\nnext = 1\n",
       {{"s", "next", "1"}}},
      {"PhpSetRefusesALineEnd", "php", "[s]\nk = x\n", "s", "k", "a\nb", nullptr, {}},
      {"PhpSetLeavesOtherCaseAlone",
       "php",
       "[s]\nNa = 1\nna = 2\n",
       "s",
       "na",
       "3",
       "[s]\nNa = 1\nna = 3\n",
       {{"s", "Na", "1"}}},

      // samba
      {"SambaSetReplacesAllContinuationLines",
       "samba",
       "[s]\nx:a = one \\\n  two\nx:b = 1\n",
       "s",
       "x:a",
       "new",
       "[s]\nx:a = new\nx:b = 1\n",
       {{"s", "x:b", "1"}}},
      {"SambaIndentedNeighbourStays",
       "samba",
       "[global]\n   x:a = CORP\n      x:b = Files\n",
       "global",
       "x:a",
       "HOME",
       "[global]\n   x:a = HOME\n      x:b = Files\n",
       {{"global", "x:b", "Files"}}},
      {"SambaDelTakesCommentInsideTheContinuation",
       "samba",
       "[s]\nx:a = a \\\n;c\nx:b = 1\n",
       "s",
       "x:a",
       nullptr,
       "[s]\nx:b = 1\n",
       {{"s", "x:b", "1"}}},
      {"SambaSetRefusesARunOfWhiteSpace",
       "samba",
       "[s]\nx:a = 1\n",
       "s",
       "x:a",
       "a  b",
       nullptr,
       {}},
      {"SambaSetRefusesATrailingBackslash",
       "samba",
       "[s]\nx:a = 1\n",
       "s",
       "x:a",
       "a\\",
       nullptr,
       {}},
      {"SambaSetWritesIntoTheLastSectionOfTheName",
       "samba",
       "[share]\nx:one = 1\n[share]\nx:two = 2\n",
       "share",
       "x:one",
       "3",
       "[share]\nx:one = 1\n[share]\nx:two = 2\nx:one = 3\n",
       {{"share", "x:two", "2"}}},
      {"SambaSetKeepsSemicolonsAsData",
       "samba",
       "[s]\nx:a = 1\n",
       "s",
       "x:a",
       "a ; b # c",
       "[s]\nx:a = a ; b # c\n",
       {}},

      // openssl
      {"OpensslSetKeepsTheInlineComment",
       "openssl",
       "[CA_default]\ndefault_days = 365\t\t# how long to certify for\nx = 1\n",
       "CA_default",
       "default_days",
       "730",
       "[CA_default]\ndefault_days = 730\t\t# how long to certify for\nx = 1\n",
       {{"CA_default", "x", "1"}}},
      {"OpensslSetEscapesSpecialBytes",
       "openssl",
       "[s]\nk = x\n",
       "s",
       "k",
       "a#b$c\"d'e\\f",
       "[s]\nk = a\\#b\\$c\\\"d\\'e\\\\f\n",
       {}},
      {"OpensslSetQuotesWhiteSpaceAtTheEnds",
       "openssl",
       "[s]\nk = x\n",
       "s",
       "k",
       " a\nb ",
       "[s]\nk = \" \"a\\nb\" \"\n",
       {}},
      {"OpensslSetReplacesTheContinuation",
       "openssl",
       "[s]\ne = x\\\n y\nf = 1\n",
       "s",
       "e",
       "z",
       "[s]\ne = z\nf = 1\n",
       {{"s", "f", "1"}}},

      // desktop
      {"DesktopSetEscapes",
       "desktop",
       "[Desktop Entry]\nComment=x\n",
       "Desktop Entry",
       "Comment",
       " a\tb\nc\\ ",
       "[Desktop Entry]\nComment=\\sa\\tb\\nc\\\\\\s\n",
       {}},
      {"DesktopSetLeavesOtherLocales",
       "desktop",
       "[Desktop Entry]\nName=Files\nName[de]=Dateien\n",
       "Desktop Entry",
       "Name[de]",
       "Akten",
       "[Desktop Entry]\nName=Files\nName[de]=Akten\n",
       {{"Desktop Entry", "Name", "Files"}}},
      {"DesktopSetKeepsHashAsData",
       "desktop",
       "[G]\nk=x\n",
       "G",
       "k",
       "a # b ; c",
       "[G]\nk=a # b ; c\n",
       {}},
      {"DesktopSetLeavesTheOtherCaseGroup",
       "desktop",
       "[G]\nk=1\n[g]\nk=2\n",
       "g",
       "k",
       "3",
       "[G]\nk=1\n[g]\nk=3\n",
       {{"G", "k", "1"}}},
  };
  return cases;
}

// Selects rows from editCases(): with `made` true those that leave new bytes, with false those the
// profile refuses. The table's order is kept, and each row falls into exactly one of the two
// lists.
inline std::vector<EditCase> editsWhere(bool made) {
  std::vector<EditCase> chosen;
  for (const EditCase &c : editCases()) {
    // Tests the pointer, not the text, so a row expecting an empty file ("") would count as made.
    // `value` plays no part: a deletion such as MysqlDelBareName has a nullptr value and still
    // belongs to the made edits.
    if ((c.expected != nullptr) == made) {
      // Copies the row with its `others` vector, while the strings remain pointers to literals,
      // which live as long as the program.
      chosen.push_back(c);
    }
  }
  return chosen;
}

// Returns a new vector on each call, so iterators from two calls must not be paired; keep the
// result in a variable before taking begin() and end(). `expected` is not null in these rows and
// can be compared directly.
inline std::vector<EditCase> madeEdits() { return editsWhere(true); }
// Here `expected` is nullptr throughout, so it must not be read as a string; the text to compare
// with after the attempt is `text` itself.
inline std::vector<EditCase> refusedEdits() { return editsWhere(false); }

}  // namespace owner_cases

#endif
