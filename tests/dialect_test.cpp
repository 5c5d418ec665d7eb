// The dialect profiles: what each profile's lines decode to, as the owner
// reads them (the scan with iniLineDecode(), and the store's reader), and
// what the text edits write under each, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "inistore.h"

namespace {

// Every value of NAME in SECTION, decoded from the scan's lines.
struct Collect {
  int flags;
  std::vector<std::string> values;
};

int collectLine(const iniLine *line, void *context) {
  auto *collect = static_cast<Collect *>(context);
  if (line->kind != INI_LINE_CONTINUATION) {
    collect->values.emplace_back();
  }
  const std::size_t length = iniLineDecode(line, collect->flags, nullptr, 0);
  std::string part(length, '\0');
  EXPECT_EQ(iniLineDecode(line, collect->flags, part.data(), part.size()), length);
  collect->values.back() += part;
  return 1;
}

std::vector<std::string> decodedValues(int flags, const std::string &text, const char *section,
                                       const char *name) {
  Collect collect{flags, {}};
  iniTextLookup(text.data(), text.size(), flags | INI_LOOKUP_EVERY, section, name, collectLine,
                &collect, nullptr);
  return collect.values;
}

// A line to end a text with, so that the line before it is not its last.
const std::string kFill = "[z]\nfill = 0123456789abcdef\n";

struct DecodeCase {
  const char *label;
  const char *profile;
  std::string text;
  const char *section;
  const char *name;
  std::vector<std::string> values;  // every occurrence, decoded; the last is what readers take
  // iniFileLookup() matches names ASCII case-insensitively under any profile
  // (the store keeps no profile): cases of case-sensitive names leave it out.
  bool store = true;
};

// Parameters print as their label: their padding bytes are no part of them.
void PrintTo(const DecodeCase &c, std::ostream *out) { *out << c.label; }

class DialectDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DialectDecode, ScanAndStoreGiveTheOwnersValue) {
  const DecodeCase &c = GetParam();
  const int bits = iniDialectFind(c.profile);
  ASSERT_GE(bits, 0);
  EXPECT_EQ(decodedValues(bits, c.text, c.section, c.name), c.values);
  // The store's reader stores the last value, decoded, then trimmed.
  iniReadReport report{};
  iniFile *ini = iniFileParse(c.text.data(), c.text.size(), bits, &report);
  ASSERT_NE(ini, nullptr) << iniFaultText(report.fault) << " on line " << report.line;
  const iniProperty *found = iniFileLookup(ini, c.section, c.name);
  if (!c.store) {
    // nothing to compare
  } else if (c.values.empty()) {
    EXPECT_EQ(found, nullptr);
  } else {
    ASSERT_NE(found, nullptr);
    std::string trimmed = c.values.back();
    trimmed.erase(0, trimmed.find_first_not_of(" \t\n\v\f\r"));
    trimmed.erase(trimmed.find_last_not_of(" \t\n\v\f\r") + 1);
    EXPECT_EQ(found->value, trimmed);
  }
  iniFileRelease(ini);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, DialectDecode,
    ::testing::Values(
        // git (git-config(1))
        DecodeCase{"GitInlineComment",
                   "git",
                   "[core]\n\thooksPath = /srv/hooks # shared\n",
                   "core",
                   "hookspath",
                   {"/srv/hooks"}},
        DecodeCase{"GitSemicolonComment", "git", "[a]\nk = v;c\n", "a", "k", {"v"}},
        // A byte that means something far into a long line: in its third 16
        // bytes, past its first 128, and across a vector's edge; a line
        // follows, as the lexer looks at whole vectors while the text has them.
        DecodeCase{"GitCommentFarIntoTheLine",
                   "git",
                   "[a]\nk = " + std::string(40, 'x') + " # c\n" + kFill,
                   "a",
                   "k",
                   {std::string(40, 'x')}},
        DecodeCase{"GitCommentPastALongStretch",
                   "git",
                   "[a]\nk = " + std::string(150, 'y') + " ; c\n" + kFill,
                   "a",
                   "k",
                   {std::string(150, 'y')}},
        DecodeCase{"GitQuoteAcrossAVectorsEdge",
                   "git",
                   "[a]\nk = " + std::string(27, 'z') + "\"q # r\"\n" + kFill,
                   "a",
                   "k",
                   {std::string(27, 'z') + "q # r"}},
        DecodeCase{"GitQuotesKeepCommentBytes",
                   "git",
                   "[user]\nname = \"A = B; C\" # who\n",
                   "user",
                   "name",
                   {"A = B; C"}},
        DecodeCase{
            "GitEscapes", "git", "[a]\nk = a\\tb\\nc\\\\d\\\"e\n", "a", "k", {"a\tb\nc\\d\"e"}},
        DecodeCase{"GitQuotedSpaceAtTheEnds", "git", "[a]\nk = \" x \"\n", "a", "k", {" x "}},
        DecodeCase{"GitUnquotedTabsReadAsSpaces",
                   "git",
                   "[a]\nk = one\t\ttwo  \n",
                   "a",
                   "k",
                   {"one  two"}},
        DecodeCase{
            "GitBackslashRunsOn", "git", "[a]\nk = one \\\n  two\n", "a", "k", {"one   two"}},
        DecodeCase{"GitBackslashInsideQuotes",
                   "git",
                   "[a]\nk = \"one \\\n  two\" x\n",
                   "a",
                   "k",
                   {"one   two x"}},
        DecodeCase{"GitEmptyBeforeBackslash", "git", "[a]\nk = \\\n  two\n", "a", "k", {"two"}},
        DecodeCase{"GitSubsectionKeepsItsCase",
                   "git",
                   "[remote \"Origin\"]\nurl = A\n[remote \"origin\"]\nurl = b\n",
                   "REMOTE \"Origin\"",
                   "URL",
                   {"A"},
                   false},
        DecodeCase{
            "GitRepeatedNameLastWins", "git", "[a]\nk = 1\n[A]\nK = 2\n", "a", "k", {"1", "2"}},
        // git's legacy [section.sub] is section "sub" lowercased, and SECTION
        // is read as a header is: both forms, and the spacing before a quote,
        // name one section; a subsection's escapes read as git reads them.
        DecodeCase{"GitLegacySubsectionIsLowercased",
                   "git",
                   "[Remote.Origin]\nurl = a\n[remote \"Origin\"]\nurl = B\n",
                   "remote \"origin\"",
                   "url",
                   {"a"},
                   false},
        DecodeCase{"GitLegacyFormAsksForTheQuotedOne",
                   "git",
                   "[remote \"origin\"]\nurl = a\n[remote \"Origin\"]\nurl = "
                   "B\n[remote.ORIGIN]\nurl = c\n",
                   "Remote.Origin",
                   "url",
                   {"a", "c"},
                   false},
        DecodeCase{"GitSpacingBeforeTheQuote",
                   "git",
                   "[branch \t \"x\"]\nm = 1\n[branch \"y\"]\nm = 2\n",
                   "branch \"x\"",
                   "m",
                   {"1"},
                   false},
        DecodeCase{"GitSubsectionEscapes",
                   "git",
                   "[s \"a\\\"b\\\\c\\d\"]\nk = 1\n[s \"a]b\"] # note\nk = 2\n",
                   "s \"a\\\"b\\\\cd\"",
                   "k",
                   {"1"},
                   false},
        DecodeCase{"GitQuoteMayHoldTheClose",
                   "git",
                   "[s \"a]b\"] # note\nk = 2\n",
                   "s \"a]b\"",
                   "k",
                   {"2"},
                   false},
        DecodeCase{
            "GitByteOrderMarkSkipped", "git", "\xEF\xBB\xBF[core]\nk = v\n", "core", "k", {"v"}},
        DecodeCase{"GitBareNameIsEmpty", "git", "[a]\nk\n", "a", "k", {""}},
        // python (configparser, interpolation=None, strict=False)
        DecodeCase{"PythonColonSeparates", "python", "[a]\nk : v = w\n", "a", "k", {"v = w"}},
        DecodeCase{
            "PythonNoInlineComments", "python", "[a]\nk = 1 ; x # y\n", "a", "k", {"1 ; x # y"}},
        DecodeCase{"PythonContinuationThroughCommentAndBlank",
                   "python",
                   "[a]\nk = 1\n  # c\n\n  2\nj = 3\n",
                   "a",
                   "k",
                   {"1\n\n2"}},
        DecodeCase{"PythonCommentAtDepthZeroInside",
                   "python",
                   "[a]\nk = 1\n# c\n  2\n",
                   "a",
                   "k",
                   {"1\n2"}},
        DecodeCase{
            "PythonDeeperHeaderIsAPart", "python", "[a]\nk = 1\n    [x]\n", "a", "k", {"1\n[x]"}},
        DecodeCase{"PythonEmptyFirstPart", "python", "[a]\nk =\n  p\n\n\nj=1\n", "a", "k", {"\np"}},
        // configparser's header runs to the line's last `]`, keeps its white
        // space and passes over what follows.
        DecodeCase{"PythonHeaderKeepsItsWhiteSpace",
                   "python",
                   "[ s ]\nk=1\n[s]\nk=2\n",
                   " s ",
                   "k",
                   {"1"},
                   false},
        DecodeCase{
            "PythonTrimmedSectionIsAnother", "python", "[ s ]\nk=1\n[s]\nk=2\n", "s", "k", {"2"}},
        DecodeCase{
            "PythonHeaderToTheLastClose", "python", "[a]b] passed over\nk=1\n", "a]b", "k", {"1"}},
        DecodeCase{"PythonSectionsKeepTheirCase",
                   "python",
                   "[A]\nK=1\n[a]\nk=2\n",
                   "A",
                   "k",
                   {"1"},
                   false},
        // systemd (systemd.syntax(7); each value as systemd --test shows it)
        DecodeCase{"SystemdBackslashJoinsWithASpace",
                   "systemd",
                   "[Service]\nExecStart=/bin/echo one \\\n  --two\n",
                   "Service",
                   "ExecStart",
                   {"/bin/echo one    --two"}},
        DecodeCase{"SystemdCommentInsideIsSkipped",
                   "systemd",
                   "[Service]\nExecStart=a \\\n# note\n  b\n",
                   "Service",
                   "ExecStart",
                   {"a    b"}},
        DecodeCase{"SystemdEvenBackslashesEndTheValue",
                   "systemd",
                   "[Unit]\nDescription=a\\\\\n  b\n",
                   "Unit",
                   "Description",
                   {"a\\\\"}},
        DecodeCase{"SystemdOddBackslashesContinue",
                   "systemd",
                   "[Unit]\nDescription=a\\\\\\\n  b\n",
                   "Unit",
                   "Description",
                   {"a\\\\   b"}},
        DecodeCase{"SystemdSpaceAfterTheBackslashEndsTheValue",
                   "systemd",
                   "[Unit]\nDescription=a \\ \nDocumentation=b\n",
                   "Unit",
                   "Description",
                   {"a \\"}},
        DecodeCase{"SystemdBlankLineEndsTheContinuation",
                   "systemd",
                   "[Unit]\nDescription=a \\\n\nDocumentation=man:x(1)\n",
                   "Unit",
                   "Documentation",
                   {"man:x(1)"}},
        DecodeCase{"SystemdEmptyValueTakesNoIndentation",
                   "systemd",
                   "[Unit]\nDescription=\\\n\t  b\n",
                   "Unit",
                   "Description",
                   {"b"}},
        DecodeCase{"SystemdLineWithoutEqualsIsPassedOver",
                   "systemd",
                   "[Unit]\nno equals here\nDescription=x\n",
                   "Unit",
                   "Description",
                   {"x"}},
        DecodeCase{"SystemdNoInlineCommentNoQuotes",
                   "systemd",
                   "[Unit]\nDescription=\"x\" # y \\\\z\n",
                   "Unit",
                   "Description",
                   {"\"x\" # y \\\\z"}},
        DecodeCase{"SystemdHeaderKeepsItsWhiteSpace",
                   "systemd",
                   "[ Unit ]\nA=1\n[Unit]]\nA=2\n[Unit]\nA=3\n",
                   "Unit",
                   "A",
                   {"3"},
                   false},
        DecodeCase{"SystemdByteOrderMarkSkipped",
                   "systemd",
                   "\xEF\xBB\xBF[Unit]\nA=1\n",
                   "Unit",
                   "A",
                   {"1"}},
        DecodeCase{"SystemdNamesKeepTheirCase",
                   "systemd",
                   "[Unit]\ndescription=a\n",
                   "Unit",
                   "Description",
                   {},
                   false},
        // php and samba: a section given again starts anew for the names its
        // owner forgets there, so every occurrence is one of the last part;
        // the store keeps the parts as sections of their own.
        DecodeCase{"PhpEveryOccurrenceAfterTheLastRestart",
                   "php",
                   "[s]\na = 1\n[t]\na = 0\n[s]\na = 2\na = 3\n",
                   "s",
                   "a",
                   {"2", "3"},
                   false},
        DecodeCase{"PhpRestartLeavesNothing", "php", "[s]\na = 1\n[s]\n", "s", "a", {}, false},
        DecodeCase{"SambaEveryOptionAfterTheLastRestart",
                   "samba",
                   "[d]\nx:a = 1\n[D]\nx:a = 2\n[d]\nx:A = 3\n",
                   "d",
                   "x:a",
                   {"3"},
                   false},
        DecodeCase{"SambaEveryParameterOfEveryPart",
                   "samba",
                   "[d]\npath = /a\n[d]\ncomment = c\n",
                   "d",
                   "path",
                   {"/a"},
                   false},
        DecodeCase{"SambaGlobalKeepsEveryOption",
                   "samba",
                   "[global]\nx:a = 1\n[d]\n[Global]\nx:a = 2\n",
                   "global",
                   "x:a",
                   {"1", "2"},
                   false},
        DecodeCase{
            "SambaBackslashBeforeTheTextsEnd", "samba", "[d]\nx:a = one \\\n", "d", "x:a", {"one"}},
        DecodeCase{"PhpValueUpToTheFirstCommentAfterTheLastQuote",
                   "php",
                   "[s]\nk = \"a ; b\"c ; d\"e ; f\n",
                   "s",
                   "k",
                   {"\"a ; b\"c ; d\"e"}},
        // openssl (config(5)): variables as each line saw the values above it
        DecodeCase{"OpensslEachOccurrenceExpandsAsOfItsLine",
                   "openssl",
                   "[s]\na=1\nb=$a\na=2\nb=$a-$s::a\n",
                   "s",
                   "b",
                   {"1", "2-2"}},
        DecodeCase{"OpensslFirstVariableOnAContinuationLine",
                   "openssl",
                   "[s]\na=1\nc=x\\\n$a\\\n $a\n",
                   "s",
                   "c",
                   {"x1 1"}},
        DecodeCase{"OpensslVariableReadsTheValueBeforeItsOwnLine",
                   "openssl",
                   "[s]\na=1\na=$a\\\n$a\n",
                   "s",
                   "a",
                   {"1", "11"}},
        DecodeCase{"OpensslVariablesAfterAByteOrderMark",
                   "openssl",
                   "\xEF\xBB\xBF"
                   "a=1\n[s]\nb=$a/$default::a\n",
                   "s",
                   "b",
                   {"1/1"}},
        DecodeCase{"OpensslLongestExpansion",
                   "openssl",
                   "[s]\na=" + std::string(65530, 'x') + "\nb=pqrst$a\n",
                   "s",
                   "b",
                   {"pqrst" + std::string(65530, 'x')},
                   false},
        DecodeCase{"PlainUnchanged", "plain", "[a]\nk = \"v\" # c\n", "a", "k", {"\"v\" # c"}}),
    [](const ::testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.label); });

TEST(DialectFaults, GitRefusesAnUnknownEscapeAndAnOpenQuote) {
  const int git = iniDialectFind("git");
  iniReadReport report{};
  const std::string escape = "[a]\nk = x\\q\n";
  EXPECT_EQ(iniTextScan(escape.data(), escape.size(), git, nullptr, nullptr, &report), 0);
  EXPECT_EQ(report.fault, INI_FAULT_BAD_ESCAPE);
  EXPECT_EQ(report.line, 2u);
  const std::string quote = "[a]\nk = \"x\n";
  EXPECT_EQ(iniTextScan(quote.data(), quote.size(), git, nullptr, nullptr, &report), 0);
  EXPECT_EQ(report.fault, INI_FAULT_OPEN_QUOTE);
  // Plain reads both as they stand.
  EXPECT_EQ(iniTextScan(escape.data(), escape.size(), 0, nullptr, nullptr, &report), 1);
}

TEST(DialectFaults, SystemdRefusesANameOverTwoLines) {
  // systemd joins `Description \` and `  =x` into Description=x; the profile
  // reads no name over two lines, and says where the second begins. (A name
  // joined so that holds white space is no setting: that line is passed over.)
  const int systemd = iniDialectFind("systemd");
  iniReadReport report{};
  const std::string text = "[Unit]\nDescription \\\n# c\n  =x\n";
  EXPECT_EQ(iniTextScan(text.data(), text.size(), systemd, nullptr, nullptr, &report), 0);
  EXPECT_EQ(report.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(report.line, 4u);
}

TEST(DialectFaults, SystemdRefusesTextAfterAHeader) {
  // systemd: "Invalid section header", and the unit does not load.
  const int systemd = iniDialectFind("systemd");
  iniReadReport report{};
  const std::string text = "[Unit]\nDescription=x\n[Service] # main\nUser=u\n";
  EXPECT_EQ(iniTextScan(text.data(), text.size(), systemd, nullptr, nullptr, &report), 0);
  EXPECT_EQ(report.fault, INI_FAULT_TEXT_AFTER_SECTION);
  EXPECT_EQ(report.line, 3u);
  // Plain takes the note as a comment of the header.
  EXPECT_EQ(iniTextScan(text.data(), text.size(), 0, nullptr, nullptr, &report), 1);
}

// Texts whose owner refuses them: the scan and the store's readers (of a
// text and of a file, which sees the byte order mark in its first read)
// stop with the fault on its line.
struct FaultCase {
  const char *label;
  const char *profile;
  std::string text;
  int fault;
  std::size_t line;
};

void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.label; }

class DialectFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DialectFault, ScanAndReadersStopOnTheLine) {
  const FaultCase &c = GetParam();
  const int bits = iniDialectFind(c.profile);
  ASSERT_GE(bits, 0);
  iniReadReport report{};
  errno = 0;
  EXPECT_EQ(iniTextScan(c.text.data(), c.text.size(), bits, nullptr, nullptr, &report), 0);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.fault, c.fault) << iniFaultText(report.fault);
  EXPECT_EQ(report.line, c.line);
  report = iniReadReport{};
  EXPECT_EQ(iniFileParse(c.text.data(), c.text.size(), bits, &report), nullptr);
  EXPECT_EQ(report.fault, c.fault);
  EXPECT_EQ(report.line, c.line);
  char path[] = "/tmp/inistore-dialect-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(write(descriptor, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
  close(descriptor);
  report = iniReadReport{};
  EXPECT_EQ(iniFileRead(path, bits, &report), nullptr);
  EXPECT_EQ(report.fault, c.fault);
  EXPECT_EQ(report.line, c.line);
  unlink(path);
  // An edit of such a text is refused, and leaves nothing.
  errno = 0;
  EXPECT_EQ(iniTextSet(c.text.data(), c.text.size(), bits, "s", "k", "v", nullptr, nullptr),
            nullptr);
  EXPECT_EQ(errno, EBADMSG);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, DialectFault,
    ::testing::Values(
        // configparser, MySQL and GLib read the mark as part of line 1, which
        // none of them then takes, whatever it holds.
        FaultCase{"PythonByteOrderMarkBeforeAHeader", "python", "\xEF\xBB\xBF[s]\nk = v\n",
                  INI_FAULT_BYTE_ORDER_MARK, 1},
        FaultCase{"PythonByteOrderMarkBeforeABlankLine", "python", "\xEF\xBB\xBF\n[s]\nk = v\n",
                  INI_FAULT_BYTE_ORDER_MARK, 1},
        FaultCase{"MysqlByteOrderMarkBeforeAComment", "mysql", "\xEF\xBB\xBF# c\n[s]\nk=v\n",
                  INI_FAULT_BYTE_ORDER_MARK, 1},
        FaultCase{"DesktopByteOrderMarkAlone", "desktop", "\xEF\xBB\xBF", INI_FAULT_BYTE_ORDER_MARK,
                  1},
        // git reads `[section]`, `[section.sub]` and `[section "sub"]` only.
        FaultCase{"GitSpaceInsideTheBrackets", "git", "[s]\nk=1\n[ core ]\n", INI_FAULT_BAD_SECTION,
                  3},
        FaultCase{"GitSpaceInsideTheSection", "git", "[a b]\n", INI_FAULT_BAD_SECTION, 1},
        FaultCase{"GitSpaceAfterTheQuote", "git", "[a \"x\" ]\n", INI_FAULT_BAD_SECTION, 1},
        FaultCase{"GitUnderscoreInTheSection", "git", "[a_b]\n", INI_FAULT_BAD_SECTION, 1},
        FaultCase{"GitEmptySection", "git", "[]\n", INI_FAULT_BAD_SECTION, 1},
        FaultCase{"GitQuoteNotClosed", "git", "[a \"x]\n", INI_FAULT_BAD_SECTION, 1},
        FaultCase{"GitNoClose", "git", "[a\n", INI_FAULT_UNCLOSED_SECTION, 1},
        FaultCase{"PythonEmptyHeader", "python", "[s]\n[]\n", INI_FAULT_BAD_SECTION, 2},
        // systemd: "Invalid section header".
        FaultCase{"SystemdNoteAfterTheHeader", "systemd", "[Unit] # c\n",
                  INI_FAULT_TEXT_AFTER_SECTION, 1},
        // GLib: "Invalid group name".
        FaultCase{"DesktopEmptyGroup", "desktop", "[]\n", INI_FAULT_BAD_SECTION, 1},
        FaultCase{"DesktopTabInTheGroup", "desktop", "[G]\n[\tG]\n", INI_FAULT_BAD_SECTION, 2}),
    [](const ::testing::TestParamInfo<FaultCase> &info) { return std::string(info.param.label); });

TEST(DialectFaults, ByteOrderMarkIsLineOnesDataUnderSamba) {
  // Samba reads the mark as bytes of line 1: `[s]` behind it is a line
  // without `=`, which it passes over, so `x:a` stands before any share.
  const std::string text = "\xEF\xBB\xBF[s]\nx:a = 1\n[t]\nx:a = 2\n";
  EXPECT_TRUE(decodedValues(INI_DIALECT_SAMBA, text, "s", "x:a").empty());
  EXPECT_EQ(decodedValues(INI_DIALECT_SAMBA, text, "", "x:a"), std::vector<std::string>{"1"});
  // Plain skips it.
  EXPECT_EQ(decodedValues(INI_DIALECT_PLAIN, text, "s", "x:a"), std::vector<std::string>{"1"});
}

int collectSection(const iniLine *line, void *context) {
  static_cast<std::vector<std::string> *>(context)->emplace_back(line->section,
                                                                 line->sectionLength);
  return 1;
}

// git's spellings of one section are one section to every part that keys
// sections: the listing of section names (a table keyed by their hash) and
// the one pass of a list of sets (sorted by them).
TEST(DialectGitSections, SpellingsOfOneSectionAreOne) {
  const std::string text =
      "[Remote.Origin]\n\turl = a\n[remote \"origin\"]\n\tfetch = f\n[remote  \"origin\"]\n"
      "[remote \"Origin\"]\n\turl = B\n[core]\n[REMOTE.origin]\n\turl = c\n";
  std::vector<std::string> sections;
  ASSERT_EQ(iniTextLookup(text.data(), text.size(), INI_DIALECT_GIT, nullptr, nullptr,
                          collectSection, &sections, nullptr),
            1);
  EXPECT_EQ(sections, (std::vector<std::string>{"Remote.Origin", "remote \"Origin\"", "core"}));
  const iniTextChange changes[] = {{INI_CHANGE_SET, "remote \"origin\"", "url", "x"},
                                   {INI_CHANGE_SET, "remote.origin", "fetch", "g"},
                                   {INI_CHANGE_SET, "remote \"Origin\"", "url", "Y"}};
  std::size_t length = 0;
  char *edited =
      iniTextEdit(text.data(), text.size(), INI_DIALECT_GIT, changes, 3, nullptr, &length, nullptr);
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(std::string(edited, length),
            "[Remote.Origin]\n\turl = a\n[remote \"origin\"]\n\tfetch = g\n[remote  \"origin\"]\n"
            "[remote \"Origin\"]\n\turl = Y\n[core]\n[REMOTE.origin]\n\turl = x\n");
  std::free(edited);
}

// PHP's words and refused bytes in names: a fault of their line for the scan,
// the reason of iniTextCheck(), and the same words and bytes are no fault
// where PHP reads them (values, section names, a name indented by spaces).
TEST(DialectFaults, PhpRefusesItsWordsAsNames) {
  const int php = iniDialectFind("php");
  iniReadReport report{};
  for (const std::string word : {"null", "YES", "no", "True", "false", "On", "off", "none"}) {
    const std::string text = "[s]\nk = 1\n" + word + " = 2\n";
    EXPECT_EQ(iniTextScan(text.data(), text.size(), php, nullptr, nullptr, &report), 0) << word;
    EXPECT_EQ(report.fault, INI_FAULT_RESERVED_NAME) << word;
    EXPECT_EQ(report.line, 3u) << word;
    EXPECT_EQ(iniTextCheck(INI_PART_NAME, word.data(), word.size(), php), INI_CHECK_RESERVED_WORD)
        << word;
    EXPECT_EQ(iniTextCheck(INI_PART_NAME, word.data(), word.size(), 0), INI_CHECK_FITS) << word;
    EXPECT_EQ(iniTextCheck(INI_PART_VALUE, word.data(), word.size(), php), INI_CHECK_FITS) << word;
    EXPECT_EQ(iniTextCheck(INI_PART_SECTION, word.data(), word.size(), php), INI_CHECK_FITS)
        << word;
    // Plain has no such words.
    EXPECT_EQ(iniTextScan(text.data(), text.size(), 0, nullptr, nullptr, &report), 1) << word;
  }
  const std::string accepted = "[null]\n  null = yes\nnull x = 1\nnulls = 1\n";
  EXPECT_EQ(iniTextScan(accepted.data(), accepted.size(), php, nullptr, nullptr, &report), 1);
  for (const char c : std::string("{}|&~!()^\"$")) {
    const std::string name = std::string("a") + c + "b";
    EXPECT_EQ(iniTextCheck(INI_PART_NAME, name.data(), name.size(), php), INI_CHECK_RESERVED) << c;
  }
  const std::string question = "a?b";
  EXPECT_EQ(iniTextCheck(INI_PART_NAME, question.data(), question.size(), php), INI_CHECK_FITS);
}

// What OpenSSL refuses, and what the profile refuses where OpenSSL reads a
// variable on into the next line, which the scan has not read.
TEST(DialectFaults, OpensslRefusesVariablesItCannotExpand) {
  const int openssl = iniDialectFind("openssl");
  const struct {
    std::string text;
    int fault;
    std::size_t line;
  } cases[] = {
      {"[s]\na=1\nab=2\nx=$a\\\nb\n", INI_FAULT_OPEN_VARIABLE, 5},
      {"[s]\na=1\nx=${a\\\n}\n", INI_FAULT_OPEN_VARIABLE, 3},
      {"[s]\na=1\nx=y$\\\na\n", INI_FAULT_OPEN_VARIABLE, 3},
      {"[s]\nx=$a\n[t]\na=1\n", INI_FAULT_NO_VARIABLE, 2},
      {"[s]\na=" + std::string(65530, 'x') + "\nb=pqrstu$a\n", INI_FAULT_LONG_VARIABLE, 3},
      {"[s]\na=" + std::string(65530, 'x') + "\nb=$a\"12345\"\n", INI_FAULT_LONG_VARIABLE, 3},
  };
  for (const auto &c : cases) {
    iniReadReport report{};
    EXPECT_EQ(iniTextScan(c.text.data(), c.text.size(), openssl, nullptr, nullptr, &report), 0);
    EXPECT_EQ(report.fault, c.fault) << c.text.substr(0, 40);
    EXPECT_EQ(report.line, c.line) << c.text.substr(0, 40);
  }
  // A variable that ends where the line goes on with white space is whole.
  const std::string spaced = "[s]\na=1\nx=$a\\\n b\n";
  EXPECT_EQ(decodedValues(openssl, spaced, "s", "x"), std::vector<std::string>{"1 b"});
}

// An edit after which OpenSSL would refuse the file, a variable having lost
// the value it reads, is refused; one that leaves every variable a value is
// made, and the variables read the new value.
TEST(DialectFaults, OpensslRefusesAnEditThatLeavesAVariableWithoutItsValue) {
  const int openssl = iniDialectFind("openssl");
  const std::string text = "dir = ./demoCA\n[ca]\ncerts = $dir/certs\n";
  std::size_t length = 0;
  iniReadReport report{};
  errno = 0;
  EXPECT_EQ(iniTextRemove(text.data(), text.size(), openssl, "", "dir", &length, &report), nullptr);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.fault, INI_FAULT_NO_VARIABLE);
  EXPECT_EQ(report.line, 2u);
  EXPECT_EQ(iniTextRename(text.data(), text.size(), openssl, "", "dir", "top", &length, &report),
            nullptr);
  EXPECT_EQ(errno, EBADMSG);
  char *set = iniTextSet(text.data(), text.size(), openssl, "", "dir", "/srv/ca", &length, &report);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(decodedValues(openssl, std::string(set, length), "ca", "certs"),
            std::vector<std::string>{"/srv/ca/certs"});
  std::free(set);
  char *removed = iniTextRemove(text.data(), text.size(), openssl, "ca", "certs", &length, &report);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(std::string(removed, length), "dir = ./demoCA\n[ca]\n");
  std::free(removed);
}

// A file read as a stream keeps every value from its first line, through
// the buffer's growth and moves: the store holds what the text's scan gives.
TEST(DialectStream, OpensslFileReadExpandsAsTheTextScanDoes) {
  const int openssl = iniDialectFind("openssl");
  std::string text = "dir = ./demoCA\n[CA_default]\n";
  for (int i = 0; i < 6000; ++i) {
    text += "n" + std::to_string(i) + " = $dir/" + std::to_string(i) + " # note\n";
  }
  text += "[other]\nlast = ${CA_default::n5999}+$dir\n";
  char path[] = "/tmp/inistore-openssl-XXXXXX";
  const int descriptor = mkstemp(path);
  ASSERT_GE(descriptor, 0);
  ASSERT_EQ(write(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(descriptor);
  iniReadReport report{};
  iniFile *read = iniFileRead(path, openssl, &report);
  unlink(path);
  ASSERT_NE(read, nullptr) << iniFaultText(report.fault) << " on line " << report.line;
  const iniProperty *last = iniFileLookup(read, "other", "last");
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(last->value, "./demoCA/5999+./demoCA");
  EXPECT_EQ(decodedValues(openssl, text, "other", "last"),
            std::vector<std::string>{"./demoCA/5999+./demoCA"});
  iniFileRelease(read);
  // A fault of a stream is on the line the scan names.
  const std::string faulty = text + "bad = $nowhere\n";
  char faultyPath[] = "/tmp/inistore-openssl-XXXXXX";
  const int again = mkstemp(faultyPath);
  ASSERT_GE(again, 0);
  ASSERT_EQ(write(again, faulty.data(), faulty.size()), static_cast<ssize_t>(faulty.size()));
  close(again);
  EXPECT_EQ(iniFileRead(faultyPath, openssl, &report), nullptr);
  unlink(faultyPath);
  EXPECT_EQ(report.fault, INI_FAULT_NO_VARIABLE);
  EXPECT_EQ(report.line, 6005u);
}

TEST(DialectFlags, UnknownProfileBitsAreRefused) {
  const std::string text = "[a]\nk=1\n";
  errno = 0;
  EXPECT_EQ(iniTextScan(text.data(), text.size(), INI_DIALECT_MASK, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(iniFileParse(text.data(), text.size(), INI_DIALECT_MASK, nullptr), nullptr);
  // Under a profile the store's readers join continued values.
  iniFile *ini = iniFileParse(text.data(), text.size(), INI_DIALECT_PYTHON, nullptr);
  EXPECT_NE(ini, nullptr);
  iniFileRelease(ini);
}

TEST(DialectNames, FindNameAndGuess) {
  EXPECT_EQ(iniDialectFind("plain"), INI_DIALECT_PLAIN);
  EXPECT_EQ(iniDialectFind("git"), INI_DIALECT_GIT);
  EXPECT_EQ(iniDialectFind("python"), INI_DIALECT_PYTHON);
  EXPECT_EQ(iniDialectFind("systemd"), INI_DIALECT_SYSTEMD);
  errno = 0;
  EXPECT_EQ(iniDialectFind("Git"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(iniDialectFind(nullptr), -1);
  EXPECT_STREQ(iniDialectName(INI_DIALECT_SYSTEMD | INI_READ_COMMENTS), "systemd");
  EXPECT_EQ(iniDialectName(INI_DIALECT_MASK), nullptr);
  struct Guess {
    const char *path;
    int bits;
  };
  const Guess guesses[] = {
      {"/home/u/.gitconfig", INI_DIALECT_GIT},
      {"repo/.git/config", INI_DIALECT_GIT},
      {"config", INI_DIALECT_PLAIN},
      {"repo/.git/hooks/config", INI_DIALECT_PLAIN},
      {"/etc/gitconfig", INI_DIALECT_GIT},
      {".gitmodules", INI_DIALECT_GIT},
      {"team.gitconfig", INI_DIALECT_GIT},
      {"setup.cfg", INI_DIALECT_PYTHON},
      {"src/tox.ini", INI_DIALECT_PYTHON},
      {".coveragerc", INI_DIALECT_PYTHON},
      {"/lib/systemd/system/ssh.service", INI_DIALECT_SYSTEMD},
      {"x.timer", INI_DIALECT_SYSTEMD},
      {"/etc/systemd/system/a.service.d/override.conf", INI_DIALECT_SYSTEMD},
      {"/etc/ld.so.conf.d/x.conf", INI_DIALECT_PLAIN},
      {"/usr/share/dbus-1/services/org.x.service", INI_DIALECT_DESKTOP},
      {".service", INI_DIALECT_PLAIN},
      {"r.ini", INI_DIALECT_PLAIN},
  };
  for (const Guess &guess : guesses) {
    EXPECT_EQ(iniDialectGuess(guess.path), guess.bits) << guess.path;
  }
  EXPECT_EQ(iniDialectGuess(nullptr), -1);
}

struct EditCase {
  const char *label;
  const char *profile;
  std::string text;
  const char *section;
  const char *name;
  const char *value;  // nullptr: del
  const char *after;  // nullptr: refused with EINVAL
};

void PrintTo(const EditCase &c, std::ostream *out) { *out << c.label; }

class DialectEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(DialectEdit, WritesWhatTheOwnerReadsBack) {
  const EditCase &c = GetParam();
  const int bits = iniDialectFind(c.profile);
  ASSERT_GE(bits, 0);
  std::size_t length = 0;
  errno = 0;
  char *edited = c.value != nullptr ? iniTextSet(c.text.data(), c.text.size(), bits, c.section,
                                                 c.name, c.value, &length, nullptr)
                                    : iniTextRemove(c.text.data(), c.text.size(), bits, c.section,
                                                    c.name, &length, nullptr);
  if (c.after == nullptr) {
    EXPECT_EQ(edited, nullptr);
    EXPECT_EQ(errno, EINVAL);
    std::free(edited);
    return;
  }
  ASSERT_NE(edited, nullptr) << errno;
  EXPECT_EQ(std::string(edited, length), c.after);
  if (c.value != nullptr) {
    // The owner's reading of the new text gives the value asked for.
    const std::vector<std::string> values =
        decodedValues(bits, std::string(edited, length), c.section, c.name);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), c.value);
  }
  std::free(edited);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, DialectEdit,
    ::testing::Values(
        EditCase{"GitSetKeepsTheInlineComment", "git", "[core]\n\thooksPath = /a  # shared\n",
                 "core", "hooksPath", "/srv/hooks", "[core]\n\thooksPath = /srv/hooks  # shared\n"},
        EditCase{"GitQuotesACommentByte", "git", "[core]\n\thooksPath = /a\n", "core", "hooksPath",
                 "/srv/hooks # shared", "[core]\n\thooksPath = \"/srv/hooks # shared\"\n"},
        EditCase{"GitQuotesSpaceAtTheEnds", "git", "[user]\n\tname = x\n", "user", "name",
                 " A = B; C ", "[user]\n\tname = \" A = B; C \"\n"},
        EditCase{"GitEscapesQuoteBackslashLineEnd", "git", "[a]\n\tk = x\n", "a", "k",
                 "say \"hi\"\\\nnow", "[a]\n\tk = say \\\"hi\\\"\\\\\\nnow\n"},
        EditCase{"GitSetDropsTheContinuation", "git", "[a]\n\tk = one \\\n\t  two\n\tj = 1\n", "a",
                 "k", "three", "[a]\n\tk = three\n\tj = 1\n"},
        EditCase{"GitSubsectionCaseIsKept", "git",
                 "[remote \"Origin\"]\n\turl = a\n[remote \"origin\"]\n\turl = b\n",
                 "remote \"Origin\"", "url", "NEW",
                 "[remote \"Origin\"]\n\turl = NEW\n[remote \"origin\"]\n\turl = b\n"},
        EditCase{"GitNewSubsection", "git", "[core]\n\tbare = false\n", "remote \"up\"", "url", "u",
                 "[core]\n\tbare = false\n\n[remote \"up\"]\n\turl = u\n"},
        EditCase{"GitLegacyHeaderIsTheSubsection", "git",
                 "[Remote.Origin]\n\turl = a\n[remote \"Origin\"]\n\turl = b\n",
                 "remote \"origin\"", "url", "NEW",
                 "[Remote.Origin]\n\turl = NEW\n[remote \"Origin\"]\n\turl = b\n"},
        EditCase{"GitLegacySectionSetsTheQuotedOne", "git", "[remote \"origin\"]\n\turl = a\n",
                 "remote.origin", "url", "NEW", "[remote \"origin\"]\n\turl = NEW\n"},
        EditCase{"GitDelTakesBothForms", "git",
                 "[remote \"up\"]\n\turl = a\n[core]\n\tbare = 1\n[remote.UP]\n\turl = b\n",
                 "remote.up", "url", nullptr, "[remote \"up\"]\n[core]\n\tbare = 1\n[remote.UP]\n"},
        EditCase{"GitRefusesASectionGitRefuses", "git", "[a]\n", "a b", "k", "1", nullptr},
        EditCase{"GitRefusesABadName", "git", "[a]\n", "a", "my_name", "1", nullptr},
        EditCase{"GitRefusesAnEmptyName", "git", "[a]\n", "a", "", "1", nullptr},
        EditCase{"GitDelTakesTheContinuation", "git", "[a]\n\tk = one \\\n\t  two\n\tj = 1\n", "a",
                 "k", nullptr, "[a]\n\tj = 1\n"},
        EditCase{"PythonNewLineCopiesAValuedNeighbour", "python",
                 "[options]\nzip_safe = False\nx =\n", "options", "python_requires", ">=3.8",
                 "[options]\nzip_safe = False\nx =\npython_requires = >=3.8\n"},
        EditCase{"PythonLineFeedIsAContinuation", "python", "[flake8]\nexclude = a\n", "flake8",
                 "exclude", "build,\ndist", "[flake8]\nexclude = build,\n    dist\n"},
        EditCase{"PythonLineFeedCopiesTheContinuationIndent", "python",
                 "[flake8]\nexclude =\n  a\n", "flake8", "exclude", "\nb\nc",
                 "[flake8]\nexclude =\n  b\n  c\n"},
        EditCase{"PythonRefusesSpaceAtTheEnds", "python", "[a]\nk = 1\n", "a", "k", " 2", nullptr},
        EditCase{"PythonRefusesACommentLine", "python", "[a]\nk = 1\n", "a", "k", "1\n#2", nullptr},
        EditCase{"PythonDelTakesCommentsAndBlanksInside", "python",
                 "[flake8]\nignore = E501\nexclude =\n  # generated\n  build,\n\n  dist\n",
                 "flake8", "exclude", nullptr, "[flake8]\nignore = E501\n"},
        EditCase{"PythonDelKeepsTheCommentAfter", "python", "[a]\nk = 1\n  2\n# about j\nj = 3\n",
                 "a", "k", nullptr, "[a]\n# about j\nj = 3\n"},
        // A deeper header after a value's line is a part of that value, and
        // goes with it; one after a line as deep, or after a header, is a
        // header, and stays one when the section above it goes.
        EditCase{"PythonDelTakesADeeperHeaderWithTheValue", "python",
                 "[s]\na = 1\nb = 2\n  [u]\nc = 3\n", "s", "b", nullptr, "[s]\na = 1\nc = 3\n"},
        EditCase{"PythonDelOfASectionBeforeAHeaderAsDeep", "python",
                 "[s]\n  a = 1\n[t]\n  b = 2\n  [u]\nc = 3\n", "t", nullptr, nullptr,
                 "[s]\n  a = 1\n  [u]\nc = 3\n"},
        EditCase{"PythonDelOfASectionAfterAHeaderBeforeADeeperOne", "python",
                 "[s]\n[t]\n  b = 2\n  [u]\nc = 3\n", "t", nullptr, nullptr, "[s]\n  [u]\nc = 3\n"},
        EditCase{"OpensslDelOfDefaultTakesTheLinesBeforeTheFirstHeader", "openssl",
                 "# top\na = 1\n[default]\nb = 2\n[s]\nx = 2\n", "default", nullptr, nullptr,
                 "# top\n[s]\nx = 2\n"},
        EditCase{"PythonNewLineBeforeADeeperHeaderContinuesDeeperStill", "python",
                 "[s]\n    [t]\nj = 1\n", "s", "k", "a\nb",
                 "[s]\n    k=a\n        b\n    [t]\nj = 1\n"},
        EditCase{"PythonNewSectionKeepsItsWhiteSpace", "python", "[s]\nk = 1\n", " s ", "k", "2",
                 "[s]\nk = 1\n\n[ s ]\nk = 2\n"},
        EditCase{"PythonSetInAHeaderWithWhiteSpace", "python", "[ s ]\nk = 1\n[s]\nk = 2\n", " s ",
                 "k", "3", "[ s ]\nk = 3\n[s]\nk = 2\n"},
        EditCase{"PythonSetKeepsTheColon", "python", "[a]\nk: 1\n", "a", "k", "2", "[a]\nk: 2\n"},
        EditCase{"SystemdSetDropsTheContinuation", "systemd",
                 "[Service]\nExecStart=/bin/echo one \\\n  --two\nUser=x\n", "Service", "ExecStart",
                 "/bin/true", "[Service]\nExecStart=/bin/true\nUser=x\n"},
        EditCase{"SystemdSetKeepsTheLineAfterASpacedBackslash", "systemd",
                 "[Unit]\nDescription=a \\ \nDocumentation=b\n", "Unit", "Description", "x",
                 "[Unit]\nDescription=x \nDocumentation=b\n"},
        EditCase{"SystemdDelTakesTheCommentInside", "systemd",
                 "[Service]\nExecStart=a \\\n# note\n  b\nUser=x\n", "Service", "ExecStart",
                 nullptr, "[Service]\nUser=x\n"},
        EditCase{"SystemdRefusesATrailingBackslash", "systemd", "[Unit]\n", "Unit", "Description",
                 "a \\", nullptr},
        EditCase{"SystemdRefusesALineFeed", "systemd", "[Unit]\n", "Unit", "Description", "a\nb",
                 nullptr},
        EditCase{"SambaNoMarkBeforeALineBroughtFirst", "samba", "x:a = 1\n\xEF\xBB\xBFx:k = v\n",
                 "", "x:a", nullptr, "\xEF\xBB\xBFx:k = v\n"},
        EditCase{"PlainMarkBeforeALineBroughtFirst", "plain", "x:a = 1\n\xEF\xBB\xBFx:k = v\n", "",
                 "x:a", nullptr, "\xEF\xBB\xBF\xEF\xBB\xBFx:k = v\n"},
        EditCase{"SystemdNameCaseMatters", "systemd", "[Unit]\nDescription=a\n", "Unit",
                 "description", "b", "[Unit]\nDescription=a\ndescription=b\n"}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.label); });

}  // namespace

namespace {

// Texts made of the bytes every profile gives a meaning, and values likewise:
// under each profile, a set that is accepted gives a text that reads without
// a fault and gives the value back, and every other value as before; a
// removal leaves no occurrence; nothing is read out of bounds (the
// sanitizers' builds).
TEST(DialectRandom, AcceptedSetsReadBackAndRemovalsLeaveNothing) {
  const char alphabet[] = "ab =:#;\"\\\t\n[]  ";
  const char *sections[] = {"a", "b", "a \"S\""};
  const char *names[] = {"k", "K", "j"};
  std::uint32_t state = 12345;
  auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245U + 12345U;
    return (state >> 8) % bound;
  };
  for (const char *profile : {"plain", "git", "python", "systemd"}) {
    const int bits = iniDialectFind(profile);
    int accepted = 0;
    for (int round = 0; round < 5000; ++round) {
      std::string text = "[a]\n";
      for (std::uint32_t i = next(40); i > 0; --i) {
        text += alphabet[next(sizeof alphabet - 1)];
      }
      if (iniTextScan(text.data(), text.size(), bits, nullptr, nullptr, nullptr) == 0) {
        continue;
      }
      std::string value;
      for (std::uint32_t i = next(6); i > 0; --i) {
        value += alphabet[next(sizeof alphabet - 1)];
      }
      const char *section = sections[next(3)];
      const char *name = names[next(3)];
      const char *other = names[2];
      const std::vector<std::string> otherBefore = std::strcmp(name, other) == 0
                                                       ? std::vector<std::string>{}
                                                       : decodedValues(bits, text, "b", other);
      std::size_t length = 0;
      char *edited = iniTextSet(text.data(), text.size(), bits, section, name, value.c_str(),
                                &length, nullptr);
      if (edited != nullptr) {
        ++accepted;
        const std::string after(edited, length);
        std::free(edited);
        ASSERT_EQ(iniTextScan(after.data(), after.size(), bits, nullptr, nullptr, nullptr), 1)
            << profile << "\n"
            << text << "\n---\n"
            << after;
        const std::vector<std::string> values = decodedValues(bits, after, section, name);
        ASSERT_FALSE(values.empty()) << profile << "\n" << after;
        if (bits != INI_DIALECT_PLAIN) {
          EXPECT_EQ(values.back(), value) << profile << "\n" << text << "\n---\n" << after;
        }
        if (std::strcmp(name, other) != 0) {
          EXPECT_EQ(decodedValues(bits, after, "b", other), otherBefore) << profile << "\n"
                                                                         << after;
        }
      }
      edited = iniTextRemove(text.data(), text.size(), bits, section, name, &length, nullptr);
      if (edited != nullptr) {
        const std::string after(edited, length);
        std::free(edited);
        EXPECT_TRUE(decodedValues(bits, after, section, name).empty()) << profile << "\n"
                                                                       << text << "\n---\n"
                                                                       << after;
      }
      iniFile *ini = iniFileParse(text.data(), text.size(), bits | INI_READ_COMMENTS, nullptr);
      iniFileRelease(ini);
    }
    EXPECT_GT(accepted, 100) << profile;
  }
}

}  // namespace
