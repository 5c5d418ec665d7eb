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
#include <cstdint>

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
  gitSection,      // as git keys a header: `section`, a legacy `.sub` and the
                   // `.` folded as ascii; a `"sub"` after white space reads as
                   // `.` and the subsection, its escapes read, byte for byte:
                   // `[remote "Origin"]` is `remote.Origin`, and `[Remote.Origin]`
                   // and `[remote "origin"]` are both `remote.origin`
  asciiNoSpace,    // as ascii, white space anywhere in a name left out (Samba's
                   // parameters: `read only` is `readonly` and `Read Only`)
  asciiSpaceRuns,  // as ascii, each run of white space compared as its first
                   // byte (Samba's sections: `[My  Share]` is `[my share]`,
                   // neither `[MyShare]` nor `[My<TAB>Share]`)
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

// What the UTF-8 byte order mark, EF BB BF at the very start of a text, is.
// The same bytes anywhere else, or only some of them, are data.
enum class ByteOrderMark {
  data,     // bytes of line 1, as any others (Samba)
  utf8,     // skipped, before line 1's first byte (git, systemd, PHP, OpenSSL)
  refused,  // INI_FAULT_BYTE_ORDER_MARK on line 1: the owner refuses such a
            // text whatever follows (configparser, MySQL and GLib read the
            // mark as part of line 1, which then is nothing they take)
};

// Where a header's name ends and which of its white space it keeps.
enum class HeaderName {
  trimmed,     // up to the first `sectionClose`, trimmed (plain, OpenSSL)
  kept,        // up to the first `sectionClose`, whole (PHP, Samba, GLib)
  endTrimmed,  // up to the first `sectionClose`, trimmed at its end only (MySQL)
  toLast,      // up to the line's last `sectionClose`, whole (configparser,
               // systemd)
  git,         // git's `section`, `section.sub` or `section "sub"`, in
               // which quotes may hold the close; anything else is
               // INI_FAULT_BAD_SECTION (git refuses the file)
};

// What one part of a line (a section name, a name, a value) cannot hold for
// the line to read back as that part, and so what a writer must refuse. Every
// part is trimmed of `space` at both ends, so none can begin or end with it.
struct PartRule {
  ByteSet never;                  // bytes it cannot hold anywhere
  ByteSet notFirst;               // bytes it cannot begin with
  ByteSet notLast{{0, 0, 0, 0}};  // bytes it cannot end with (systemd's `\\`)
  // Whether it may begin, or end, with white space after all: a header's
  // name where the owner keeps that white space (HeaderName).
  bool spaceFirst = false;
  bool spaceLast = false;
  // Whether it must read as git's section text (gitHeaderEnd()).
  bool gitHeader = false;
};

// One dialect. Bytes, not characters: nothing is decoded. The fields stand
// in the order of the rules they state, the first ones in that of plain's
// initializer; the rows are constants of the compiler, so the padding that
// order leaves costs no reader anything.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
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
  // A `\` continues its line only as the line's very last byte, white space
  // after it included, and only when it ends an odd run of them; the parts of
  // the value are joined only once it holds more than white space (systemd:
  // `a \ ` is the value `a \`, `a\\` is `a\\`, and neither continues).
  bool continuedAtLastByte = false;
  // A line that a `\` continues goes on with its indentation as part of the
  // value (systemd).
  bool continuedIndentKept = false;
  // Headers as the owner reads them: where the name ends and what white space
  // it keeps (headerName, with the enumerations below); whether any text
  // after the close is passed over (configparser, MySQL, PHP, Samba, OpenSSL)
  // rather than read by headerNote's rule; and what the owner refuses in a
  // name: no byte at all (configparser, GLib) or bytes of headerRefused
  // (GLib's control bytes and `[`, with the sets below), which are
  // INI_FAULT_BAD_SECTION. A header's name that keeps white space at an end
  // can be written with it.
  bool headerTrailerIgnored = false;
  bool headerEmptyRefused = false;
  bool backslashNeedsText = false;
  bool variables = false;

  // The rules of mysql, php, samba, openssl and desktop; the rows above have
  // none of them.
  //
  // The codes a writer escapes with, as pairs like escapeCodes (nullptr: the
  // same codes): MySQL reads `\s` as a space but a writer leaves spaces be,
  // OpenSSL writes `\#` and `\$`, which it reads by UnknownEscape::byte.
  const char *escapeWritten = nullptr;
  // Names that the owner refuses (INI_FAULT_RESERVED_NAME, and never
  // written): the name of a property line or of a line passed over, up to
  // its separator or an inline comment, that holds a byte of nameRefused, or
  // that is one of the words of reservedNames (each ended by NUL, the list by
  // an empty word; ASCII case folds) on a line not indented by spaces alone
  // (PHP reads `  null = 1` as a name, `null = 1` and `\tnull = 1` as its
  // constant, and refuses the file); nullptr for no words.
  const char *reservedNames = nullptr;
  // The one section that never restarts (sectionRestarts), its parts always
  // one ("global" for Samba); nullptr for none.
  const char *sectionMerged = nullptr;
  const char *sectionDefault = nullptr;
  // Quotes: which count and which are removed.
  QuoteRule quoteRule = QuoteRule::toggle;
  // Escapes: what one not among escapeCodes reads as.
  UnknownEscape unknownEscape = UnknownEscape::fault;
  HeaderName headerName = HeaderName::trimmed;
  ByteSet headerRefused = {{0, 0, 0, 0}};
  // Under sectionRestarts, the names a restart forgets: those holding a byte
  // of this set (Samba forgets its parametric options, `x:y`, and keeps the
  // values of its own parameters); the empty set: every name (PHP).
  ByteSet restartForgets = {{0, 0, 0, 0}};
  ByteSet nameRefused = {{0, 0, 0, 0}};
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
  //     separator is passed over, as a comment is (PHP, Samba), rather than
  //     read as a bare name or a fault (such a line that a `\` would
  //     continue stays INI_FAULT_NO_EQUALS: a name over two lines is not
  //     read);
  //   sectionRestarts: a header of a section that stood above starts that
  //     section anew: the owner forgets what the earlier ones held (PHP,
  //     Samba), instead of taking the sections of one name as one;
  //   backslashNeedsText: a `\` that ends a line before a blank line or
  //     the text's end continues nothing, and the white space before it is
  //     no part of the value; a `\` that ends the text's last line without a
  //     line end is data (Samba).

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

// A set as a table of 256 flags, one load a byte, for the loops that test
// every byte of a part against a set of more than a few bytes.
struct ByteTable {
  bool has[256];
};

constexpr ByteTable tableOf(ByteSet set) {
  ByteTable table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    table.has[byte] = set.has(static_cast<char>(byte));
  }
  return table;
}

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
  row.headerName = HeaderName::git;
  row.sectionPart.gitHeader = true;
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
  row.byteOrderMark = ByteOrderMark::refused;
  row.separator = bytesOf("=:");
  row.headerName = HeaderName::toLast;
  row.headerTrailerIgnored = true;
  row.headerEmptyRefused = true;
  row.sectionPart.spaceFirst = true;
  row.sectionPart.spaceLast = true;
  row.continuation = Continuation::deeper;
  row.continuedThroughComments = true;
  row.continuedThroughBlanks = true;
  row.continuedHeaders = true;
  row.sectionCase = NameCase::sensitive;
  row.namePart = {unite(kLineBytes, bytesOf("=:")), bytesOf("[;#")};
  row.valueWhole = true;
  return row;
}();

// systemd unit files (systemd.syntax(7), and as systemd itself reads them):
// `#` and `;` comment lines, `=` separates, a `\` that ends the line (an odd
// run of them, nothing after it) continues it, the comment lines after it are
// skipped, a blank line ends it, and the `\` reads as a space before the next
// line as it stands, its indentation included; a line without `=` is passed
// over; nothing may follow a header's `]`; no inline comments; quotes and
// escapes belong to each setting, not to the file, and are kept as they
// stand. Sections and names keep their case.
constexpr Dialect systemd = [] {
  Dialect row = plain;
  row.label = "systemd";
  row.headerNote = false;
  row.headerName = HeaderName::toLast;
  row.sectionPart.spaceFirst = true;
  row.sectionPart.spaceLast = true;
  row.continuation = Continuation::backslash;
  row.continuedThroughComments = true;
  row.escape = '\\';
  row.join = ' ';
  row.nameCase = NameCase::sensitive;
  row.sectionCase = NameCase::sensitive;
  row.valuePart = {kLineBytes, kNoBytes, bytesOf("\\")};
  row.valueWhole = true;
  row.continuedIndentKept = true;
  row.bareNamesIgnored = true;
  row.continuedAtLastByte = true;
  row.headerNote = false;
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
  row.byteOrderMark = ByteOrderMark::refused;
  row.headerName = HeaderName::endTrimmed;
  row.headerTrailerIgnored = true;
  row.sectionPart.spaceFirst = true;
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

// php.ini as parse_ini_file(FILE, true, INI_SCANNER_RAW) reads it: `;`
// comment lines, `;` also after a value or a name; `#` is data (PHP 8); a
// value that begins with `"` runs to the line's last `"` (nothing escaped),
// other quotes are data; no continuations; a line without `=` is passed
// over; names and sections keep their case, and a section given again
// starts anew; the words null, yes, no, true, false, on, off and none, and
// the bytes {}|&~!()^"$, are refused in names.
constexpr Dialect php = [] {
  Dialect row = plain;
  row.label = "php";
  row.headerName = HeaderName::kept;
  row.headerTrailerIgnored = true;
  row.sectionPart.spaceFirst = true;
  row.sectionPart.spaceLast = true;
  row.commentStart = bytesOf(";");
  row.reservedNames = "null\0yes\0no\0true\0false\0on\0off\0none\0";
  row.nameRefused = bytesOf("{}|&~!()^\"$");
  row.bareNamesIgnored = true;
  row.sectionRestarts = true;
  row.inlineComment = InlineComment::anywhere;
  row.inlineCommentStart = bytesOf(";");
  row.quotes = bytesOf("\"");
  row.quoteRule = QuoteRule::leading;
  row.openQuoteFault = false;
  row.nameCase = NameCase::sensitive;
  row.sectionCase = NameCase::sensitive;
  row.namePart = {unite(kLineBytes, unite(row.nameRefused, bytesOf("=;"))), bytesOf("[;")};
  row.valueWhole = true;
  return row;
}();

// smb.conf as testparm reads it (smb.conf(5)): `;` and `#` comment lines, no
// inline comments, quotes or escapes; a trailing `\` continues the line with
// the next, whatever it holds, the parts running on, but not into a blank
// line or past the text's end; each run of white space reads as its first
// byte; a line without `=` is passed over; names fold case and leave out
// white space, section names fold case and take a run of white space as its
// first byte; a share given again starts anew for its parametric options
// (`x:y`), but for [global].
constexpr Dialect samba = [] {
  Dialect row = plain;
  row.label = "samba";
  row.nameCase = NameCase::asciiNoSpace;
  row.sectionCase = NameCase::asciiSpaceRuns;
  row.byteOrderMark = ByteOrderMark::data;
  row.headerName = HeaderName::kept;
  row.headerTrailerIgnored = true;
  row.sectionPart.spaceFirst = true;
  row.sectionPart.spaceLast = true;
  row.bareNamesIgnored = true;
  row.sectionRestarts = true;
  row.sectionMerged = "global";
  row.restartForgets = bytesOf(":");
  row.backslashNeedsText = true;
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
  row.headerTrailerIgnored = true;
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
  row.byteOrderMark = ByteOrderMark::refused;
  row.commentStart = bytesOf("#");
  row.headerNote = false;
  row.headerName = HeaderName::kept;
  row.headerEmptyRefused = true;
  row.headerRefused = unite(ByteSet{{0xFFFFFFFFULL, 0x8000000000000000ULL, 0, 0}}, bytesOf("["));
  row.sectionPart.never = unite(row.sectionPart.never, row.headerRefused);
  row.sectionPart.spaceFirst = true;
  row.sectionPart.spaceLast = true;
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

// Whether a header of this section name starts the section anew under the
// row (sectionRestarts), rather than adding to it (sectionMerged).
constexpr bool sectionRestartsOf(const Dialect &dialect, const char *section, std::size_t length);

// Whether a restart of its section forgets a name (restartForgets).
constexpr bool restartForgetsName(const Dialect &dialect, const char *name, std::size_t length) {
  const ByteSet &bytes = dialect.restartForgets;
  if (!dialect.sectionRestarts) {
    return false;
  }
  if (bytes.word[0] == 0 && bytes.word[1] == 0 && bytes.word[2] == 0 && bytes.word[3] == 0) {
    return true;
  }
  for (std::size_t i = 0; i < length; ++i) {
    if (bytes.has(name[i])) {
      return true;
    }
  }
  return false;
}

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

// The bytes of a git section text as git keys it (NameCase::gitSection), one
// at a time: the section and a legacy `.sub` folded as ascii, then, for a
// quoted subsection after white space, a `.` and its bytes as written, a
// `\\` taking the next byte; nothing after the closing quote. Headers and
// the SECTION a caller gives are read alike, so that `[remote.origin]`,
// `[remote "origin"]` and `remote  "origin"` are one section.
class GitSectionKey {
 public:
  constexpr GitSectionKey(const char *text, std::size_t length) : at_(text), end_(text + length) {}

  // The next byte into *byte; false at the end.
  constexpr bool next(unsigned char *byte) {
    while (at_ < end_) {
      const char c = *at_++;
      if (!quoted_) {
        if (c == ' ' || c == '\t') {
          const char *quote = at_;
          while (quote < end_ && (*quote == ' ' || *quote == '\t')) {
            ++quote;
          }
          if (quote < end_ && *quote == '"') {
            at_ = quote + 1;
            quoted_ = true;
            *byte = '.';
            return true;
          }
        }
        *byte = foldName(NameCase::ascii, c);
        return true;
      }
      if (c == '"') {
        at_ = end_;
        return false;
      }
      if (c == '\\' && at_ < end_) {
        *byte = static_cast<unsigned char>(*at_++);
        return true;
      }
      *byte = static_cast<unsigned char>(c);
      return true;
    }
    return false;
  }

 private:
  const char *at_;
  const char *end_;
  bool quoted_ = false;
};

// git's section text in [name, end), as a header holds it after its `[`: a
// section of letters, digits, `-` and `.` (a `.` begins a legacy
// subsection), then perhaps white space and a quoted subsection, in which
// `\\` takes the next byte whatever it is. Result: where the text ends (a
// header's close must stand there), or nullptr when it is none git reads.
constexpr const char *gitHeaderEnd(const char *name, const char *end) {
  const auto sectionByte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  };
  const char *at = name;
  while (at < end && sectionByte(*at)) {
    ++at;
  }
  if (at == name) {
    return nullptr;
  }
  if (at == end || (*at != ' ' && *at != '\t')) {
    return at;
  }
  while (at < end && (*at == ' ' || *at == '\t')) {
    ++at;
  }
  if (at == end || *at != '"') {
    return nullptr;
  }
  for (++at; at < end && *at != '"'; ++at) {
    if (*at == '\\' && ++at == end) {
      return nullptr;
    }
  }
  return at < end ? at + 1 : nullptr;
}

// The order of two git section texts by their keys (GitSectionKey): below,
// equal to or above 0 as a's key stands before, at or after b's.
constexpr int gitSectionOrder(const char *a, std::size_t aLength, const char *b,
                              std::size_t bLength) {
  // Up to the first white space of either, each byte is its own key byte,
  // folded: most section texts end before one.
  std::size_t i = 0;
  for (; i < aLength && i < bLength && a[i] != ' ' && a[i] != '\t' && b[i] != ' ' && b[i] != '\t';
       ++i) {
    const unsigned char p = foldName(NameCase::ascii, a[i]);
    const unsigned char q = foldName(NameCase::ascii, b[i]);
    if (p != q) {
      return p < q ? -1 : 1;
    }
  }
  GitSectionKey x(a + i, aLength - i);
  GitSectionKey y(b + i, bLength - i);
  for (;;) {
    unsigned char p = 0;
    unsigned char q = 0;
    const bool more = x.next(&p);
    const bool moreToo = y.next(&q);
    if (!more || !moreToo) {
      return more ? 1 : moreToo ? -1 : 0;
    }
    if (p != q) {
      return p < q ? -1 : 1;
    }
  }
}

// Whether a NameCase compares some bytes of a name as none (white space, by
// asciiNoSpace and asciiSpaceRuns): two names of the same name may then differ
// in length, and are compared by nameBytes() rather than byte for byte.
constexpr bool dropsBytes(NameCase rule) {
  return rule == NameCase::asciiNoSpace || rule == NameCase::asciiSpaceRuns;
}

// Whether two spellings of one name under a NameCase may differ in their
// bytes' count, so that they are compared by nameBytes() rather than byte for
// byte: white space left out or run together, or git's legacy and quoted
// subsections (GitSectionKey).
constexpr bool keyedNames(NameCase rule) {
  return dropsBytes(rule) || rule == NameCase::gitSection;
}

// The bytes of a name as a NameCase compares them, one at a time: folded,
// white space left out or runs of it taken as their first byte, and a git
// section's as GitSectionKey gives them. Two names are the same name under
// the rule exactly when they give the same bytes.
struct NameBytes {
  NameCase rule;
  const char *at;
  const char *end;
  GitSectionKey git;

  // The next byte, or -1 after the last.
  constexpr int next() {
    if (rule == NameCase::gitSection) {
      unsigned char byte = 0;
      return git.next(&byte) ? byte : -1;
    }
    while (at != end) {
      const char c = *at++;
      if (dropsBytes(rule) && kAsciiSpace.has(c)) {
        if (rule == NameCase::asciiNoSpace) {
          continue;
        }
        while (at != end && kAsciiSpace.has(*at)) {
          ++at;
        }
        return static_cast<unsigned char>(c);
      }
      return foldName(rule, c);
    }
    return -1;
  }
};

constexpr NameBytes nameBytes(NameCase rule, const char *name, std::size_t length) {
  return {rule, name, name + length, GitSectionKey(name, length)};
}

// The order of two names under a NameCase by nameBytes(): 0 exactly for the
// same name, else -1 or 1, the shorter of two that agree as far as it goes
// first.
constexpr int orderOfNames(NameCase rule, const char *a, std::size_t aLength, const char *b,
                           std::size_t bLength) {
  NameBytes x = nameBytes(rule, a, aLength);
  NameBytes y = nameBytes(rule, b, bLength);
  for (;;) {
    const int p = x.next();
    const int q = y.next();
    if (p != q) {
      return p < q ? -1 : 1;
    }
    if (p < 0) {
      return 0;
    }
  }
}

// Feeds the bytes nameBytes() gives for a name to `word` as SipHash takes a
// message: whole words of eight, the first byte the lowest, then the bytes
// left over with their count in the top byte. The same names feed the same
// words.
template <class Word>
constexpr void feedNameBytes(NameCase rule, const char *name, std::size_t length, Word &&word) {
  NameBytes bytes = nameBytes(rule, name, length);
  std::uint64_t pending = 0;
  std::size_t count = 0;
  for (int byte = bytes.next(); byte >= 0; byte = bytes.next(), ++count) {
    pending |= std::uint64_t{static_cast<unsigned char>(byte)} << (8U * (count % 8));
    if (count % 8 == 7) {
      word(pending);
      pending = 0;
    }
  }
  word(pending | (std::uint64_t{count} << 56U));
}

// Whether two names of these lengths are the same name under a NameCase:
// sameName(dialect.nameCase, ...) for names, sameName(dialect.sectionCase,
// ...) for section names.
constexpr bool sameName(NameCase rule, const char *a, std::size_t aLength, const char *b,
                        std::size_t bLength) {
  if (rule == NameCase::gitSection) {
    return gitSectionOrder(a, aLength, b, bLength) == 0;
  }
  if (dropsBytes(rule)) {
    return orderOfNames(rule, a, aLength, b, bLength) == 0;
  }
  if (aLength != bLength) {
    return false;
  }
  for (std::size_t i = 0; i < aLength; ++i) {
    if (foldName(rule, a[i]) != foldName(rule, b[i])) {
      return false;
    }
  }
  return true;
}

constexpr bool sectionRestartsOf(const Dialect &dialect, const char *section, std::size_t length) {
  if (!dialect.sectionRestarts) {
    return false;
  }
  if (dialect.sectionMerged == nullptr) {
    return true;
  }
  std::size_t mergedLength = 0;
  while (dialect.sectionMerged[mergedLength] != '\0') {
    ++mergedLength;
  }
  return !sameName(dialect.sectionCase, section, length, dialect.sectionMerged, mergedLength);
}

// The row's reservedNames as a table of words and their lengths, made at
// compile time for the lexer, which looks up each name in it.
struct ReservedWords {
  std::size_t count;
  const char *word[16];
  std::size_t length[16];
  // Whether a word has this length (up to 7; 8 for any longer one) and a
  // first byte of these low five bits, folded: most names are found to be
  // no word by this one look.
  bool maybe[9][32];

  static constexpr std::size_t keyOf(char first) { return foldName(NameCase::ascii, first) & 31U; }

  // Whether the name may be one of the words: false for most names.
  constexpr bool mayHave(const char *name, std::size_t nameLength) const {
    return nameLength > 0 && maybe[nameLength < 8 ? nameLength : 8][keyOf(name[0])];
  }

  // Whether the name is one of the words, ASCII case folded.
  constexpr bool has(const char *name, std::size_t nameLength) const {
    if (!mayHave(name, nameLength)) {
      return false;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (length[i] == nameLength &&
          sameName(NameCase::ascii, name, nameLength, word[i], length[i])) {
        return true;
      }
    }
    return false;
  }
};

constexpr ReservedWords reservedWordsOf(const Dialect &dialect) {
  ReservedWords words{0, {}, {}, {}};
  for (const char *word = dialect.reservedNames; word != nullptr && *word != '\0';) {
    std::size_t wordLength = 0;
    while (word[wordLength] != '\0') {
      ++wordLength;
    }
    words.word[words.count] = word;
    words.length[words.count] = wordLength;
    words.maybe[wordLength < 8 ? wordLength : 8][ReservedWords::keyOf(word[0])] = true;
    ++words.count;
    word += wordLength + 1;
  }
  return words;
}

// Whether the name is one of the row's reservedNames.
constexpr bool reservedName(const Dialect &dialect, const char *name, std::size_t length) {
  return reservedWordsOf(dialect).has(name, length);
}

// Whether a part of these bytes can stand in a line and read back whole: no
// byte of rule.never, no first byte of rule.notFirst, no white space at
// either end. Two cases stand outside the rows: a kept comment (a name that
// begins with a comment start, with an empty value) is written as its name
// alone, and a first property written before any header cannot begin with the
// byte order mark's bytes when the dialect skips one.
constexpr bool partFits(const Dialect &dialect, const PartRule &rule, const char *text,
                        std::size_t length) {
  if (length > 0 && ((!rule.spaceFirst && dialect.space.has(text[0])) ||
                     (!rule.spaceLast && dialect.space.has(text[length - 1])) ||
                     rule.notFirst.has(text[0]) || rule.notLast.has(text[length - 1]))) {
    return false;
  }
  if (rule.gitHeader && gitHeaderEnd(text, text + length) != text + length) {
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
