// iniTextSet() and iniTextRemove(): a table of (text, edit, expected text),
// the refusals with their errno and report, and the heap running out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "inistore.h"

namespace {

constexpr int kAll = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

// One edit: a set when value is given, a removal of the property name or,
// with name NULL, of the section.
struct Edit {
  const char *label;
  std::string text;
  const char *section;
  const char *name;
  const char *value;  // nullptr for a removal
  std::string expected;
  int flags = kAll;
};

// Cases are named by their labels; their bytes would say nothing.
void PrintTo(const Edit &edit, std::ostream *out) { *out << edit.label; }

struct Edited {
  char *text;
  std::size_t length;
  int error;
  iniReadReport report;
};

Edited run(const std::string &text, int flags, const char *section, const char *name,
           const char *value, bool set) {
  Edited edited{nullptr, 12345, 0, {99, 99, 99, 99}};
  errno = 0;
  edited.text = set ? iniTextSet(text.data(), text.size(), flags, section, name, value,
                                 &edited.length, &edited.report)
                    : iniTextRemove(text.data(), text.size(), flags, section, name, &edited.length,
                                    &edited.report);
  edited.error = errno;
  return edited;
}

std::string taken(Edited &edited) {
  std::string text(edited.text, edited.length);
  EXPECT_EQ(edited.text[edited.length], '\0');
  std::free(edited.text);
  edited.text = nullptr;
  return text;
}

class TextEdit : public ::testing::TestWithParam<Edit> {};

TEST_P(TextEdit, GivesTheExpectedBytes) {
  const Edit &edit = GetParam();
  Edited edited =
      run(edit.text, edit.flags, edit.section, edit.name, edit.value, edit.value != nullptr);
  ASSERT_NE(edited.text, nullptr) << "errno " << edited.error;
  EXPECT_EQ(edited.report.fault, INI_FAULT_NONE);
  EXPECT_EQ(edited.report.line, 0U);
  EXPECT_EQ(taken(edited), edit.expected);
}

// Texts longer than INI_TEXT_MAX, which nothing cuts.
const std::string kLongValue(3000, 'v');
const std::string kLongSection(2000, 's');

const Edit kSets[] = {
    {"ValueOnly", "a = 1\n", "", "a", "2", "a = 2\n"},
    {"SpacingIndentCrKept", "[s]\r\n  Key  =  old value  \r\nz=1\r\n", "s", "key", "new",
     "[s]\r\n  Key  =  new  \r\nz=1\r\n"},
    {"LastOfTheSection", "[s]\na=1\na=2\n", "s", "a", "3", "[s]\na=1\na=3\n"},
    {"LastOfRepeatedSections", "[s]\na=1\n[t]\na=9\n[S]\nb=2\n", "s", "a", "3",
     "[s]\na=3\n[t]\na=9\n[S]\nb=2\n"},
    {"NewInLastOfRepeatedSections", "[s]\na=1\n[t]\nc=9\n[s]\nb=2\n\n", "s", "c", "4",
     "[s]\na=1\n[t]\nc=9\n[s]\nb=2\nc=4\n\n"},
    {"TrimmedCaseFolded", "[Web]\nPort = 80\n", " web ", " PORT ", "  8080 ",
     "[Web]\nPort = 8080\n"},
    {"UnchangedSameBytes", "\xEF\xBB\xBF[s]\r\n  a = 1 \r\n", "s", "a", "1",
     "\xEF\xBB\xBF[s]\r\n  a = 1 \r\n"},
    {"EmptiedValue", "a = 1\n", "", "a", "", "a = \n"},
    {"EmptyValueAfterSpace", "a = \n", "", "a", "1", "a = 1\n"},
    {"EmptyValueEndingAtEquals", "a =\nb=\n", "", "a", "1", "a = 1\nb=\n"},
    {"ValueWithSigns", "[s]\nu = x\n", "s", "u", "http://a/?x=1#top ; z",
     "[s]\nu = http://a/?x=1#top ; z\n"},
    {"LongValueNotCut", "[s]\na=1\n", "s", "a", kLongValue.c_str(), "[s]\na=" + kLongValue + "\n"},
    // A new property line: placed after the section's last property line,
    // styled from it, ending as the line before it.
    {"NewLineStyled", "[s]\n  a  =  1\n\n[t]\n", "s", "b", "2",
     "[s]\n  a  =  1\n  b  =  2\n\n[t]\n"},
    {"NewLineTabIndent", "[s]\n\ta = 1\n", "s", "b", "2", "[s]\n\ta = 1\n\tb = 2\n"},
    {"NewLineBeforeTrailingComments", "[s]\na=1\n\n# about t\n[t]\n", "s", "b", "2",
     "[s]\na=1\nb=2\n\n# about t\n[t]\n"},
    {"NewLineAfterHeaderStyledFromBefore", "x : = 1\n[s] ; note\n[t]\ny=2\n", "s", "b", "2",
     "x : = 1\n[s] ; note\nb = 2\n[t]\ny=2\n"},
    {"NewLineEmptyNameNotDeeper", "[s]\n  a = 1\n", "s", "", "2", "[s]\n  a = 1\n  = 2\n"},
    {"NewLineNoStyle", "[s]\n", "s", "a", "1", "[s]\na=1\n"},
    {"NewLineCrlfFromLineBefore", "[s]\r\na=1\r\n", "s", "b", "2", "[s]\r\na=1\r\nb=2\r\n"},
    {"NewLineLfFromLineBefore", "[s]\r\na=1\n", "s", "b", "2", "[s]\r\na=1\nb=2\n"},
    {"NewLineAfterLastLineWithoutEnd", "[s]\r\na=1", "s", "b", "2", "[s]\r\na=1\r\nb=2"},
    {"NewLineAfterHeaderWithoutEnd", "[s]", "s", "a", "1", "[s]\na=1"},
    {"NewLineAfterContinuations", "[s]\ndeps = x\n    a\n    b\n[t]\n", "s", "n", "1",
     "[s]\ndeps = x\n    a\n    b\nn = 1\n[t]\n"},
    {"NewLineAfterBareName", "[mysqld]\nport = 3306\nquick\n", "mysqld", "user", "mysql",
     "[mysqld]\nport = 3306\nquick\nuser = mysql\n"},
    // A new section.
    {"NewSection", "a=1\n", "s", "b", "2", "a=1\n\n[s]\nb=2\n"},
    {"NewSectionAfterBlank", "a = 1\n\n", "s", "b", "2", "a = 1\n\n[s]\nb = 2\n"},
    {"NewSectionInEmptyText", "", "s", "b", "2", "[s]\nb=2\n"},
    {"NewSectionAfterMarkOnly", "\xEF\xBB\xBF", "s", "b", "2", "\xEF\xBB\xBF[s]\nb=2\n"},
    {"NewSectionCrlfNoFinalEnd", "[t]\r\nx=1", "s", "b", "2", "[t]\r\nx=1\r\n\r\n[s]\r\nb=2\r\n"},
    {"NewSectionAfterComment", "# c\n", " s ", "b", "2", "# c\n\n[s]\nb=2\n"},
    {"NewSectionNotCut", "", kLongSection.c_str(), "b", "2", "[" + kLongSection + "]\nb=2\n"},
    // The empty-named section: never a `[]` header.
    {"EmptySectionAtStart", "[s]\nx=1\n", "", "a", "1", "a=1\n[s]\nx=1\n"},
    {"EmptySectionAfterMark", "\xEF\xBB\xBF[s]\r\nx = 1\r\n", "", "a", "1",
     "\xEF\xBB\xBF"
     "a=1\r\n[s]\r\nx = 1\r\n"},
    {"EmptySectionAtStartBeforeComment", "# top\n[s]\n", "", "a", "1", "a=1\n# top\n[s]\n"},
    {"EmptySectionAfterItsLastProperty", "# top\nk = v\n\n[s]\n", "", "a", "1",
     "# top\nk = v\na = 1\n\n[s]\n"},
    {"EmptySectionInEmptyText", "", "", "a", "1", "a=1\n"},
    {"EmptySectionExisting", "a=1\n[s]\na=2\n", "", "a", "3", "a=3\n[s]\na=2\n"},
    {"NameWithMarkBytesAtStart", "[s]\n", "", "\xEF\xBB\xBFx", "1",
     "\xEF\xBB\xBF\xEF\xBB\xBFx=1\n[s]\n"},
    // Bare names and continuation lines.
    {"BareNameGetsValue", "[mysqld]\nport = 3306\nquick\n", "mysqld", "quick", "1",
     "[mysqld]\nport = 3306\nquick = 1\n"},
    {"BareNameNoStyle", "quick\r\n", "", "quick", "yes", "quick=yes\r\n"},
    {"BareNameSetEmptyStays", "[m]\nquick\n", "m", "quick", "", "[m]\nquick\n"},
    {"BareNameSetEmptyBeforeDeeperLineStays", "[m]\nquick\n  a = 1\n", "m", "quick", "",
     "[m]\nquick\n  a = 1\n"},
    {"BareNameBeforeDeeperLine", "[m]\nquick\n  a = 1\n", "m", "quick", "2",
     "[m]\nquick\n  a = 1\n  quick = 2\n"},
    {"ContinuationLinesGo", "[s]\ndeps = x\n    a\n    b\nz = 1\n", "s", "deps", "c",
     "[s]\ndeps = c\nz = 1\n"},
    {"ContinuationLinesGoEmptyFirst", "[s]\r\ndeps =\r\n    a\r\n    b\r\n", "s", "deps", "c",
     "[s]\r\ndeps = c\r\n"},
    {"WithoutContinuationsDeeperIsAProperty", "[s]\na = 1\n  b = 2\n", "s", "a", "3",
     "[s]\na = 3\n  b = 2\n", 0},
};

INSTANTIATE_TEST_SUITE_P(Set, TextEdit, ::testing::ValuesIn(kSets),
                         [](const auto &info) { return std::string(info.param.label); });

const Edit kRemoves[] = {
    {"EveryOccurrence", "[s]\na=1\nb=2\nA=3\n[t]\na=4\n[s]\na=5\n", "s", "a", nullptr,
     "[s]\nb=2\n[t]\na=4\n[s]\n"},
    {"FromEmptySection", "a=1\n[s]\na=2\n", "", "a", nullptr, "[s]\na=2\n"},
    {"LastLineWithoutEnd", "[s]\nb=2\na=1", "s", "a", nullptr, "[s]\nb=2\n"},
    {"Crlf", "[s]\r\na = 1\r\nb=2\r\n", "s", "a", nullptr, "[s]\r\nb=2\r\n"},
    {"WithContinuations", "[s]\ndeps = a\n    b\n    c\nx=1\n", "s", "deps", nullptr, "[s]\nx=1\n"},
    {"BareName", "[m]\nquick\nport=1\n", "m", "QUICK", nullptr, "[m]\nport=1\n"},
    {"BareNameBeforeDeeperLineLeavesItsLineEnd", "[m]\na = 1\nquick\r\n  b = 2\n", "m", "quick",
     nullptr, "[m]\na = 1\n\r\n  b = 2\n"},
    {"BareNameBeforeDeeperLineWithoutContinuations", "[m]\na = 1\nquick\n  b = 2\n", "m", "quick",
     nullptr, "[m]\na = 1\n  b = 2\n", INI_READ_BARE_NAMES},
    {"KeepsTheMark",
     "\xEF\xBB\xBF"
     "a=1\nb=2\n",
     "", "a", nullptr,
     "\xEF\xBB\xBF"
     "b=2\n"},
    {"MarkBytesBroughtToStart",
     "a=1\n\xEF\xBB\xBF"
     "b=2\n",
     "", "a", nullptr,
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "b=2\n"},
    // Sections, with the comment rule.
    {"SectionTakesItsCommentsLeavesNext", "# intro a\n[a]\nx=1\n\n# intro b\n[b]\ny=2\n", "a",
     nullptr, nullptr, "# intro b\n[b]\ny=2\n"},
    {"SectionTrailingBlanksGoBlankBeforeStays", "k=v\n\n# about a\n[a]\nx=1\n\n\n[b]\n", "a",
     nullptr, nullptr, "k=v\n\n[b]\n"},
    {"SectionCommentInsideGoes", "[a]\n# inside\nx=1\n[b]\n", "a", nullptr, nullptr, "[b]\n"},
    {"SectionCommentsAboveNextStay", "[a]\nx=1\n# about b\n; more\n[b]\n", "a", nullptr, nullptr,
     "# about b\n; more\n[b]\n"},
    {"SectionCommentAboveNextAfterBlankGoes", "[a]\nx=1\n# about b\n\n[b]\n", "a", nullptr, nullptr,
     "[b]\n"},
    {"SectionRepeated", "[a]\nx=1\n[b]\ny=2\n# a again\n[A]\nz=3\n", "a", nullptr, nullptr,
     "[b]\ny=2\n"},
    {"SectionRepeatedAdjacent", "[a]\nx=1\n# c\n[a]\ny=2\n[b]\n", "a", nullptr, nullptr, "[b]\n"},
    {"SectionLastWithoutEnd", "[b]\ny=2\n[a]\nx=1", "a", nullptr, nullptr, "[b]\ny=2\n"},
    {"SectionWithNote", "[a] ; note\nx=1\n[b]\n", "a", nullptr, nullptr, "[b]\n"},
    {"SectionAfterMark", "\xEF\xBB\xBF# intro\n[a]\r\nx=1\r\n[b]\r\n", "a", nullptr, nullptr,
     "\xEF\xBB\xBF[b]\r\n"},
    {"SectionOnly", "[a]\nx=1\n", "a", nullptr, nullptr, ""},
    {"SectionWithContinuations", "[a]\nx = 1\n  2\n[b]\n", "a", nullptr, nullptr, "[b]\n"},
    {"EmptySectionOnlyProperties", "# top\na=1\nb=2\n\n[s]\nx=1\n", "", nullptr, nullptr,
     "# top\n\n[s]\nx=1\n"},
    {"EmptySectionAndBracketsHeader", "a=1\n[s]\n# empty\n[]\nb=2\n[t]\n", "", nullptr, nullptr,
     "[s]\n[t]\n"},
};

INSTANTIATE_TEST_SUITE_P(Remove, TextEdit, ::testing::ValuesIn(kRemoves),
                         [](const auto &info) { return std::string(info.param.label); });

// Refusals: NULL with errno, the report saying why, nothing allocated.
struct Refusal {
  const char *label;
  std::string text;
  const char *section;
  const char *name;
  const char *value;
  bool set;
  int error;
  int fault;
  std::size_t line;
  int flags = kAll;
};

void PrintTo(const Refusal &refusal, std::ostream *out) { *out << refusal.label; }

class TextEditRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(TextEditRefusal, GivesNullWithErrno) {
  const Refusal &refusal = GetParam();
  alloc_hook::reset();
  Edited edited =
      run(refusal.text, refusal.flags, refusal.section, refusal.name, refusal.value, refusal.set);
  EXPECT_EQ(edited.text, nullptr);
  EXPECT_EQ(edited.error, refusal.error);
  EXPECT_EQ(edited.length, 12345U) << "newLength is left alone";
  EXPECT_EQ(edited.report.fault, refusal.fault);
  EXPECT_EQ(edited.report.line, refusal.line);
  EXPECT_EQ(alloc_hook::live(), 0);
  std::free(edited.text);
}

const Refusal kRefusals[] = {
    {"SetUnclosedAfterTheEdit", "[s]\na=1\n[t\n", "s", "a", "2", true, EBADMSG,
     INI_FAULT_UNCLOSED_SECTION, 3},
    {"RemoveTextAfterHeader", "[s]\na=1\n[t] x\n", "s", "a", nullptr, false, EBADMSG,
     INI_FAULT_TEXT_AFTER_SECTION, 3},
    {"SetBareNameWithoutFlag", "[m]\nquick\n", "m", "quick", "1", true, EBADMSG,
     INI_FAULT_NO_EQUALS, 2, INI_READ_COMMENTS},
    {"RemoveNul", std::string("a=1\nb=\0\n", 8), "", "a", nullptr, false, EBADMSG, INI_FAULT_NUL,
     2},
    {"RemoveNoSuchProperty", "[s]\na=1\n[t]\nb=1\n", "s", "b", nullptr, false, ENOENT,
     INI_FAULT_NONE, 0},
    {"RemoveNoSuchSection", "[s]\na=1\n", "t", nullptr, nullptr, false, ENOENT, INI_FAULT_NONE, 0},
    {"RemoveEmptySectionWithoutProperties", "# c\n[s]\na=1\n", "", nullptr, nullptr, false, ENOENT,
     INI_FAULT_NONE, 0},
    {"RemoveFromEmptyText", "", "s", "a", nullptr, false, ENOENT, INI_FAULT_NONE, 0},
    {"SetNullSection", "a=1\n", nullptr, "a", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNullName", "a=1\n", "", nullptr, "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNullValue", "a=1\n", "", "a", nullptr, true, EINVAL, INI_FAULT_INVALID, 0},
    {"RemoveNullSection", "a=1\n", nullptr, "a", nullptr, false, EINVAL, INI_FAULT_INVALID, 0},
    {"SetSectionWithBracket", "a=1\n", "a]b", "a", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetSectionWithLineFeed", "a=1\n", "a\nb", "a", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNameHeader", "a=1\n", "", "[a", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNameSemicolon", "a=1\n", "", " ;a", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNameHash", "a=1\n", "", "#a", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNameEquals", "a=1\n", "", "a=b", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetNameLineFeedAtEnd", "a=1\n", "", "a\n", "1", true, EINVAL, INI_FAULT_INVALID, 0},
    {"SetValueLineFeed", "a=1\n", "", "a", "1\n2", true, EINVAL, INI_FAULT_INVALID, 0},
    {"RemoveNameEquals", "a=1\n", "", "a=", nullptr, false, EINVAL, INI_FAULT_INVALID, 0},
    {"RemoveSectionWithBracket", "[a]\n", "a]", nullptr, nullptr, false, EINVAL, INI_FAULT_INVALID,
     0},
    {"SetUnknownFlag", "a=1\n", "", "a", "1", true, EINVAL, INI_FAULT_INVALID, 0, 64},
};

INSTANTIATE_TEST_SUITE_P(Refusals, TextEditRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(TextEditArguments, NullTextWithLengthIsRefusedEmptyIsAText) {
  size_t length = 7;
  errno = 0;
  EXPECT_EQ(iniTextSet(nullptr, 1, 0, "s", "a", "1", &length, nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(iniTextRemove(nullptr, 1, 0, "s", "a", &length, nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(length, 7U);

  char *text = iniTextSet(nullptr, 0, 0, "s", "a", "1", nullptr, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "[s]\na=1\n");
  std::free(text);
  errno = 0;
  EXPECT_EQ(iniTextRemove(nullptr, 0, 0, "s", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

// The text is only read, exactly `length` bytes of it: a text cut out of a
// longer buffer edits as the cut text.
TEST(TextEditArguments, ReadsOnlyLengthBytes) {
  const std::string buffer = "[s]\na=1\n[t\n";
  size_t length = 0;
  char *text = iniTextSet(buffer.data(), 8, 0, "s", "a", "2", &length, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, length), "[s]\na=2\n");
  std::free(text);
  text = iniTextRemove(buffer.data(), 8, 0, "s", "a", &length, nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, length), "[s]\n");
  std::free(text);
}

// Many matches: every one of ten thousand repeated properties and sections
// goes, and a set reaches the last of them.
TEST(TextEditMany, EveryOccurrenceOfMany) {
  std::string text;
  std::string kept;
  for (int i = 0; i < 10000; ++i) {
    text += "[s]\na=" + std::to_string(i) + "\n[t]\nb=1\n";
    kept += "[t]\nb=1\n";
  }
  Edited edited = run(text, kAll, "s", nullptr, nullptr, false);
  ASSERT_NE(edited.text, nullptr);
  EXPECT_EQ(taken(edited), kept);

  edited = run(text, kAll, "s", "a", "x", true);
  ASSERT_NE(edited.text, nullptr);
  std::string expected = text;
  expected.replace(expected.rfind("a=9999"), 6, "a=x");
  EXPECT_EQ(taken(edited), expected);
}

// The heap running out: NULL with ENOMEM, INI_FAULT_NO_MEMORY, nothing kept.
TEST(TextEditAllocation, FailedMallocGivesEnomemAndLeaksNothing) {
  const std::string text = "[s]\na=1\n";
  for (int set = 0; set < 2; ++set) {
    alloc_hook::reset();
    alloc_hook::failAfter(0);
    Edited edited = run(text, kAll, "s", "a", set != 0 ? "2" : nullptr, set != 0);
    EXPECT_EQ(edited.text, nullptr);
    EXPECT_EQ(edited.error, ENOMEM);
    EXPECT_EQ(edited.report.fault, INI_FAULT_NO_MEMORY);
    EXPECT_EQ(edited.report.line, 0U);
    EXPECT_EQ(edited.length, 12345U);
    EXPECT_EQ(alloc_hook::failures(), 1U);
    EXPECT_EQ(alloc_hook::live(), 0);
    alloc_hook::cancelFailure();

    // Each edit takes exactly one block, the result.
    alloc_hook::reset();
    edited = run(text, kAll, "s", "a", set != 0 ? "2" : nullptr, set != 0);
    ASSERT_NE(edited.text, nullptr);
    EXPECT_EQ(alloc_hook::calls(), 1U);
    std::free(edited.text);
    EXPECT_EQ(alloc_hook::live(), 0);
  }
}

}  // namespace
