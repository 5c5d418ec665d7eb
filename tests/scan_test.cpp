// iniTextScan: the lines of a text with where their parts lie, the faults as
// iniFileParse() finds them, the handler's stop, and the two flags that the
// scan adds; INI_READ_BARE_NAMES in the store's reader as well.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inistore.h"
#include "read_support.h"
#include "scan_outcome.h"

namespace {

// Short spellings that keep the flag column of the tables narrow. B and K change what kind a line
// is. C leaves the kinds alone and counts only for what the store keeps, and so for which texts
// are reported as cut.
constexpr int C = INI_READ_COMMENTS;
constexpr int B = INI_READ_BARE_NAMES;
constexpr int K = INI_READ_CONTINUATIONS;

// One line as the tables spell it: its kind and parts, then the section it
// stands in (with its header's line), its indent and its line end.
std::string render(const iniLine &l) {
  // The kinds use different fields, so each branch spells only those that its kind fills. The
  // helpers take a pointer with a length because the parts lie inside the text and have no
  // terminating NUL.
  std::string out;
  switch (l.kind) {
    case INI_LINE_BLANK:
      out = "blank";
      break;
    case INI_LINE_COMMENT:
      out = "comment " + part(l.text, l.textLength);
      break;
    case INI_LINE_SECTION:
      out = "section [" + part(l.name, l.nameLength) + "]";
      if (l.noteLength > 0) {
        out += " note " + part(l.note, l.noteLength);
      }
      break;
    case INI_LINE_PROPERTY:
      out = "property [" + part(l.name, l.nameLength) + "][" +
            part(l.separator, l.separatorLength) + "][" + part(l.value, l.valueLength) + "]";
      break;
    case INI_LINE_BARE_NAME:
      out = "bare [" + part(l.name, l.nameLength) + "]";
      break;
    case INI_LINE_CONTINUATION:
      out =
          "continuation [" + part(l.name, l.nameLength) + "][" + part(l.value, l.valueLength) + "]";
      break;
    default:
      // A kind that no table expects is spelled by its number, so the comparison fails with
      // something readable.
      out = "kind " + std::to_string(l.kind);
  }
  // The line number, not the name, tells whether a header came before: under `[]` the section name
  // is empty, yet `k=v` in the "Headers" case is still spelled "in @4". A header names itself and
  // gets no such suffix.
  if (l.sectionLine > 0 && l.kind != INI_LINE_SECTION) {
    out += " in " + part(l.section, l.sectionLength) + "@" + std::to_string(l.sectionLine);
  }
  if (l.indentLength > 0) {
    out += " indent " + std::to_string(l.indentLength);
  }
  // An ordinary line feed has length 1 and adds nothing, so only CR LF and a last line without an
  // end show up in the tables.
  out += l.endLength == 2 ? " crlf" : l.endLength == 0 ? " none" : "";
  return visible(out);
}

// The lines of a run point into the text that was scanned, so that text must still be alive when
// this is called.
std::vector<std::string> rendered(const ScanRun &run) {
  std::vector<std::string> out;
  for (const iniLine &l : run.lines) {
    out.push_back(render(l));
  }
  return out;
}

Outcome parsed(const std::string &text, int flags) {
  // The nines are values that no case expects, so a field that the parser fails to set shows up as
  // a difference.
  iniReadReport report{9, 9, 9, 9};
  iniFile *ini = iniFileParse(text.data(), text.size(), flags, &report);
  // The outcome has to be taken before the release, as it is read from the handle. After a refused
  // parse the handle is null and goes through both calls as it is.
  Outcome outcome = observe(ini, report);
  iniFileRelease(ini);
  return outcome;
}

// ---- lines ----------------------------------------------------------------

struct LinesCase {
  // Ends up in the test's name, so GoogleTest needs it to be unique and made of letters, digits
  // and underscores only.
  const char *label;
  std::string text;
  int flags;
  // Expected lines in the spelling of render(), one for each call of the handler.
  std::vector<std::string> lines;
};

// GoogleTest finds this overload through the argument's type and prints the label where it would
// otherwise dump the bytes of the struct.
void PrintTo(const LinesCase &c, std::ostream *os) { *os << c.label; }

class ScanLines : public testing::TestWithParam<LinesCase> {};

TEST_P(ScanLines, GivesEachLineWithItsParts) {
  const LinesCase &c = GetParam();
  const ScanRun run = scanText(c.text, c.flags);
  EXPECT_EQ(run.broken, "");
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.report.fault, INI_FAULT_NONE);
  EXPECT_EQ(run.report.line, 0u);
  EXPECT_EQ(rendered(run), c.lines);
  // Without continuations the store reads the same lines into the same handle.
  if ((c.flags & K) == 0) {
    // The comment flag is tried both ways because it changes what the handle holds. The outcomes
    // compared carry the report as well as the sections, so a differing cut count or line fails
    // too.
    for (const int comments : {0, C}) {
      const int flags = c.flags | comments;
      EXPECT_EQ(storeOf(scanText(c.text, flags), flags), parsed(c.text, flags))
          << "flags " << flags;
    }
  }
}

// The UTF-8 byte order mark. It is joined to other text with + because a hex escape takes in every
// hex digit that follows: written in one literal, the `a` of `a=1` would become part of the last
// escape.
const std::string kMark = "\xEF\xBB\xBF";

// The separator runs from the end of the name to the start of the value: in "Spacing" it is a
// space, a tab, `=` and two spaces, while the blanks after the value belong to no part. With an
// empty value it takes all the white space left, so `a = ` gives ` = `. Under K, depth is measured
// from the property's own line, not from the line above: in "DepthIsAgainstThePropertyLine" `four`
// at indent 3 follows `three` at 4 and still joins, as `a` stands at 2, while `b` at 2 is not
// deeper and starts a property.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanLines,
    testing::Values(
        LinesCase{"Empty", "", 0, {}}, LinesCase{"MarkOnly", kMark, 0, {}},
        LinesCase{"OneLineFeed", "\n", 0, {"blank"}},
        LinesCase{"NoFinalLineEnd", "a=1", 0, {"property [a][=][1] none"}},
        LinesCase{"Spacing",
                  "  name \t=  some value ; kept  \n",
                  0,
                  {"property [name][ \\x09=  ][some value ; kept] indent 2"}},
        LinesCase{"FirstEqualsSplits",
                  "url=http://a/?x=1#top\n",
                  0,
                  {"property [url][=][http://a/?x=1#top]"}},
        LinesCase{"EmptyValueTakesTheSpaceAfterEquals",
                  "a = \nb =\n= orphan\n",
                  0,
                  {"property [a][ = ][]", "property [b][ =][]", "property [][= ][orphan]"}},
        LinesCase{"CrLf",
                  "[s]\r\na = 1\r\n\r\n; c\r\n",
                  0,
                  {"section [s] crlf", "property [a][ = ][1] in s@1 crlf", "blank in s@1 crlf",
                   "comment ; c in s@1 crlf"}},
        LinesCase{"LoneCarriageReturnsAreWhiteSpace",
                  "a=1\r\r\nb=2\r",
                  0,
                  {"property [a][=][1] crlf", "property [b][=][2] none"}},
        LinesCase{"MarkThenText", kMark + "a=1\n", 0, {"property [a][=][1]"}},
        LinesCase{"MarkLaterIsData",
                  "a=1\n" + kMark + "=2\n",
                  0,
                  {"property [a][=][1]", "property [\\xef\\xbb\\xbf][=][2]"}},
        LinesCase{"PartOfAMarkIsData", "\xEF\xBB=x", 0, {"property [\\xef\\xbb][=][x] none"}},
        LinesCase{"Headers",
                  "top=1\n[ web server ]  ; note\n[a[b]\n[]\nk=v\n",
                  0,
                  {"property [top][=][1]", "section [web server] note ; note", "section [a[b]",
                   "section []", "property [k][=][v] in @4"}},
        LinesCase{"BlankLinesKeepTheirWhiteSpace", " \t \n\n", 0, {"blank indent 3", "blank"}},
        LinesCase{"CommentsWhateverTheFlags",
                  "# a = b\n  ; c\n",
                  0,
                  {"comment # a = b", "comment ; c indent 2"}},
        LinesCase{
            "BareNames",
            "[mysqld]\nquick\n  skip-name-resolve  \n!includedir /etc/mysql/conf.d/\nport=1\n",
            B,
            {"section [mysqld]", "bare [quick] in mysqld@1",
             "bare [skip-name-resolve] in mysqld@1 indent 2",
             "bare [!includedir /etc/mysql/conf.d/] in mysqld@1",
             "property [port][=][1] in mysqld@1"}},
        LinesCase{"ContinuationJoinsDeeperLines",
                  "[tox]\ndeps =\n    pytest\n    coverage\nenvlist = py3\n",
                  K,
                  {"section [tox]", "property [deps][ =][] in tox@1",
                   "continuation [deps][pytest] in tox@1 indent 4",
                   "continuation [deps][coverage] in tox@1 indent 4",
                   "property [envlist][ = ][py3] in tox@1"}},
        LinesCase{"ContinuationHoldingEqualsIsNoProperty",
                  "a = 1\n  x = y\n",
                  K,
                  {"property [a][ = ][1]", "continuation [a][x = y] indent 2"}},
        LinesCase{"DepthIsAgainstThePropertyLine",
                  "  a = 1\n   two\n    three\n   four\n  b = 2\n",
                  K,
                  {"property [a][ = ][1] indent 2", "continuation [a][two] indent 3",
                   "continuation [a][three] indent 4", "continuation [a][four] indent 3",
                   "property [b][ = ][2] indent 2"}},
        LinesCase{"TabCountsAsOneByte",
                  "\ta=1\n b=2\n\t\tc\n",
                  K | B,
                  {"property [a][=][1] indent 1", "property [b][=][2] indent 1",
                   "continuation [b][c] indent 2"}},
        LinesCase{"BlankLineEndsTheContinuation",
                  "a=1\n  two\n\n  b=2\n",
                  K,
                  {"property [a][=][1]", "continuation [a][two] indent 2", "blank",
                   "property [b][=][2] indent 2"}},
        LinesCase{"CommentAndHeaderStayAndEndIt",
                  "a=1\n  ; c\n  b=2\n    [s]\n  c=3\n    d=4\n",
                  K,
                  {"property [a][=][1]", "comment ; c indent 2", "property [b][=][2] indent 2",
                   "section [s] indent 4", "property [c][=][3] in s@4 indent 2",
                   "continuation [c][d=4] in s@4 indent 4"}},
        LinesCase{"IndentedLineAfterAHeaderIsAProperty",
                  "[s]\n  a=1\n",
                  K,
                  {"section [s]", "property [a][=][1] in s@1 indent 2"}},
        LinesCase{"BareNameTakesNoContinuation",
                  "quick\n  more\n  a=1\n",
                  K | B,
                  {"bare [quick]", "bare [more] indent 2", "property [a][=][1] indent 2"}},
        LinesCase{"ContinuationCrLf",
                  "a =\r\n  x\r\n  y",
                  K,
                  {"property [a][ =][] crlf", "continuation [a][x] indent 2 crlf",
                   "continuation [a][y] indent 2 none"}},
        LinesCase{
            "FormatDocExample",
            "[tox]\nenvlist = py3\ndeps =\n    pytest\n    x = y\n  ; a comment ends it\n"
            "    [testenv]\n    commands = pytest\n",
            K,
            {"section [tox]", "property [envlist][ = ][py3] in tox@1",
             "property [deps][ =][] in tox@1", "continuation [deps][pytest] in tox@1 indent 4",
             "continuation [deps][x = y] in tox@1 indent 4",
             "comment ; a comment ends it in tox@1 indent 2", "section [testenv] indent 4",
             "property [commands][ = ][pytest] in testenv@7 indent 4"}},
        LinesCase{"WithoutTheFlagAnIndentedLineIsAProperty",
                  "a=1\n  b=2\n",
                  0,
                  {"property [a][=][1]", "property [b][=][2] indent 2"}}),
    [](const testing::TestParamInfo<LinesCase> &info) { return std::string(info.param.label); });

// ---- faults ---------------------------------------------------------------

struct FaultCase {
  const char *label;
  // A std::string, not a pointer, because some of these texts hold a NUL. Those are built with an
  // explicit length, which must be kept in step with the literal.
  std::string text;
  int flags;
  int fault;
  // Counted from 1, so the handler is expected to have been called one time fewer than this.
  std::size_t line;
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.label; }

class ScanFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(ScanFaults, AsTheReaderFindsThem) {
  const FaultCase &c = GetParam();
  // Cleared first, so that a value left by an earlier call cannot pass for the one this scan has
  // to set.
  errno = 0;
  const ScanRun run = scanText(c.text, c.flags);
  EXPECT_EQ(run.broken, "");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(run.report.fault, c.fault);
  EXPECT_EQ(run.report.line, c.line);
  EXPECT_EQ(run.report.cutTexts, 0u);
  EXPECT_EQ(run.report.firstCutLine, 0u);
  // The handler saw every line before the one at fault, and not that one.
  EXPECT_EQ(run.lines.size(), c.line - 1);
  if ((c.flags & K) == 0) {
    EXPECT_EQ(storeOf(run, c.flags), parsed(c.text, c.flags));
  }
}

// Longer than the scan's blocks and than the store's text limit, so one string serves for both.
const std::string kLong(3000, 'x');

// Several rows hold two possible readings and fix which one wins. `[x` with a NUL is unclosed as
// well, but the NUL is reported. A deep `[b` below a property is taken as a header before it could
// be a continuation. In "ShallowLineAfterAContinuation" `c` has indent 2, no deeper than `a`, so
// it is a line of its own and lacks its `=`.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanFaults,
    testing::Values(
        FaultCase{"NoEquals", "a=1\njust words\n", 0, INI_FAULT_NO_EQUALS, 2},
        FaultCase{"NoEqualsAfterCutTexts", kLong + "=" + kLong + "\nx\n", 0, INI_FAULT_NO_EQUALS,
                  2},
        FaultCase{"Unclosed", "\n\n[server\n", 0, INI_FAULT_UNCLOSED_SECTION, 3},
        FaultCase{"TextAfterHeader", "[a] b = 1", 0, INI_FAULT_TEXT_AFTER_SECTION, 1},
        FaultCase{"NulInAComment", std::string("a=1\n# x\0y\nb", 11), 0, INI_FAULT_NUL, 2},
        FaultCase{"NulWinsOverOtherFaults", std::string("[x\0", 3), 0, INI_FAULT_NUL, 1},
        FaultCase{"NulInALongLine", "a=" + kLong + std::string(1, '\0') + "\n", 0, INI_FAULT_NUL,
                  1},
        FaultCase{"NulInAContinuation", std::string("a=1\n  b\0\n", 9), K, INI_FAULT_NUL, 2},
        FaultCase{"MarkThenNoEquals", kMark + "x", 0, INI_FAULT_NO_EQUALS, 1},
        FaultCase{"BareNamesLeaveHeadersStrict", "[a\n", B, INI_FAULT_UNCLOSED_SECTION, 1},
        FaultCase{"DeepHeaderStaysAHeader", "a=1\n    [b\n", K, INI_FAULT_UNCLOSED_SECTION, 2},
        FaultCase{"ShallowLineAfterAContinuation", "  a=1\n    b\n  c\n", K, INI_FAULT_NO_EQUALS,
                  3}),
    [](const testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.label); });

// Lines of every length up to past the scan's 128-byte blocks, and some past
// its 256-byte ones, with the `=`, a NUL or the line feed at every place: the
// scan agrees with the reader.
TEST(ScanAgreement, EveryLengthAndPlace) {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 1; length < 150; ++length) {
    lengths.push_back(length);
  }
  for (const std::size_t length : {255, 256, 257, 300, 333, 520, 1025}) {
    lengths.push_back(length);
  }
  for (const std::size_t length : lengths) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const char mark : {'=', '\0', '\n', ']'}) {
        std::string line(length, 'v');
        line[at] = mark;
        // The same bytes are tried as a whole text without a line end, as a value with a line
        // after it, and as a header. The `x=1` shows that the next line starts at the right place.
        // In the header form only `]` can close the name: as the last byte it gives a valid
        // header, anywhere earlier it leaves text after the header.
        for (const std::string &text : {line, "k=" + line + "\nx=1", "[" + line + "\n"}) {
          for (const int flags : {0, B | C}) {
            const ScanRun run = scanText(text, flags);
            // Asserted, not expected, so that the first mismatch ends the test: the loops make
            // 14121 places, and with 4 marks, 3 texts and 2 flag sets that is 338904 scans.
            ASSERT_EQ(run.broken, "") << length << " " << at;
            ASSERT_EQ(storeOf(run, flags), parsed(text, flags)) << length << " " << at;
          }
        }
      }
    }
  }
}

// ---- cut texts --------------------------------------------------------------

TEST(ScanCuts, CountedAsTheStoreCutsThem) {
  // One byte over the limit, so it is cut wherever it stands, while `fits` is exactly at the limit
  // and is cut only when something is added to it.
  const std::string name(INI_TEXT_MAX + 1, 'n');
  const std::string fits(INI_TEXT_MAX, 'v');
  const std::string text = "a=" + fits + "\n# " + fits + "\n[" + name + "] ;" + fits + "\n" + name +
                           "\n" + fits + "  =  " + fits + "   \n";
  for (const int flags : {B, B | C}) {
    const ScanRun run = scanText(text, flags);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.report.cutTexts, flags == B ? 2u : 4u);
    EXPECT_EQ(run.report.firstCutLine, flags == B ? 3u : 2u);
    EXPECT_EQ(storeOf(run, flags), parsed(text, flags));
  }
}

TEST(ScanCuts, AJoinedValueCountsOnceOnItsPropertyLine) {
  const std::string part(400, 'p');
  const std::string text = "a=1\nlong = " + part + "\n  " + part + "\n  " + part + "\n  " + part +
                           "\nb=" + std::string(INI_TEXT_MAX + 1, 'b') + "\n";
  const ScanRun run = scanText(text, K);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.report.cutTexts, 2u);
  EXPECT_EQ(run.report.firstCutLine, 2u);
  // `deps =` with one deeper line: the joined value is LF and that line.
  for (const std::size_t size : {std::size_t{INI_TEXT_MAX} - 1, std::size_t{INI_TEXT_MAX}}) {
    // Only the report may be read from this run, as its lines point into a temporary string that
    // is gone after this statement. The line feed adds one byte: a line of INI_TEXT_MAX - 1 just
    // fits, and one of INI_TEXT_MAX is cut.
    const ScanRun edge = scanText("deps =\n  " + std::string(size, 'd') + "\n", K);
    EXPECT_EQ(edge.report.cutTexts, size == INI_TEXT_MAX ? 1u : 0u) << size;
    EXPECT_EQ(edge.report.firstCutLine, size == INI_TEXT_MAX ? 1u : 0u) << size;
  }
}

// A line of 1 MiB is handed over whole, one part, nothing cut from it.
TEST(ScanLongLine, OneMebibyte) {
  const std::string value(1U << 20, 'v');
  const std::string text = "[s]\nbig = " + value + "\r\nafter=1\n";
  const ScanRun run = scanText(text, 0);
  // These two are asserted because the checks below index the second line.
  ASSERT_EQ(run.result, 1);
  ASSERT_EQ(run.lines.size(), 3u);
  EXPECT_EQ(run.lines[1].valueLength, value.size());
  // The value is a pointer into the caller's text, not a copy: 4 bytes of `[s]` and its line feed,
  // then 6 of `big = `, put it at offset 10.
  EXPECT_EQ(run.lines[1].value, text.data() + 10);
  EXPECT_EQ(run.lines[1].endLength, 2u);
  // The scan hands over the full value and still counts it, because the report tells what the
  // store would cut.
  EXPECT_EQ(run.report.cutTexts, 1u);
  EXPECT_EQ(run.report.firstCutLine, 2u);
  EXPECT_EQ(storeOf(run, 0), parsed(text, 0));
}

// ---- the handler's stop and the arguments ----------------------------------

TEST(ScanStop, HandlerReturningZeroEndsTheScanThere) {
  const std::string cut(INI_TEXT_MAX + 1, 'c');
  const std::string text = "a=1\nb=" + cut + "\nc=" + cut + "\nbroken\n";
  for (std::size_t stop = 1; stop <= 3; ++stop) {
    errno = 0;
    const ScanRun run = scanText(text, 0, stop);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(run.lines.size(), stop);
    EXPECT_EQ(run.report.fault, INI_FAULT_NONE);
    EXPECT_EQ(run.report.line, stop);
    EXPECT_EQ(run.report.cutTexts, stop - 1);
    EXPECT_EQ(run.report.firstCutLine, stop > 1 ? 2u : 0u);
  }
}

TEST(ScanArguments, RefusedBeforeAnyLineAndNullAccepted) {
  int calls = 0;
  // It captures nothing, so it converts to the plain function pointer that the scan takes. The
  // counter travels through the context argument instead.
  const auto count = [](const iniLine *, void *context) {
    ++*static_cast<int *>(context);
    return 1;
  };
  // Each value has a bit that is not a flag of the scan. K | 16 shows that a known flag beside it
  // does not help.
  for (const int flags : {8, -1, K | 16}) {
    iniReadReport report{9, 9, 9, 9};
    errno = 0;
    EXPECT_EQ(iniTextScan("a=1", 3, flags, count, &calls, &report), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(report.fault, INI_FAULT_INVALID);
    EXPECT_EQ(report.line, 0u);
  }
  errno = 0;
  // A null text is refused only together with a length. With length 0, further down, it is an
  // empty text and succeeds without a call of the handler. The null report is accepted in both
  // outcomes.
  EXPECT_EQ(iniTextScan(nullptr, 1, 0, count, &calls, nullptr), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(calls, 0);
  iniReadReport report{9, 9, 9, 9};
  EXPECT_EQ(iniTextScan(nullptr, 0, 0, count, &calls, &report), 1);
  EXPECT_EQ(report.fault, INI_FAULT_NONE);
  EXPECT_EQ(calls, 0);
  // Without a handler the scan checks the text.
  EXPECT_EQ(iniTextScan("a=1\nb", 5, 0, nullptr, nullptr, &report), 0);
  EXPECT_EQ(report.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(report.line, 2u);
  // The same text passes with B, as its last line is then a bare name.
  EXPECT_EQ(iniTextScan("a=1\nb", 5, B, nullptr, nullptr, nullptr), 1);
}

// ---- bare names in the store ------------------------------------------------

TEST(BareNames, StoredWithAnEmptyValueAndFormattedWithEquals) {
  const std::string text = "quick\n[mysqld]\nskip-name-resolve \nport = 3306\n";
  // The fields are the fault, its line, the number of cut texts and the first line with one, then
  // the sections. A property before any header lies in a section with an empty name.
  const Outcome expected{
      INI_FAULT_NONE,
      0,
      0,
      0,
      {{"", {{"quick", ""}}}, {"mysqld", {{"skip-name-resolve", ""}, {"port", "3306"}}}}};
  EXPECT_EQ(parsed(text, B), expected);
  EXPECT_EQ(parsed(text, 0), (Outcome{INI_FAULT_NO_EQUALS, 1, 0, 0, {}}));
  iniFile *ini = iniFileParse(text.data(), text.size(), B, nullptr);
  ASSERT_NE(ini, nullptr);
  char *formatted = iniFileFormat(ini, nullptr);
  ASSERT_NE(formatted, nullptr);
  // The section with the empty name is written without a header. As each bare name gets its `=`,
  // the result can be read again without B.
  EXPECT_STREQ(formatted, "quick=\n\n[mysqld]\nskip-name-resolve=\nport=3306\n");
  // The formatted text belongs to the caller and is released with free().
  std::free(formatted);
  iniFileRelease(ini);
}

// The reader fed one byte at a time carries every line over pieces: a bare
// name, a long one among them, ends at its line end there too.
TEST(BareNames, CarriedOverPiecesAndReadFromAFile) {
  const std::string text = "a\n  " + std::string(INI_TEXT_MAX + 5, 'n') + "  \n[s]\nb";
  const Outcome whole = parsed(text, B);
  // These two checks make sure that the yardstick is a successful read. Two refusals alike would
  // also compare equal below.
  EXPECT_EQ(whole.cutTexts, 1u);
  ASSERT_EQ(whole.sections.size(), 2u);
  std::vector<std::size_t> everyByte;
  // The cuts lie strictly inside the text, from 1 to size - 1, so each piece holds one byte.
  for (std::size_t i = 1; i < text.size(); ++i) {
    everyByte.push_back(i);
  }
  EXPECT_EQ(readInPieces(text, B, everyByte), whole);
  iniReadReport report;

  // A writable array and not a pointer to a literal, because mkstemp() puts the name it chose into
  // these bytes. The reads and the unlink() below use that name.
  char path[] = "/tmp/inistore-bare-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(descriptor);
  iniFile *ini = iniFileRead(path, B, &report);
  EXPECT_EQ(observe(ini, report), whole);
  iniFileRelease(ini);
  // The same file without B is refused at its first line, so the result above is owed to the flag.
  ini = iniFileRead(path, 0, &report);
  EXPECT_EQ(ini, nullptr);
  EXPECT_EQ(report.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(report.line, 1u);
  unlink(path);
}

}  // namespace
