// The dialect profiles: what each profile's lines decode to, as the owner
// reads them (the scan with iniLineDecode(), and the store's reader), and
// what the text edits write under each, byte for byte.
#include <gtest/gtest.h>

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
        DecodeCase{"PythonSectionsKeepTheirCase",
                   "python",
                   "[A]\nK=1\n[a]\nk=2\n",
                   "A",
                   "k",
                   {"1"},
                   false},
        // systemd (systemd.syntax(7))
        DecodeCase{"SystemdBackslashJoinsWithASpace",
                   "systemd",
                   "[Service]\nExecStart=/bin/echo one \\\n  --two\n",
                   "Service",
                   "ExecStart",
                   {"/bin/echo one  --two"}},
        DecodeCase{"SystemdCommentInsideIsSkipped",
                   "systemd",
                   "[Service]\nExecStart=a \\\n# note\n  b\n",
                   "Service",
                   "ExecStart",
                   {"a  b"}},
        DecodeCase{"SystemdNoInlineCommentNoQuotes",
                   "systemd",
                   "[Unit]\nDescription=\"x\" # y \\\\z\n",
                   "Unit",
                   "Description",
                   {"\"x\" # y \\\\z"}},
        DecodeCase{"SystemdNamesKeepTheirCase",
                   "systemd",
                   "[Unit]\ndescription=a\n",
                   "Unit",
                   "Description",
                   {},
                   false},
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
        EditCase{"PythonSetKeepsTheColon", "python", "[a]\nk: 1\n", "a", "k", "2", "[a]\nk: 2\n"},
        EditCase{"SystemdSetDropsTheContinuation", "systemd",
                 "[Service]\nExecStart=/bin/echo one \\\n  --two\nUser=x\n", "Service", "ExecStart",
                 "/bin/true", "[Service]\nExecStart=/bin/true\nUser=x\n"},
        EditCase{"SystemdDelTakesTheCommentInside", "systemd",
                 "[Service]\nExecStart=a \\\n# note\n  b\nUser=x\n", "Service", "ExecStart",
                 nullptr, "[Service]\nUser=x\n"},
        EditCase{"SystemdRefusesATrailingBackslash", "systemd", "[Unit]\n", "Unit", "Description",
                 "a \\", nullptr},
        EditCase{"SystemdRefusesALineFeed", "systemd", "[Unit]\n", "Unit", "Description", "a\nb",
                 nullptr},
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
