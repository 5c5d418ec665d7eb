// The writer's contract: a handle that iniFileFormat() accepts reads back the
// same, and a text read whole comes back the same handle once formatted and
// read again.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "handle_contents.h"

namespace {

// Comments are kept because a handle stores them as properties with an empty value; dropping them
// would make the handles differ. The callers test the result before they use it.
Handle parse(const std::string &text, iniReadReport *report) {
  return Handle(iniFileParse(text.data(), text.size(), INI_READ_COMMENTS, report));
}

// Success alone is not enough: a read that shortens a text succeeds too, and would not give back
// the same handle.
void expectReadWhole(const iniReadReport &report) {
  EXPECT_EQ(report.fault, INI_FAULT_NONE) << "line " << report.line;
  EXPECT_EQ(report.cutTexts, 0u);
}

// The longest text that comes back uncut; one more character would be lost in reading.
const std::string k1000(INI_TEXT_MAX, 'z');

struct HandleCase {
  // Doubles as the test's name, so it must be unique within its table.
  const char *label;
  HandleContents handle;
};

void PrintTo(const HandleCase &c, std::ostream *os) { *os << c.label; }

// Each row runs twice, once through a string and once through a file.
class HandleRoundTrip : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleRoundTrip, ReadsBackTheSameHandle) {
  Handle ini = makeHandle(GetParam().handle);
  ASSERT_TRUE(ini);
  const std::optional<std::string> text = formatted(ini.get());
  ASSERT_TRUE(text);
  iniReadReport report{};
  Handle back = parse(*text, &report);
  ASSERT_TRUE(back) << *text;
  expectReadWhole(report);
  // Compared with the row and not with ini, so an error in building the first handle shows as
  // well.
  expectHandle(back.get(), GetParam().handle);
}

// The same through a file: iniFileWrite() and iniFileRead().
TEST_P(HandleRoundTrip, ReadsBackTheSameHandleFromAFile) {
  Handle ini = makeHandle(GetParam().handle);
  ASSERT_TRUE(ini);
  // An array and not a literal, since mkdtemp() writes the name it chose over the X characters.
  char dir[] = "/tmp/inistore-round-trip-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/saved.ini";
  ASSERT_EQ(iniFileWrite(ini.get(), path.c_str()), 1);
  iniReadReport report{};
  Handle back(iniFileRead(path.c_str(), INI_READ_COMMENTS, &report));
  // Cleaned up before the handle is checked, so a failed read leaves nothing behind. As rmdir()
  // only removes an empty directory, it also proves that the write left no second file there.
  EXPECT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(rmdir(dir), 0);
  ASSERT_TRUE(back);
  expectReadWhole(report);
  expectHandle(back.get(), GetParam().handle);
}

// Rows are chosen for what a plain writer would lose. A first name that begins with the bytes of a
// byte order mark could be taken for the mark and skipped. "#LogLevel=info" must return as one
// name, not split at its equals sign. Unnamed and empty sections must keep their number and order.
INSTANTIATE_TEST_SUITE_P(
    Handles, HandleRoundTrip,
    ::testing::Values(
        HandleCase{"Empty", {}},
        HandleCase{"Plain",
                   {{"server", {{"host", "example.org"}, {"port", "8080"}}}, {"empty", {}}}},
        HandleCase{"UnnamedFirstSection", {{"", {{"top", "1"}, {"# note", ""}}}, {"s", {}}}},
        HandleCase{"UnnamedSections", {{"", {}}, {"", {{"k", "v"}}}, {"a", {}}, {"", {}}}},
        HandleCase{"BomAtTheStartOfTheFirstName", {{"", {{"\xEF\xBB\xBFkey", "v"}}}}},
        HandleCase{"KeptComments",
                   {{"s", {{"#LogLevel=info", ""}, {";", ""}, {"; a = b", ""}, {"k", "#v"}}}}},
        HandleCase{"SignsInValues", {{"a [b", {{"x y", "=a=b ; c # d [e] f"}, {"", ""}}}}},
        HandleCase{
            "LongAndHighTexts",
            {{k1000, {{k1000, k1000}}}, {"\x80\xff", {{"\xc3\xa9t\xc3\xa9", "\xe2\x82\xac"}}}}}),
    [](const auto &info) { return std::string(info.param.label); });

struct TextCase {
  const char *label;
  std::string text;
};

void PrintTo(const TextCase &c, std::ostream *os) { *os << c.label; }

// Starts from a text where HandleRoundTrip starts from a handle, so it covers handles as the
// reader itself builds them.
class TextRoundTrip : public ::testing::TestWithParam<TextCase> {};

// Formatting what was read and reading that again gives the same handle; the
// second text is the first one's fixed point.
TEST_P(TextRoundTrip, FormattedAndReadAgainGivesTheSameHandle) {
  iniReadReport report{};
  Handle first = parse(GetParam().text, &report);
  ASSERT_TRUE(first);
  expectReadWhole(report);
  const std::optional<std::string> text = formatted(first.get());
  ASSERT_TRUE(text);
  Handle second = parse(*text, &report);
  ASSERT_TRUE(second) << *text;
  expectReadWhole(report);
  expectHandle(second.get(), contentsOf(first.get()));
  // The first text is not compared with the row, because the handle does not hold its spacing and
  // blank lines. From the first formatted text on, nothing may change.
  EXPECT_EQ(formatted(second.get()), text);
}

// Each text must be free of faults and of texts over INI_TEXT_MAX, or expectReadWhole() fails on
// the first read.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextRoundTrip,
    ::testing::Values(
        TextCase{"Plain", "[server]\nhost=example.org\nport=8080\n"},
        TextCase{"SpacingAndBlankLines",
                 "\n\n  [ server ]  \n\thost =  example.org \n\n\nport= 8080\n\n[b]\n"},
        TextCase{"CrLfAndNoFinalLf", "[a]\r\nx=1\r\ny=2"},
        TextCase{"PropertiesBeforeTheFirstHeader", "top=1\nother = 2\n[s]\nk=v\n"},
        TextCase{"CommentsEverywhere", "; first\n[s]\n# LogLevel=info\nk=v ; not a comment\n;\n"},
        TextCase{"ByteOrderMark", "\xEF\xBB\xBF[s]\nk=v\n"},
        TextCase{"EmptyNamesAndValues", "[]\n=\nk=\n=v\n[]\n"},
        TextCase{"SignsInValues", "[s]\nurl=http://h/?a=b&c=d\nlist=[1, 2]\n"}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
