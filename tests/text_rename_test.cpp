// iniTextRename, iniTextBareSet and iniTextSectionSet: the bytes they give,
// plain and under profiles, their refusals, and that a refusal leaves
// nothing allocated.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "alloc_hook.h"
#include "inistore.h"

namespace {

// The set a row runs with unless it names flags of its own. A row's flags replace this set whole,
// so the profile rows name INI_READ_COMMENTS again, and BareWithoutTheFlag drops the bare names by
// giving INI_READ_COMMENTS alone.
constexpr int kAll = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

enum class Routine { rename, bare, section };

// One row of the table, filled by position, so the order of the fields matters. The last two have
// defaults, but a row that gives flags must also give error: that is why accepted profile rows
// carry an explicit 0.
struct Edit {
  const char *label;
  Routine routine;
  std::string text;
  const char *section;
  const char *name;
  const char *newName;   // rename only
  const char *expected;  // nullptr: refused with error
  // Compared only when expected is nullptr; an accepted row's value is not read.
  int error = 0;
  int flags = kAll;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Edit.
// A failing row is then shown by its label.
void PrintTo(const Edit &edit, std::ostream *out) { *out << edit.label; }

// Sends a row to the routine it names and hands back that routine's result, length and report
// unchanged. Fields that a routine does not take are not passed on: newName reaches only the
// rename, and name does not reach the section routine, so the nullptr in those columns just fills
// the place.
char *edit(const Edit &e, std::size_t *length, iniReadReport *report) {
  switch (e.routine) {
    case Routine::rename:
      return iniTextRename(e.text.data(), e.text.size(), e.flags, e.section, e.name, e.newName,
                           length, report);
    case Routine::bare:
      return iniTextBareSet(e.text.data(), e.text.size(), e.flags, e.section, e.name, length,
                            report);
    // Takes Routine::section, and would take any value added to the enum without a case of its
    // own.
    default:
      return iniTextSectionSet(e.text.data(), e.text.size(), e.flags, e.section, length, report);
  }
}

class TextNewEdit : public ::testing::TestWithParam<Edit> {};

TEST_P(TextNewEdit, GivesTheBytesOrRefuses) {
  const Edit &e = GetParam();
  // A marker that a refusal must leave in place; on success the routine has to replace it with the
  // length of its result.
  std::size_t length = 12345;
  // Filled with 99 so that the later check for INI_FAULT_NONE passes only if the routine wrote the
  // report itself.
  iniReadReport report{99, 99, 99, 99};
  // Starts the counts afresh, so that what earlier rows allocated does not enter calls() and
  // live() below.
  alloc_hook::reset();
  errno = 0;
  char *result = edit(e, &length, &report);
  if (e.expected == nullptr) {
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(errno, e.error);
    EXPECT_EQ(length, 12345U);
    EXPECT_EQ(alloc_hook::live(), 0);
    // Does nothing when the refusal went as expected, since result is then null; it frees the text
    // of a routine that wrongly accepted the edit.
    std::free(result);
    return;
  }
  // An assertion that ends the test, because the lines below read through result.
  ASSERT_NE(result, nullptr) << "errno " << errno;
  // Built from the length given, not up to the first NUL, so a wrong length fails here. The
  // terminator lies one past that length and is checked on its own.
  EXPECT_EQ(std::string(result, length), e.expected);
  EXPECT_EQ(result[length], '\0');
  EXPECT_EQ(report.fault, INI_FAULT_NONE);
  EXPECT_EQ(alloc_hook::calls(), 1U);  // the result only
  std::free(result);
}

// Without a profile, names match regardless of case and outer spaces. In SectionEveryHeader "a"
// thus finds both [a] and [ A ], and the second becomes [ cc ], its inner spaces kept.
// SectionRespelt turns [a] into [A]: the new name matches only the section being renamed, so it is
// not taken, whereas "B" in SectionTaken meets [b] and gives EEXIST. In BareInANewSection the text
// lacks a final line feed, so the result first ends that line, then adds a blank line, the header
// and the name.
const Edit kEdits[] = {
    // Renames of sections: every header, bytes inside the brackets kept.
    {"SectionEveryHeader", Routine::rename, "[a] ; x\nk=1\n[b]\n[ A ]\nj=2\n", "a", nullptr, "cc",
     "[cc] ; x\nk=1\n[b]\n[ cc ]\nj=2\n"},
    {"SectionRespelt", Routine::rename, "[a]\n", "a", nullptr, " A ", "[A]\n"},
    {"SectionTaken", Routine::rename, "[a]\n[b]\n", "a", nullptr, "B", nullptr, EEXIST},
    {"SectionAbsent", Routine::rename, "[a]\n", "z", nullptr, "y", nullptr, ENOENT},
    {"SectionEmptyName", Routine::rename, "k=1\n[]\n", "", nullptr, "y", nullptr, EINVAL},
    {"SectionToBracket", Routine::rename, "[a]\n", "a", nullptr, "x]y", nullptr, EINVAL},
    {"SectionToEmpty", Routine::rename, "[a]\n", "a", nullptr, "  ", nullptr, EINVAL},
    {"SectionAtFault", Routine::rename, "[a]\n[b\n", "a", nullptr, "c", nullptr, EBADMSG},
    // Renames of names: in every section of that name, value and
    // continuations kept, other sections left alone.
    {"NameEverywhere", Routine::rename, "[a]\n  x = 1\n    two\n[b]\nx=3\n[A]\nX\n", "a", "x", "yy",
     "[a]\n  yy = 1\n    two\n[b]\nx=3\n[A]\nyy\n"},
    {"NameTakenByABareName", Routine::rename, "[a]\nx=1\ny\n", "a", "x", "Y", nullptr, EEXIST},
    {"NameTakenInAnotherSectionIsNoMatter", Routine::rename, "[a]\nx=1\n[b]\ny=2\n", "a", "x", "y",
     "[a]\ny=1\n[b]\ny=2\n"},
    {"NameAbsent", Routine::rename, "[a]\nx=1\n", "a", "q", "r", nullptr, ENOENT},
    {"NameToAComment", Routine::rename, "[a]\nx=1\n", "a", "x", "#y", nullptr, EINVAL},
    {"NameToEquals", Routine::rename, "[a]\nx=1\n", "a", "x", "a=b", nullptr, EINVAL},
    {"NameNewWithLineFeed", Routine::rename, "[a]\nx=1\n", "a", "x", "y\n", nullptr, EINVAL},
    {"NameToBomBytesAtTheStart", Routine::rename, "x=1\n", "", "x", "\xEF\xBB\xBFy",
     "\xEF\xBB\xBF\xEF\xBB\xBFy=1\n"},
    {"NameCrLfKept", Routine::rename, "[a]\r\nx = 1\r\n", "a", "x", "z", "[a]\r\nz = 1\r\n"},
    // Bare names.
    {"BareOfAProperty", Routine::bare, "[a]\n  x = 1\n    more\ny=2\n", "a", "X", nullptr,
     "[a]\n  x\ny=2\n"},
    {"BareThere", Routine::bare, "[a]\nx\n", "a", "x", nullptr, "[a]\nx\n"},
    {"BareNewAfterTheLastProperty", Routine::bare, "[a]\n  k = 1\n\n[b]\n", "a", "n", nullptr,
     "[a]\n  k = 1\n  n\n\n[b]\n"},
    {"BareInANewSection", Routine::bare, "[a]\nk=1", "b", "n", nullptr, "[a]\nk=1\n\n[b]\nn\n"},
    {"BareBeforeTheFirstHeader", Routine::bare, "[a]\n", "", "n", nullptr, "n\n[a]\n"},
    {"BareWithoutTheFlag", Routine::bare, "[a]\n", "a", "n", nullptr, nullptr, EINVAL,
     INI_READ_COMMENTS},
    {"BareEmpty", Routine::bare, "[a]\n", "a", " ", nullptr, nullptr, EINVAL},
    {"BareNull", Routine::bare, "[a]\n", "a", nullptr, nullptr, nullptr, EINVAL},
    // Sections.
    {"SectionMade", Routine::section, "[a]\nk=1\n", "b", nullptr, nullptr, "[a]\nk=1\n\n[b]\n"},
    {"SectionThere", Routine::section, "[a]\nk=1\n", " A ", nullptr, nullptr, "[a]\nk=1\n"},
    {"SectionInAnEmptyText", Routine::section, "", "s", nullptr, nullptr, "[s]\n"},
    {"SectionCrLf", Routine::section, "[a]\r\nk=1", "b", nullptr, nullptr,
     "[a]\r\nk=1\r\n\r\n[b]\r\n"},
    {"SectionEmptyNameIsAlwaysThere", Routine::section, "[a]\n", "", nullptr, nullptr, "[a]\n"},
    {"SectionWithBracket", Routine::section, "[a]\n", "a]b", nullptr, nullptr, nullptr, EINVAL},
    {"SectionNull", Routine::section, "[a]\n", nullptr, nullptr, nullptr, nullptr, EINVAL},
    // Under a profile: names and sections as its owner matches them, inline
    // comments kept, bare names only where the owner reads them.
    {"GitBareKeepsTheInlineComment", Routine::bare, "[core]\n\tbare = false # mine\n", "core",
     "bare", nullptr, "[core]\n\tbare # mine\n", 0, INI_DIALECT_GIT | INI_READ_COMMENTS},
    {"GitBareOfABackslashContinuedValue", Routine::bare, "[a]\n\tx = 1\\\n2\n\ty = 3\n", "a", "x",
     nullptr, "[a]\n\tx\n\ty = 3\n", 0, INI_DIALECT_GIT | INI_READ_COMMENTS},
    {"PythonHasNoBareNames", Routine::bare, "[a]\nk = 1\n", "a", "n", nullptr, nullptr, EINVAL,
     INI_DIALECT_PYTHON | INI_READ_COMMENTS | INI_READ_BARE_NAMES},
    {"PhpIgnoresBareNames", Routine::bare, "[a]\nk = 1\n", "a", "n", nullptr, nullptr, EINVAL,
     INI_DIALECT_PHP | INI_READ_COMMENTS},
    {"GitSubsectionIsCaseSensitive", Routine::section, "[remote \"origin\"]\n", "remote \"Origin\"",
     nullptr, nullptr, "[remote \"origin\"]\n\n[remote \"Origin\"]\n", 0,
     INI_DIALECT_GIT | INI_READ_COMMENTS},
    {"GitSectionFoldsCase", Routine::section, "[Core]\n", "core", nullptr, nullptr, "[Core]\n", 0,
     INI_DIALECT_GIT | INI_READ_COMMENTS},
    {"SystemdSectionsKeepTheirCase", Routine::section, "[Unit]\n", "unit", nullptr, nullptr,
     "[Unit]\n\n[unit]\n", 0, INI_DIALECT_SYSTEMD | INI_READ_COMMENTS},
    {"MysqlRenameTakesDashForUnderscore", Routine::rename, "[mysqld]\nskip-name-resolve\n",
     "mysqld", "skip_name_resolve", "skip-grant", "[mysqld]\nskip-grant\n", 0,
     INI_DIALECT_MYSQL | INI_READ_COMMENTS},
    {"GitRenameKeepsQuotesAndComment", Routine::rename, "[core]\n\ta = \"x # y\" # z\n", "core",
     "a", "b", "[core]\n\tb = \"x # y\" # z\n", 0, INI_DIALECT_GIT | INI_READ_COMMENTS},
    {"PythonRenameToAColonIsRefused", Routine::rename, "[a]\nk = 1\n", "a", "k", "x:y", nullptr,
     EINVAL, INI_DIALECT_PYTHON | INI_READ_COMMENTS},
    {"UnknownProfileIsRefused", Routine::section, "[a]\n", "b", nullptr, nullptr, nullptr, EINVAL,
     INI_DIALECT_MASK},
};

// The label becomes part of the test's name, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Each, TextNewEdit, ::testing::ValuesIn(kEdits),
                         [](const auto &info) { return std::string(info.param.label); });

// iniTextSet keeps refusing a NULL name or value: the section and the bare
// name have routines of their own.
TEST(TextNewEdit, SetStillRefusesNullNameAndValue) {
  const std::string text = "[a]\n";
  errno = 0;
  // Name and value are both null here; the second call gives a name, so that only the null value
  // is left to refuse.
  EXPECT_EQ(iniTextSet(text.data(), text.size(), kAll, "a", nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
  // Cleared again, or the EINVAL of the first call could pass for that of the second.
  errno = 0;
  EXPECT_EQ(iniTextSet(text.data(), text.size(), kAll, "a", "x", nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
}

// One section holds the name k 20000 times, and every occurrence is renamed. Each line grows by
// five bytes, from "k=7" to "longer=7", so the result is 100000 bytes longer than the text. The
// assertions compare bytes; a cost growing with the square of the lines would show in the running
// time.
TEST(TextNewEdit, RenameOfManyLinesIsLinear) {
  std::string text = "[s]\n";
  std::string expected = "[s]\n";
  for (int i = 0; i < 20000; ++i) {
    text += "k=" + std::to_string(i) + "\n";
    expected += "longer=" + std::to_string(i) + "\n";
  }
  std::size_t length = 0;
  char *result =
      iniTextRename(text.data(), text.size(), kAll, "s", "k", "longer", &length, nullptr);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(std::string(result, length), expected);
  std::free(result);
}

TEST(TextNewEdit, HeapRunningOutGivesEnomem) {
  const std::string text = "[a]\nx=1\n";
  alloc_hook::reset();
  // Makes the very first allocation fail. The table above expects an accepted edit to allocate
  // once, so this is the one point where the heap can fail it.
  alloc_hook::failAfter(0);
  iniReadReport report{};
  errno = 0;
  EXPECT_EQ(iniTextRename(text.data(), text.size(), kAll, "a", "x", "y", nullptr, &report),
            nullptr);
  EXPECT_EQ(errno, ENOMEM);
  // The report is filled on this refusal too, and names the same cause as errno.
  EXPECT_EQ(report.fault, INI_FAULT_NO_MEMORY);
  EXPECT_EQ(alloc_hook::live(), 0);
  // Ends the forced failure so that it does not reach later tests. The checks above are EXPECT,
  // not ASSERT, so this line is reached even when one of them fails.
  alloc_hook::cancelFailure();
}

}  // namespace
