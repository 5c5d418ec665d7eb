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
