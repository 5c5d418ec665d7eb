#ifndef INISTORE_SRC_INIDIALECT_H
#define INISTORE_SRC_INIDIALECT_H

// The one description of a dialect: its tokens and its rules, as data. The
// lexer (iniLexer.h) reads lines by it; the text edits, the formatter's check
// of what can be written and the look-ups compare names by it. A rule of the
// dialect is changed here, in the table, and nowhere else; a dialect that a
// row cannot say gets a small hook in the lexer, keyed by a field of its row,
// never a parser of its own.
//
// The dialect `plain` (docs/format.md) has the variants that the flags
// INI_READ_BARE_NAMES and INI_READ_CONTINUATIONS select; each profile of an
// owner's dialect (git, python, systemd, ...) is a row of its own, named by
// the INI_DIALECT_ bits of the flags. dialectOf(flags) gives the row a read
// with those flags uses.

#include <cstddef>

#include "inistore.h"

namespace inistore {
namespace detail {

// A set of bytes: bit b of word b / 64 is set for each byte b in it.
struct ByteSet {
  unsigned long long word[4];

  constexpr bool has(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    if (word[1] == 0 && word[2] == 0 && word[3] == 0) {
      // Bytes below 64 only, as white space and most tokens are: for a set
      // known at compile time, one test and one shift of a constant.
      return byte < 64 && ((word[0] >> byte) & 1U) != 0;
    }
    return ((word[byte >> 6] >> (byte & 63U)) & 1U) != 0;
  }
};

// The set of the bytes of a string literal.
constexpr ByteSet bytesOf(const char *bytes) {
  ByteSet set{{0, 0, 0, 0}};
  for (; *bytes != '\0'; ++bytes) {
    const auto byte = static_cast<unsigned char>(*bytes);
    set.word[byte >> 6] |= 1ULL << (byte & 63U);
  }
  return set;
}

constexpr ByteSet unite(ByteSet a, ByteSet b) {
  return {
      {a.word[0] | b.word[0], a.word[1] | b.word[1], a.word[2] | b.word[2], a.word[3] | b.word[3]}};
}

// Where the lines of a property's value may go on.
enum class Continuation {
  none,       // a value is one line
  deeper,     // a non-blank line indented deeper than the property line, with
              // no blank, comment or header line between (Python's
              // configparser, tox.ini); the parts are joined by LF
  backslash,  // an unescaped `escape` ending the line (git, systemd, PHP): the
              // next line goes on with the value
};

// Where a comment may begin inside a value (and a header's trailer).
enum class InlineComment {
  none,        // nowhere: `;` and `#` in a value are part of it
  afterSpace,  // at a byte of inlineCommentStart that follows white space
               // (configparser's inline_comment_prefixes, systemd does none)
  anywhere,    // at any byte of inlineCommentStart outside quotes (git, PHP)
};

// How two names (section names, names) of the dialect are the same name.
enum class NameCase {
  sensitive,       // byte for byte (systemd, GLib key files)
  ascii,           // A-Z match a-z; every other byte, 0x80-0xFF included, exactly
  asciiDashIsLow,  // as ascii, and `-` matches `_` (MySQL option names)
  gitSection,      // as ascii up to the first `"`, byte for byte from there: git's
                   // `[remote "Origin"]` folds the section, keeps the subsection
};

// Which quotes of a value count, and which are removed when it is decoded.
enum class QuoteRule {
  toggle,      // each quote byte opens or closes quotes, anywhere in the value,
               // and is removed (git, OpenSSL)
  wholeValue,  // each opens quotes that hide the inline comment, anywhere; the
               // quotes are removed only when one pair encloses the whole value
               // (MySQL: `"a # b"` is `a # b`, `a"#"b` stays as written)
  leading,     // only a quote that begins the value counts: the value then runs
               // to the line's last quote, when nothing but white space or an
               // inline comment follows it, and the two are removed (PHP's raw
               // scanner); else the value has no quotes at all
};

// What an escape that is not among a row's codes reads as.
enum class UnknownEscape {
  fault,  // INI_FAULT_BAD_ESCAPE (git)
  kept,   // the escape and its letter, as written (MySQL's `\x`, GLib's `\;`)
  byte,   // the letter alone (OpenSSL's `\#`, `\$`)
};

// What a text's first bytes may be besides its first line.
enum class ByteOrderMark {
  none,  // nothing is skipped
  utf8,  // EF BB BF at the very start is skipped, before line 1's first byte;
         // the same bytes anywhere else, or only some of them, are data
};

// What one part of a line (a section name, a name, a value) cannot hold for
// the line to read back as that part, and so what a writer must refuse. Every
// part is trimmed of `space` at both ends, so none can begin or end with it.
struct PartRule {
  ByteSet never;                  // bytes it cannot hold anywhere
  ByteSet notFirst;               // bytes it cannot begin with
  ByteSet notLast{{0, 0, 0, 0}};  // bytes it cannot end with (systemd's `\\`)
};

// One dialect. Bytes, not characters: nothing is decoded.
struct Dialect {
  const char *label;  // of the row, for messages and tests

  // Lines. A line ends at `lineEnd`; a CR just before it belongs to the line
  // end. A line holding `fault` is INI_FAULT_NUL whatever else it holds.
  char lineEnd;
  char fault;
  ByteSet space;  // trimmed at both ends of a line and of each part

  ByteOrderMark byteOrderMark;

  // Comment lines: the first byte after the indentation is one of these.
  ByteSet commentStart;

  // Headers: `sectionOpen` first, the name up to the first `sectionClose`
  // (trimmed); after it only white space, or a note that begins with one of
  // `commentStart` (headerNote), else INI_FAULT_TEXT_AFTER_SECTION. No close:
  // INI_FAULT_UNCLOSED_SECTION.
  char sectionOpen;
  char sectionClose;
  bool headerNote;

  // Properties: the name up to the line's first byte of `separator`, the
  // value after it, each trimmed; either may be empty. Nothing inside a value
  // is special: no inline comment, no quote, no escape.
  ByteSet separator;
  char separatorWritten;  // what a writer puts between a name and a value

  // A line that is no comment, no header and holds no separator: a name
  // without a value (INI_LINE_BARE_NAME) when set, else INI_FAULT_NO_EQUALS.
  bool bareNames;

  Continuation continuation;

  // Values: an inline comment, quotes around a value or a part of it, and the
  // escape byte inside them ('\0' for none). Plain has none of them.
  InlineComment inlineComment;
  ByteSet inlineCommentStart;
  ByteSet quotes;
  char escape;

  // A line beginning with one of these (after the indentation) is a directive
  // of the file's own, such as MySQL's `!include`; none in plain, where such
  // a line is a property or a bare name.
  ByteSet directiveStart;

  // Names compare by nameCase; section names by sectionCase (git's
  // `[section "Sub"]` keeps its subsection's case while folding the section).
  NameCase nameCase;
  NameCase sectionCase;

  // What each part cannot hold, and why:
  //   section: `lineEnd` would end the line, `fault` is a fault of the line,
  //            `sectionClose` would end the name;
  //   name:    `lineEnd`, `fault`, a separator (the name would end at it);
  //            it cannot begin with `sectionOpen` (a header) nor with a
  //            comment start (a comment), unless it is a kept comment;
  //   value:   `lineEnd`, `fault`; anything else is taken as it stands.
  PartRule sectionPart;
  PartRule namePart;
  PartRule valuePart;

  // The rules of the owners' dialects; plain has none of them.
  //
  // Escapes: pairs of bytes, the letter after `escape` and the byte it reads
  // as ("n\n" for git's `\n`); `escape` followed by another letter is
  // INI_FAULT_BAD_ESCAPE. nullptr: `escape` only continues a line and is
  // otherwise kept as it stands (systemd).
  const char *escapeCodes = nullptr;
  // Continued values: whether comment lines inside one are skipped rather
  // than ending it (configparser; systemd after a backslash), whether blank
  // lines inside a deeper one are empty parts of it (configparser), whether a
  // deeper line that begins with `sectionOpen` continues it (configparser),
  // and the byte that joins its parts ('\0': none, the parts run on: git).
  bool continuedThroughComments = false;
  bool continuedThroughBlanks = false;
  bool continuedHeaders = false;
  char join = '\n';
  // (Flags of the rows mysql, php, samba, openssl and desktop stand here and
  // after valueWhole, where the row would otherwise pad; they are described
  // with the rest of those rules, below.)
  bool quotesPaired = false;
  bool escapeHidesOnlyQuoted = false;
  bool quotedEscapesRaw = false;
  bool quoteSpaceOnly = false;
  // Each unquoted white-space byte inside a value reads as one space (git).
  bool spaceAsSpace = false;
  // Whether a value is taken whole by the edits (quoted or refused), never
  // trimmed: every profile; plain trims it as the insert routines do.
  bool valueWhole = false;
  bool spaceRunsAsOne = false;
  bool openQuoteFault = true;
  bool continuedAsWritten = false;
  bool bareNamesIgnored = false;
  bool sectionRestarts = false;
  bool variables = false;

  // The rules of mysql, php, samba, openssl and desktop; the rows above have
  // none of them.
  //
  // The codes a writer escapes with, as pairs like escapeCodes (nullptr: the
  // same codes): MySQL reads `\s` as a space but a writer leaves spaces be,
  // OpenSSL writes `\#` and `\$`, which it reads by UnknownEscape::byte.
  const char *escapeWritten = nullptr;
  // The one section that never restarts (sectionRestarts), its parts always
  // one ("global" for Samba); nullptr for none.
  const char *sectionMerged = nullptr;
  const char *sectionDefault = nullptr;
  // Quotes: which count and which are removed.
  QuoteRule quoteRule = QuoteRule::toggle;
  // Escapes: what one not among escapeCodes reads as.
  UnknownEscape unknownEscape = UnknownEscape::fault;
  // The flags above:
  //   quotesPaired: a quote is closed only by the same byte, so that `"it's"`
  //     holds a `'` (MySQL, OpenSSL), rather than by any byte of `quotes`;
  //   escapeHidesOnlyQuoted: the escape hides the next byte from the inline
  //     comment and the quotes only inside quotes (MySQL: `a\"#b` opens
  //     quotes at the `"`);
  //   quotedEscapesRaw: inside quotes an escape reads as its letter alone,
  //     codes or not (OpenSSL: `"\n"` is `n`);
  //   quoteSpaceOnly: a writer that must keep white space at a value's end
  //     puts it in quotes (OpenSSL: `a" "`), the rest escaped, rather than
  //     quoting the whole value;
  //   spaceRunsAsOne: each run of white space inside a value reads as its
  //     first byte (Samba);
  //   openQuoteFault: quotes still open where a value ends are
  //     INI_FAULT_OPEN_QUOTE (git), else they run to its end (MySQL, PHP and
  //     OpenSSL read such a value);
  //   continuedAsWritten: lines are joined as written (OpenSSL): a line
  //     whose last byte is `escape`, the byte before it not being another,
  //     goes on with the next line, whatever either line is (a value, a
  //     value's inline comment, a comment line, a header's note), and the next
  //     line goes on with its indentation as part of the value; a line ending
  //     in `escape` twice or after white space does not go on, and a lone
  //     `escape` that ends a value reads as nothing;
  //   bareNamesIgnored: a line that is no comment, no header and holds no
  //     separator is passed over, as a comment is (PHP), rather than read as
  //     a bare name or a fault;
  //   sectionRestarts: a header of a section that stood above starts that
  //     section anew: the owner forgets what the earlier ones held (PHP,
  //     Samba), instead of taking the sections of one name as one.

  // The rules of openssl alone (they stand with the flags and pointers
  // above, where the row would otherwise pad).
  //
  // variables: `$name`, `${name}`, `$(name)` and the same with `section::`
  //   before the name, outside quotes and not escaped, read as the value of
  //   that name given on a line above (iniVariables.h); the scan expands
  //   them.
  // sectionDefault: the section that a name missing from a section is taken
  //   from (OpenSSL's `default`, which also holds the lines before the first
  //   header); nullptr for none.
};

// ASCII white space, the set iniAllTrim() removes: \t \n \v \f \r and space.
constexpr ByteSet kAsciiSpace = bytesOf("\t\n\v\f\r ");
constexpr ByteSet kNoBytes = bytesOf("");
// LF, and NUL (the empty literal's terminator is the one way to write it).
constexpr ByteSet kLineBytes = unite(bytesOf("\n"), ByteSet{{1, 0, 0, 0}});

// The dialect of docs/format.md, as iniFileParse() reads it with flags 0.
constexpr Dialect plain = {
    "plain",
    '\n',
    '\0',
    kAsciiSpace,
    ByteOrderMark::utf8,
    bytesOf(";#"),
    '[',
    ']',
    true,
    bytesOf("="),
    '=',
    false,
    Continuation::none,
    InlineComment::none,
    kNoBytes,
    kNoBytes,
    '\0',
    kNoBytes,
    NameCase::ascii,
    NameCase::ascii,
    {unite(kLineBytes, bytesOf("]")), kNoBytes},
    {unite(kLineBytes, bytesOf("=")), bytesOf("[;#")},
    {kLineBytes, kNoBytes},
};

// The bytes of a set's complement.
constexpr ByteSet allBut(ByteSet set) {
  return {{~set.word[0], ~set.word[1], ~set.word[2], ~set.word[3]}};
}

constexpr ByteSet kDigits = bytesOf("0123456789");
constexpr ByteSet kLetters = bytesOf("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");

// git config (git-config(1), "CONFIGURATION FILE"): `#` and `;` comments, also
// after a value outside quotes; `"` quotes, `\` escapes (\n \t \b \\ \"),
// a trailing `\` continues the line and the parts run on; a name without `=`
// is a boolean; names and sections fold ASCII case, subsections keep theirs;
// names are letters, digits and `-`, beginning with a letter.
constexpr Dialect git = [] {
  Dialect row = plain;
  row.label = "git";
  row.bareNames = true;
  row.continuation = Continuation::backslash;
  row.inlineComment = InlineComment::anywhere;
  row.inlineCommentStart = bytesOf(";#");
  row.quotes = bytesOf("\"");
  row.escape = '\\';
  row.escapeCodes = "n\nt\tb\b\\\\\"\"";
  row.spaceAsSpace = true;
  row.sectionCase = NameCase::gitSection;
  row.namePart = {allBut(unite(unite(kLetters, kDigits), bytesOf("-"))),
                  unite(kDigits, bytesOf("-")), kNoBytes};
  row.valuePart = {ByteSet{{1, 0, 0, 0}}, kNoBytes, kNoBytes};
  row.join = '\0';
  row.valueWhole = true;
  return row;
}();

// Python's configparser.ConfigParser(interpolation=None, strict=False): `=`
// and `:` separate (the first of them), `#` and `;` begin comment lines only;
// a deeper line continues the value, also past blank lines (empty parts) and
// comment lines (skipped), and a deeper `[` line is a part too; the parts are
// joined by LF. Names fold case, section names do not. A value has no quotes
// and no escapes: white space at its ends has no spelling; a LF is written
// as a continuation line.
constexpr Dialect python = [] {
  Dialect row = plain;
  row.label = "python";
  row.separator = bytesOf("=:");
  row.headerNote = false;
  row.continuation = Continuation::deeper;
  row.continuedThroughComments = true;
  row.continuedThroughBlanks = true;
  row.continuedHeaders = true;
  row.sectionCase = NameCase::sensitive;
  row.namePart = {unite(kLineBytes, bytesOf("=:")), bytesOf("[;#")};
  row.valueWhole = true;
  return row;
}();

// systemd unit files (systemd.syntax(7)): `#` and `;` comment lines, `=`
// separates, a trailing `\` continues the line, the comment lines after it
// are skipped and the parts are joined by a space; no inline comments;
// quotes and escapes belong to each setting, not to the file, and are kept
// as they stand. Sections and names keep their case.
constexpr Dialect systemd = [] {
  Dialect row = plain;
  row.label = "systemd";
  row.continuation = Continuation::backslash;
  row.continuedThroughComments = true;
  row.escape = '\\';
  row.join = ' ';
  row.nameCase = NameCase::sensitive;
  row.sectionCase = NameCase::sensitive;
  row.valuePart = {kLineBytes, kNoBytes, bytesOf("\\")};
  row.valueWhole = true;
  return row;
}();

// MySQL and MariaDB option files (my_print_defaults; "Using Option Files"):
// `#` and `;` comment lines, `#` also after a value outside quotes; `"` and
// `'` quote, each closed by the same byte, and hide `#`, but are removed only
// when they enclose the whole value; `\b \t \n \r \s \\ \" \'` are
// escapes anywhere, any other `\x` stays as written; no continuations; a
// name without `=` is an option; `!include` and `!includedir` lines are
// directives; names fold case and `-` is `_`, groups fold case.
constexpr Dialect mysql = [] {
  Dialect row = plain;
  row.label = "mysql";
  row.byteOrderMark = ByteOrderMark::none;
  row.bareNames = true;
  row.inlineComment = InlineComment::anywhere;
  row.inlineCommentStart = bytesOf("#");
  row.quotes = bytesOf("\"'");
  row.quoteRule = QuoteRule::wholeValue;
  row.quotesPaired = true;
  row.escape = '\\';
  row.escapeCodes = "b\bt\tn\nr\rs \\\\\"\"''";
  row.escapeWritten = "b\bt\tn\nr\r\\\\\"\"''";
  row.unknownEscape = UnknownEscape::kept;
  row.escapeHidesOnlyQuoted = true;
  row.openQuoteFault = false;
  row.directiveStart = bytesOf("!");
  row.nameCase = NameCase::asciiDashIsLow;
  row.namePart = {unite(kLineBytes, bytesOf("=#")), bytesOf("[;#!")};
  row.valuePart = {ByteSet{{1, 0, 0, 0}}, kNoBytes, kNoBytes};
  row.valueWhole = true;
  return row;
}();

// php.ini as parse_ini_file(FILE, true, INI_SCANNER_RAW) reads it: `;` and
// `#` comment lines, `;` also after a value; a value that begins with `"`
// runs to the line's last `"` (nothing escaped), other quotes are data; no
// continuations; a line without `=` is passed over; names and sections keep
// their case, and a section given again starts anew.
constexpr Dialect php = [] {
  Dialect row = plain;
  row.label = "php";
  row.bareNamesIgnored = true;
  row.sectionRestarts = true;
  row.inlineComment = InlineComment::anywhere;
  row.inlineCommentStart = bytesOf(";");
  row.quotes = bytesOf("\"");
  row.quoteRule = QuoteRule::leading;
  row.openQuoteFault = false;
  row.nameCase = NameCase::sensitive;
  row.sectionCase = NameCase::sensitive;
  row.namePart = {unite(kLineBytes, bytesOf("=?{}|&~!()^\";")), bytesOf("[;#")};
  row.valueWhole = true;
  return row;
}();

// smb.conf as testparm reads it (smb.conf(5)): `;` and `#` comment lines, no
// inline comments, quotes or escapes; a trailing `\` continues the line with
// the next, whatever it holds, the parts running on; each run of white space
// reads as its first byte; names and sections fold case, and a section given
// again starts anew, but for [global].
constexpr Dialect samba = [] {
  Dialect row = plain;
  row.label = "samba";
  row.sectionRestarts = true;
  row.sectionMerged = "global";
  row.continuation = Continuation::backslash;
  row.escape = '\\';
  row.join = '\0';
  row.spaceRunsAsOne = true;
  row.valuePart = {kLineBytes, kNoBytes, bytesOf("\\")};
  row.valueWhole = true;
  return row;
}();

// openssl.cnf as NCONF_load reads it (config(5)): `#` comment lines, `#` also
// after a value outside quotes; `"` and `'` quote anywhere and are removed;
// outside quotes `\n \r \t \b` are escapes and `\` before any other byte
// is that byte, inside quotes `\` gives the next byte as it stands; a
// trailing `\` continues the line with the next as it stands, unless it
// follows another `\`, in whatever line it stands; `.include` and `.pragma`
// lines are directives; names and sections keep their case, and a name
// missing from a section is taken from `default`. `$var` is expanded by the
// scan from the values above; a value holding `$` is written `\$`.
constexpr Dialect openssl = [] {
  Dialect row = plain;
  row.label = "openssl";
  row.commentStart = bytesOf("#");
  row.continuation = Continuation::backslash;
  row.join = '\0';
  row.continuedAsWritten = true;
  row.inlineComment = InlineComment::anywhere;
  row.inlineCommentStart = bytesOf("#");
  row.quotes = bytesOf("\"'`");
  row.quotesPaired = true;
  row.escape = '\\';
  row.escapeCodes = "n\nr\rt\tb\b";
  row.escapeWritten = "n\nr\rt\tb\b\\\\##$$\"\"''``";
  row.unknownEscape = UnknownEscape::byte;
  row.quotedEscapesRaw = true;
  row.quoteSpaceOnly = true;
  row.openQuoteFault = false;
  row.directiveStart = bytesOf(".");
  row.nameCase = NameCase::sensitive;
  row.sectionCase = NameCase::sensitive;
  row.namePart = {unite(kAsciiSpace, unite(kLineBytes, bytesOf("=#\"'`\\$"))), bytesOf("[#.")};
  row.valuePart = {ByteSet{{1, 0, 0, 0}}, kNoBytes, kNoBytes};
  row.valueWhole = true;
  row.variables = true;
  row.sectionDefault = "default";
  return row;
}();

// GLib key files (GKeyFile; the freedesktop.org Desktop Entry standard): `#` comment
// lines only, no inline comments, no quotes; `\s \n \t \r \\` are escapes,
// any other (the list's `\;`) stays as written; no continuations; names and
// groups keep their case, and `Name[de]` is a name of its own.
constexpr Dialect desktop = [] {
  Dialect row = plain;
  row.label = "desktop";
  row.byteOrderMark = ByteOrderMark::none;
  row.commentStart = bytesOf("#");
  row.headerNote = false;
  row.escape = '\\';
  row.escapeCodes = "s n\nt\tr\r\\\\";
  row.escapeWritten = "n\nt\tr\r\\\\";
  row.unknownEscape = UnknownEscape::kept;
  row.nameCase = NameCase::sensitive;
  row.sectionCase = NameCase::sensitive;
  row.namePart = {unite(kLineBytes, bytesOf("=")), bytesOf("[#")};
  row.valuePart = {ByteSet{{1, 0, 0, 0}}, kNoBytes, kNoBytes};
  row.valueWhole = true;
  return row;
}();

// The row a read or a scan with these flags uses: the profile that the
// INI_DIALECT_ bits name, or, for INI_DIALECT_PLAIN, `plain` taking bare
// names with INI_READ_BARE_NAMES and continuation lines with
// INI_READ_CONTINUATIONS. A profile fixes its own bare names and
// continuations. INI_READ_COMMENTS changes no line, only what the store
// keeps.
constexpr Dialect dialectOf(int flags) {
  switch (flags & INI_DIALECT_MASK) {
    case INI_DIALECT_GIT:
      return git;
    case INI_DIALECT_PYTHON:
      return python;
    case INI_DIALECT_SYSTEMD:
      return systemd;
    case INI_DIALECT_MYSQL:
      return mysql;
    case INI_DIALECT_PHP:
      return php;
    case INI_DIALECT_SAMBA:
      return samba;
    case INI_DIALECT_OPENSSL:
      return openssl;
    case INI_DIALECT_DESKTOP:
      return desktop;
    default:
      break;
  }
  Dialect dialect = plain;
  dialect.bareNames = (flags & INI_READ_BARE_NAMES) != 0;
  dialect.continuation =
      (flags & INI_READ_CONTINUATIONS) != 0 ? Continuation::deeper : Continuation::none;
  return dialect;
}

// Whether the flags name a profile that has a row: INI_DIALECT_PLAIN and the
// profiles above. Another value of the INI_DIALECT_ bits is refused.
constexpr bool profileKnown(int flags) {
  const int profile = flags & INI_DIALECT_MASK;
  return profile == INI_DIALECT_PLAIN || profile == INI_DIALECT_GIT ||
         profile == INI_DIALECT_PYTHON || profile == INI_DIALECT_SYSTEMD ||
         profile == INI_DIALECT_MYSQL || profile == INI_DIALECT_PHP ||
         profile == INI_DIALECT_SAMBA || profile == INI_DIALECT_OPENSSL ||
         profile == INI_DIALECT_DESKTOP;
}

// Whether the lexer reads every rule the row sets: a row that needs a rule
// not yet read is refused where it is built (static_assert), not misread.
constexpr bool lexerReads(const Dialect &dialect) {
  return dialect.sectionCase != NameCase::asciiDashIsLow;
}

// Whether the row reads anything inside a value: the lexer then walks it.
constexpr bool readsValues(const Dialect &dialect) {
  return dialect.continuation == Continuation::backslash ||
         dialect.inlineComment != InlineComment::none || dialect.escape != '\0' ||
         dialect.quotes.word[0] != 0 || dialect.quotes.word[1] != 0;
}

static_assert(lexerReads(plain) && lexerReads(git) && lexerReads(python) && lexerReads(systemd),
              "the rows are read whole by the lexer");
static_assert(lexerReads(mysql) && lexerReads(php) && lexerReads(samba) && lexerReads(openssl) &&
                  lexerReads(desktop),
              "the rows are read whole by the lexer");

// The rows dialectOf() gives, one for each of the flags' variants of plain.
constexpr Dialect plainBareNames = dialectOf(INI_READ_BARE_NAMES);
constexpr Dialect plainContinuations = dialectOf(INI_READ_CONTINUATIONS);
constexpr Dialect plainBareNamesContinuations =
    dialectOf(INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS);

// A byte as names are compared under a NameCase.
constexpr unsigned char foldName(NameCase rule, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (rule == NameCase::asciiDashIsLow && byte == '-') {
    return '_';
  }
  return rule != NameCase::sensitive && byte >= 'A' && byte <= 'Z'
             ? static_cast<unsigned char>(byte + ('a' - 'A'))
             : byte;
}

// Whether two names of these lengths are the same name under a NameCase:
// sameName(dialect.nameCase, ...) for names, sameName(dialect.sectionCase,
// ...) for section names.
constexpr bool sameName(NameCase rule, const char *a, std::size_t aLength, const char *b,
                        std::size_t bLength) {
  if (aLength != bLength) {
    return false;
  }
  for (std::size_t i = 0; i < aLength; ++i) {
    if (foldName(rule, a[i]) != foldName(rule, b[i])) {
      return false;
    }
    if (rule == NameCase::gitSection && a[i] == '"') {
      rule = NameCase::sensitive;
    }
  }
  return true;
}

// Whether a part of these bytes can stand in a line and read back whole: no
// byte of rule.never, no first byte of rule.notFirst, no white space at
// either end. Two cases stand outside the rows: a kept comment (a name that
// begins with a comment start, with an empty value) is written as its name
// alone, and a first property written before any header cannot begin with the
// byte order mark's bytes when the dialect skips one.
constexpr bool partFits(const Dialect &dialect, const PartRule &rule, const char *text,
                        std::size_t length) {
  if (length > 0 && (dialect.space.has(text[0]) || dialect.space.has(text[length - 1]) ||
                     rule.notFirst.has(text[0]) || rule.notLast.has(text[length - 1]))) {
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (rule.never.has(text[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace detail
}  // namespace inistore

#endif
