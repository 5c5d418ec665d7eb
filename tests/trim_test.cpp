#include <gtest/gtest.h>

#include <string>

#include "inistore.h"

namespace {

struct TrimCase {
  const char *label;
  std::string input;
  std::string trimmed;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TrimCase &c, std::ostream *os) { *os << c.label; }

class Trim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesAsciiWhiteSpaceFromBothEnds) {
  const TrimCase &c = GetParam();
  // Room for the text, its terminator and a sentinel the trim must not touch.
  std::string buffer = c.input + '\0' + '#';
  EXPECT_EQ(iniAllTrim(buffer.data()), 1);
  EXPECT_EQ(std::string(buffer.c_str()), c.trimmed);
  EXPECT_EQ(buffer.back(), '#');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trim,
    ::testing::Values(TrimCase{"Empty", "", ""}, TrimCase{"NothingToTrim", "a b", "a b"},
                      TrimCase{"Leading", "  a", "a"}, TrimCase{"Trailing", "a  ", "a"},
                      TrimCase{"BothEnds", " \t a b \t ", "a b"},
                      TrimCase{"InnerSpaceKept", "a \t b", "a \t b"},
                      TrimCase{"EveryAsciiSpace", " \t\n\v\f\rx\r\f\v\n\t ", "x"},
                      TrimCase{"OnlyWhiteSpace", " \t\n\v\f\r", ""}, TrimCase{"OneSpace", " ", ""},
                      TrimCase{"OtherControlsKept", "\x01x\x1f", "\x01x\x1f"},
                      // 0xA0 (Latin-1 no-break space) and 0x85 (NEL) are no ASCII space;
                      // UTF-8 sequences stay whole at either end.
                      TrimCase{"HighBytesKept", "\xa0\x85 x \x85\xa0", "\xa0\x85 x \x85\xa0"},
                      TrimCase{"Utf8AtEnds", " \xc3\xa9t\xc3\xa9 ", "\xc3\xa9t\xc3\xa9"},
                      TrimCase{"Long",
                               std::string(3, ' ') + std::string(2000, 'x') + std::string(3, ' '),
                               std::string(2000, 'x')}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(TrimRefusal, NullIsRefused) { EXPECT_EQ(iniAllTrim(nullptr), 0); }

}  // namespace
