#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "alloc_hook.h"
#include "file_image.h"
#include "handle_contents.h"

namespace {

std::string bytesFrom(int first, int last) {
  std::string text;
  for (int b = first; b <= last; ++b) {
    text += static_cast<char>(b);
  }
  return text;
}

const std::string kHighBytes = bytesFrom(0x80, 0xff);
const std::string k1000(INI_TEXT_MAX, 'a');
const std::string kBom = "\xEF\xBB\xBF";

struct FormatCase {
  const char *label;
  HandleContents handle;
  std::string text;
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.label; }

class Format : public ::testing::TestWithParam<FormatCase> {};

// The exact text, its length, one allocation, and the handle left alone.
TEST_P(Format, GivesTheExactText) {
  const FormatCase &c = GetParam();
  Handle ini = makeHandle(c.handle);
  ASSERT_TRUE(ini);
  const FileImage image(ini.get());

  alloc_hook::reset();
  std::size_t length = 12345;
  char *text = iniFileFormat(ini.get(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(alloc_hook::calls(), 1u);
  EXPECT_EQ(std::string(text, length), c.text);
  EXPECT_EQ(text[length], '\0');
  std::free(text);
  EXPECT_TRUE(image.unchanged());

  text = iniFileFormat(ini.get(), nullptr);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text, c.text);
  std::free(text);
}

INSTANTIATE_TEST_SUITE_P(
    Handles, Format,
    ::testing::Values(
        FormatCase{"NoSection", {}, ""},
        FormatCase{"OneSection",
                   {{"server", {{"host", "example.org"}, {"port", "8080"}}}},
                   "[server]\nhost=example.org\nport=8080\n"},
        FormatCase{"EmptySection", {{"empty", {}}}, "[empty]\n"},
        FormatCase{"SectionsApartByOneEmptyLine",
                   {{"a", {{"x", "1"}}}, {"b", {}}, {"c", {{"y", "2"}}}},
                   "[a]\nx=1\n\n[b]\n\n[c]\ny=2\n"},
        FormatCase{"FirstSectionUnnamedGoesWithoutHeader",
                   {{"", {{"top", "1"}}}, {"s", {{"k", "v"}}}},
                   "top=1\n\n[s]\nk=v\n"},
        FormatCase{"FirstSectionUnnamedAndEmpty", {{"", {}}, {"s", {}}}, "[]\n\n[s]\n"},
        FormatCase{"FirstSectionUnnamedBeginningWithBom",
                   {{"", {{kBom + "key", "v"}}}},
                   "[]\n" + kBom + "key=v\n"},
        FormatCase{"BomAfterTheFirstPropertyNeedsNoHeader",
                   {{"", {{"a", "1"}, {kBom + "b", "2"}}}},
                   "a=1\n" + kBom + "b=2\n"},
        FormatCase{"LaterSectionUnnamed",
                   {{"a", {}}, {"", {{"k", "v"}}}, {"", {}}},
                   "[a]\n\n[]\nk=v\n\n[]\n"},
        FormatCase{"KeptComments",
                   {{"", {{"; top", ""}, {"a", "1"}}},
                    {"s", {{"#LogLevel=info", ""}, {"#", ""}, {";", ""}, {"b", "2"}}}},
                   "; top\na=1\n\n[s]\n#LogLevel=info\n#\n;\nb=2\n"},
        FormatCase{
            "EmptyNameAndValue", {{"s", {{"", ""}, {"k", ""}, {"", "v"}}}}, "[s]\n=\nk=\n=v\n"},
        FormatCase{"InnerSpaceAndSigns",
                   {{"a b [c", {{"x y", "p = q ; r # s [t] \"u\""}, {"k;#", "=="}}}},
                   "[a b [c]\nx y=p = q ; r # s [t] \"u\"\nk;#===\n"},
        FormatCase{"TextsOf1000Characters",
                   {{k1000, {{k1000, k1000}}}},
                   "[" + k1000 + "]\n" + k1000 + "=" + k1000 + "\n"},
        FormatCase{"Bytes0x80To0xFF",
                   {{kHighBytes, {{kHighBytes, kHighBytes}}}},
                   "[" + kHighBytes + "]\n" + kHighBytes + "=" + kHighBytes + "\n"},
        FormatCase{"ControlCharactersInside",
                   {{"s", {{"a\x01z", "b\rc\td\x7f"}}}},
                   "[s]\na\x01z=b\rc\td\x7f\n"}),
    [](const auto &info) { return std::string(info.param.label); });

// A handle whose second section holds one property; each case then writes
// one of their fields directly, as a caller may, with a text that cannot read
// back the same. A text of INI_TEXT_MAX + 1 bytes fills the field with no
// terminator.
struct RefusedCase {
  const char *label;
  std::string section = "s";
  std::string name = "k";
  std::string value = "v";
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.label; }

void writeField(char (&field)[INI_TEXT_MAX + 1], const std::string &text) {
  ASSERT_LE(text.size(), sizeof field);
  std::memcpy(field, text.data(), text.size());
  if (text.size() < sizeof field) {
    field[text.size()] = '\0';
  }
}

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, GivesNullAndEinvalAndAllocatesNothing) {
  const RefusedCase &c = GetParam();
  Handle ini = makeHandle({{"first", {{"a", "1"}}}, {"x", {{"x", "x"}}}});
  ASSERT_TRUE(ini);
  iniSection *section = ini->lastSection;
  ASSERT_NO_FATAL_FAILURE(writeField(section->name, c.section));
  ASSERT_NO_FATAL_FAILURE(writeField(section->firstProperty->name, c.name));
  ASSERT_NO_FATAL_FAILURE(writeField(section->firstProperty->value, c.value));
  const FileImage image(ini.get());

  alloc_hook::reset();
  errno = 0;
  std::size_t length = 12345;
  EXPECT_EQ(iniFileFormat(ini.get(), &length), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(length, 12345u);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_TRUE(image.unchanged());
}

const std::string kNoTerminator(INI_TEXT_MAX + 1, 't');

INSTANTIATE_TEST_SUITE_P(
    Rules, Refused,
    ::testing::Values(RefusedCase{"SectionNameWithoutTerminator", kNoTerminator},
                      RefusedCase{"NameWithoutTerminator", "s", kNoTerminator},
                      RefusedCase{"ValueWithoutTerminator", "s", "k", kNoTerminator},
                      RefusedCase{"SectionNameWithLf", "a\nb"},
                      RefusedCase{"NameWithLf", "s", "a\nb"},
                      RefusedCase{"ValueWithLf", "s", "k", "a\nb"},
                      RefusedCase{"CommentWithLf", "s", "#a\nb", ""},
                      RefusedCase{"SectionNameBeginsWithSpace", " s"},
                      RefusedCase{"SectionNameEndsWithTab", "s\t"},
                      RefusedCase{"NameBeginsWithVerticalTab", "s", "\vk"},
                      RefusedCase{"NameEndsWithSpace", "s", "k "},
                      RefusedCase{"ValueBeginsWithFormFeed", "s", "k", "\fv"},
                      RefusedCase{"ValueEndsWithCr", "s", "k", "v\r"},
                      RefusedCase{"SectionNameWithBracket", "a]b"},
                      RefusedCase{"NameBeginsWithBracket", "s", "[k"},
                      RefusedCase{"SemicolonNameWithValue", "s", ";k", "v"},
                      RefusedCase{"HashNameWithValue", "s", "#k", "v"},
                      RefusedCase{"NameWithEquals", "s", "a=b"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(FormatRefusal, NullHandle) {
  errno = 0;
  std::size_t length = 7;
  EXPECT_EQ(iniFileFormat(nullptr, &length), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(length, 7u);
}

TEST(FormatRefusal, EmptyHeap) {
  Handle ini = makeHandle({{"s", {{"k", "v"}}}});
  ASSERT_TRUE(ini);
  alloc_hook::reset();
  alloc_hook::failAfter(0);
  errno = 0;
  EXPECT_EQ(iniFileFormat(ini.get(), nullptr), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  EXPECT_EQ(alloc_hook::live(), 0);
}

// A property record that ends where a page that cannot be read begins; its
// value field has no terminator, and neither have the padding bytes after
// it: any read past the field runs into the page and faults.
TEST(FormatRefusal, ReadsNoFurtherThanTheField) {
  const long page = sysconf(_SC_PAGESIZE);
  ASSERT_GE(page, static_cast<long>(sizeof(iniProperty)));
  auto *pages = static_cast<char *>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

  char *end = pages + page;
  auto *property = reinterpret_cast<iniProperty *>(end - sizeof(iniProperty));
  char *value = property->value;
  std::memset(value, 'v', static_cast<std::size_t>(end - value));
  property->next = nullptr;
  property->prev = nullptr;
  std::memcpy(property->name, "k", 2);

  iniSection section{};
  std::memcpy(section.name, "s", 2);
  section.firstProperty = property;
  section.lastProperty = property;
  section.propertyCount = 1;
  iniFile ini{&section, &section, &section, 1, property};

  errno = 0;
  EXPECT_EQ(iniFileFormat(&ini, nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);

  property->value[INI_TEXT_MAX] = '\0';
  std::optional<std::string> text = formatted(&ini);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "[s]\nk=" + std::string(INI_TEXT_MAX, 'v') + "\n");
  EXPECT_EQ(munmap(pages, 2 * page), 0);
}

}  // namespace
