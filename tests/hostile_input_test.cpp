#include <memory>
#include <string>

#include "alloc_hook.h"
#include "test_support.h"

namespace {

struct HostileCase {
  const char *label;
  std::string input;  // may hold NULs: the text handed over ends at the first
  std::string stored;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.label; }

// The input in a heap block of exactly its own bytes and a terminator, so
// that the sanitizers and valgrind catch a read past the terminator.
std::unique_ptr<char[]> exactCopy(const std::string &text) {
  std::unique_ptr<char[]> block(new char[text.size() + 1]);
  std::memcpy(block.get(), text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

class HostileText : public Store, public ::testing::WithParamInterface<HostileCase> {};

// Each text goes in as a name, as a value, and as both at once through one
// pointer; the caller's bytes must come back untouched.
TEST_P(HostileText, IsCutThenTrimmedAndOnlyRead) {
  const HostileCase &c = GetParam();
  std::unique_ptr<char[]> text = exactCopy(c.input);

  alloc_hook::reset();
  ASSERT_EQ(iniPropertyInsert(ini, text.get(), "v"), 1);
  ASSERT_EQ(iniPropertyInsert(ini, "n", text.get()), 1);
  ASSERT_EQ(iniPropertyInsert(ini, text.get(), text.get()), 1);
  EXPECT_EQ(alloc_hook::calls(), 3u);

  expectSection(section, {{c.stored, "v"}, {"n", c.stored}, {c.stored, c.stored}});
  EXPECT_EQ(std::memcmp(text.get(), c.input.data(), c.input.size()), 0);
}

const std::string kSpaces = " \t\n\v\f\r";

// n characters cycling through every ASCII white-space character.
std::string whiteSpace(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kSpaces[i % kSpaces.size()];
  }
  return text;
}

// n letters, so that the kept part shows where the cut fell.
std::string letters(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

std::string bytesFrom(int first, int last) {
  std::string text;
  for (int b = first; b <= last; ++b) {
    text += static_cast<char>(b);
  }
  return text;
}

const std::size_t kMiB = std::size_t{1} << 20;
const std::string kHighBytes = bytesFrom(0x80, 0xff);
// Every control character that is no ASCII white space: 0x01-0x08,
// 0x0e-0x1f (0x1c-0x1f included, which some trims take for space) and 0x7f.
const std::string kControls = bytesFrom(0x01, 0x08) + bytesFrom(0x0e, 0x1f) + "\x7f";

INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileText,
    ::testing::Values(
        HostileCase{"OneMiB", letters(kMiB), letters(INI_TEXT_MAX)},
        HostileCase{"OneMiBWhiteSpace", whiteSpace(kMiB), ""},
        HostileCase{"OneMiBAfterLeadingWhiteSpace", whiteSpace(400) + letters(kMiB), letters(600)},
        HostileCase{"WhiteSpace999", whiteSpace(999), ""},
        HostileCase{"WhiteSpace1000", whiteSpace(1000), ""},
        HostileCase{"WhiteSpace1001", whiteSpace(1001), ""},
        // The 1000th character is the last one kept, the 1001st the first cut.
        HostileCase{"WhiteSpace999ThenLetter", whiteSpace(999) + "x", "x"},
        HostileCase{"WhiteSpace1000ThenLetter", whiteSpace(1000) + "x", ""},
        HostileCase{"WhiteSpaceAcrossCut", letters(995) + whiteSpace(10) + "z", letters(995)},
        HostileCase{"WordAcrossCut", whiteSpace(5) + letters(990) + " bcdefgh",
                    letters(990) + " bcde"},
        HostileCase{"LetterAtCutAfterWhiteSpace", letters(10) + whiteSpace(989) + "yz",
                    letters(10) + whiteSpace(989) + "y"},
        HostileCase{"HighBytes", kHighBytes, kHighBytes},
        HostileCase{"HighBytesInWhiteSpace", whiteSpace(7) + kHighBytes + whiteSpace(7),
                    kHighBytes},
        // A UTF-8 sequence that the cut splits keeps its first byte only.
        HostileCase{"Utf8SplitByCut", letters(999) + "\xc3\xa9", letters(999) + "\xc3"},
        HostileCase{"ControlCharacters", kControls + " x " + kControls,
                    kControls + " x " + kControls},
        HostileCase{"ControlsBetweenWhiteSpace", " \t\x1f\x01 mid \x7f\x1c\r\n",
                    "\x1f\x01 mid \x7f\x1c"},
        HostileCase{"NulEndsText", std::string(" ab \0 cd", 8), "ab"},
        HostileCase{"NulFirst", std::string("\0abc", 4), ""},
        HostileCase{"NulAfterCut", letters(INI_TEXT_MAX) + std::string("\0zz", 3),
                    letters(INI_TEXT_MAX)}),
    [](const auto &info) { return std::string(info.param.label); });

using HostileCall = Store;

// The texts are read out of the fields of a record the library owns, while
// it fills a new record of the same kind.
TEST_F(HostileCall, NameAndValueTakenFromAnExistingProperty) {
  ASSERT_EQ(iniPropertyInsert(ini, "  key ", " value "), 1);
  ASSERT_EQ(iniPropertyInsert(ini, ini->currentProperty->value, ini->currentProperty->name), 1);
  ASSERT_EQ(iniPropertyInsert(ini, ini->currentProperty->name, ini->currentProperty->name), 1);
  expectSection(section, {{"key", "value"}, {"value", "key"}, {"value", "value"}});
}

TEST_F(HostileCall, FullFieldsOfAnExistingPropertyAreCopiedWhole) {
  const std::string name = letters(INI_TEXT_MAX), value(INI_TEXT_MAX, 'v');
  ASSERT_EQ(iniPropertyInsert(ini, name.c_str(), value.c_str()), 1);
  const iniProperty *full = ini->currentProperty;
  ASSERT_EQ(iniPropertyInsert(ini, full->value, full->name), 1);
  expectSection(section, {{name, value}, {value, name}});
}

TEST_F(HostileCall, NameTakenFromTheCurrentSection) {
  ASSERT_EQ(iniPropertyInsert(ini, section->name, section->name), 1);
  ASSERT_EQ(iniSectionInsert(ini, ini->currentSection->name), 1);
  expectSection(section, {{"main", "main"}});
  EXPECT_STREQ(ini->currentSection->name, "main");
  EXPECT_EQ(ini->sectionCount, 2);
}

}  // namespace
