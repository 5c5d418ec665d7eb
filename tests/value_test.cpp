// The typed values (iniValueLong, iniValueDouble, iniValueBool), with a comma
// locale where one can be made, and iniFaultText.
#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "inistore.h"

namespace {

// newlocale() is not used with LOCPATH: glibc 2.36 loses its list of paths.
char *setNumericLocale(const char *name) { return std::setlocale(LC_NUMERIC, name); }

// A case of a conversion: the text, then 0 with the number or the errno of
// the refusal.
template <typename T>
struct ValueCase {
  const char *label;
  const char *text;
  // 0 marks a text that converts; any other value is the errno expected with the refusal.
  int error;
  // Compared on success only. Refused rows hold a 0 that is not read, as the result is then
  // compared with the untouched marker.
  T number;
};

// GoogleTest prints a parameter through this operator, found because it shares the namespace of
// ValueCase, so a failure shows the label.
template <typename T>
std::ostream &operator<<(std::ostream &out, const ValueCase<T> &c) {
  return out << c.label;
}

// Gives each row's label as its test name, so labels must be unique within a table and hold only
// letters, digits and underscores. The tables name the instance, as in labelOf<double>, because T
// cannot be deduced where the function is merely passed along.
template <typename T>
std::string labelOf(const ::testing::TestParamInfo<ValueCase<T>> &info) {
  return info.param.label;
}

// The result is stored on success only, and errno is set on refusal only.
template <typename T, typename Convert>
void expectConversion(const ValueCase<T> &c, Convert convert, T untouched) {
  // Starts at a value that no row expects (77 in all three tables). A conversion that reports
  // success without storing is caught, and so is one that stores and then refuses.
  T number = untouched;
  // An arbitrary marker: success has to leave it as it is, not set errno to 0.
  errno = 1234;
  const int result = convert(c.text, &number);
  if (c.error == 0) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(errno, 1234);
    // An exact comparison, for doubles too, so a result off by one unit in the last place fails.
    // It cannot tell -0.0 from 0.0, which DoubleSign checks instead.
    EXPECT_EQ(number, c.number);
  } else {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errno, c.error);
    EXPECT_EQ(number, untouched);
  }
}

using LongCase = ValueCase<long long>;
class Long : public ::testing::TestWithParam<LongCase> {};
// T is deduced from the row and from the marker, and both must agree: a plain 77 would not compile
// here, nor in the Double test.
TEST_P(Long, Converts) { expectConversion(GetParam(), iniValueLong, 77LL); }
// The range is tried at both ends and one step past each. The smallest value has a magnitude one
// greater than the largest, so -9223372036854775808 must convert although its digits without the
// sign are out of range. A leading zero does not mean octal: "010" is ten. Signs, spaces,
// separators and non-ASCII digits are refused wherever the whole text is not one optional sign and
// decimal digits.
INSTANTIATE_TEST_SUITE_P(
    Table, Long,
    ::testing::Values(
        LongCase{"zero", "0", 0, 0}, LongCase{"minus_zero", "-0", 0, 0},
        LongCase{"plus", "+5", 0, 5}, LongCase{"minus", "-42", 0, -42},
        LongCase{"leading_zero_is_decimal", "010", 0, 10},
        LongCase{"many_leading_zeros", "0000000000000000000000001", 0, 1},
        LongCase{"max", "9223372036854775807", 0, LLONG_MAX},
        LongCase{"one_past_max", "9223372036854775808", ERANGE, 0},
        LongCase{"min", "-9223372036854775808", 0, LLONG_MIN},
        LongCase{"one_past_min", "-9223372036854775809", ERANGE, 0},
        LongCase{"far_past_max", "99999999999999999999999", ERANGE, 0},
        LongCase{"empty", "", EINVAL, 0}, LongCase{"sign_alone", "-", EINVAL, 0},
        LongCase{"plus_alone", "+", EINVAL, 0}, LongCase{"space_before", " 1", EINVAL, 0},
        LongCase{"space_after", "1 ", EINVAL, 0}, LongCase{"hexadecimal", "0x10", EINVAL, 0},
        LongCase{"exponent", "1e3", EINVAL, 0}, LongCase{"point", "1.0", EINVAL, 0},
        LongCase{"two_signs", "+-1", EINVAL, 0}, LongCase{"sign_after", "1-", EINVAL, 0},
        LongCase{"separator", "1_000", EINVAL, 0},
        LongCase{"arabic_indic_digit", "\xD9\xA1", EINVAL, 0}),
    labelOf<long long>);

using DoubleCase = ValueCase<double>;
class Double : public ::testing::TestWithParam<DoubleCase> {};
TEST_P(Double, Converts) { expectConversion(GetParam(), iniValueDouble, 77.0); }
// Too large and too small are treated differently: 1e309 is refused with ERANGE, while 1e-400
// succeeds as 0.0 and leaves errno alone. 1.7976931348623159e308 looks close to DBL_MAX but rounds
// past it, so it is refused as well. The hard_rounding row lies just below the smallest normal
// double. Hexadecimal, inf and nan, which strtod accepts, must give EINVAL, as must spaces at
// either end.
INSTANTIATE_TEST_SUITE_P(
    Table, Double,
    ::testing::Values(
        DoubleCase{"point", "1.5", 0, 1.5}, DoubleCase{"integer", "42", 0, 42.0},
        DoubleCase{"exponent", "1e3", 0, 1000.0}, DoubleCase{"signs", "+1E+2", 0, 100.0},
        DoubleCase{"negative_exponent", "-25e-1", 0, -2.5},
        DoubleCase{"no_whole_part", ".5", 0, 0.5}, DoubleCase{"no_fraction", "5.", 0, 5.0},
        DoubleCase{"leading_zero", "010", 0, 10.0}, DoubleCase{"rounded_correctly", "0.1", 0, 0.1},
        DoubleCase{"hard_rounding", "2.2250738585072011e-308", 0, 2.2250738585072011e-308},
        DoubleCase{"max", "1.7976931348623157e308", 0, DBL_MAX},
        DoubleCase{"past_max", "1.7976931348623159e308", ERANGE, 0},
        DoubleCase{"overflow", "1e309", ERANGE, 0},
        DoubleCase{"negative_overflow", "-1e309", ERANGE, 0},
        DoubleCase{"subnormal", "4.9406564584124654e-324", 0, 4.9406564584124654e-324},
        DoubleCase{"underflow_to_zero", "1e-400", 0, 0.0},
        DoubleCase{"hexadecimal", "0x10", EINVAL, 0}, DoubleCase{"inf", "inf", EINVAL, 0},
        DoubleCase{"infinity", "-Infinity", EINVAL, 0}, DoubleCase{"nan", "nan", EINVAL, 0},
        DoubleCase{"empty", "", EINVAL, 0}, DoubleCase{"point_alone", ".", EINVAL, 0},
        DoubleCase{"exponent_alone", "e5", EINVAL, 0},
        DoubleCase{"exponent_without_digits", "1e", EINVAL, 0},
        DoubleCase{"exponent_sign_alone", "1e+", EINVAL, 0},
        DoubleCase{"space_before", " 1.5", EINVAL, 0}, DoubleCase{"space_after", "1.5 ", EINVAL, 0},
        DoubleCase{"comma", "1,5", EINVAL, 0}, DoubleCase{"two_points", "1.2.3", EINVAL, 0}),
    labelOf<double>);

TEST(DoubleSign, MinusZeroKeepsItsSign) {
  double number = 1;
  ASSERT_EQ(iniValueDouble("-0.0", &number), 1);
  EXPECT_EQ(number, 0.0);
  // Needed because -0.0 == 0.0 holds, so the comparison above would pass for a lost sign too.
  EXPECT_TRUE(std::signbit(number));
}

using BoolCase = ValueCase<int>;
class Bool : public ::testing::TestWithParam<BoolCase> {};
TEST_P(Bool, Converts) { expectConversion(GetParam(), iniValueBool, 77); }
// The whole text must be one of the eight words, in any mix of cases: "oFf" is 0, but "tru",
// "yess" and "on " are refused. Numbers are not read as such, so "2" and "01" are refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, Bool,
    ::testing::Values(BoolCase{"true_", "true", 0, 1}, BoolCase{"yes", "yes", 0, 1},
                      BoolCase{"on", "on", 0, 1}, BoolCase{"one", "1", 0, 1},
                      BoolCase{"false_", "false", 0, 0}, BoolCase{"no", "no", 0, 0},
                      BoolCase{"off", "off", 0, 0}, BoolCase{"zero", "0", 0, 0},
                      BoolCase{"upper_case", "TRUE", 0, 1}, BoolCase{"mixed_case", "oFf", 0, 0},
                      BoolCase{"capital", "Yes", 0, 1}, BoolCase{"empty", "", EINVAL, 0},
                      BoolCase{"prefix", "tru", EINVAL, 0}, BoolCase{"longer", "yess", EINVAL, 0},
                      BoolCase{"letter", "y", EINVAL, 0}, BoolCase{"two", "2", EINVAL, 0},
                      BoolCase{"leading_zero", "01", EINVAL, 0},
                      BoolCase{"space_after", "on ", EINVAL, 0},
                      BoolCase{"space_before", " no", EINVAL, 0},
                      BoolCase{"latin1_capital", "\xC3\x96N", EINVAL, 0}),
    labelOf<int>);

TEST(ValueRefusals, NullTextOrResult) {
  long long number = 0;
  double real = 0;
  int truth = 0;
  // Even steps pass a null text, odd steps a null result. The text "1" converts under all three
  // routines, so the null result is the only ground for refusal. The last branch takes every step
  // from 5 on: a further call needs its own condition as well as a higher bound.
  for (int step = 0; step < 6; ++step) {
    errno = 0;
    const int result = step == 0   ? iniValueLong(nullptr, &number)
                       : step == 1 ? iniValueLong("1", nullptr)
                       : step == 2 ? iniValueDouble(nullptr, &real)
                       : step == 3 ? iniValueDouble("1", nullptr)
                       : step == 4 ? iniValueBool(nullptr, &truth)
                                   : iniValueBool("1", nullptr);
    EXPECT_EQ(result, 0) << step;
    EXPECT_EQ(errno, EINVAL) << step;
  }
}

// A locale whose decimal point is a comma, made with localedef into a scratch
// directory; empty when this machine cannot make one.
std::string commaLocaleDirectory() {
  if (access("/usr/share/i18n/locales/de_DE", R_OK) != 0) {
    return "";
  }
  // An array, not a pointer to a literal, because mkdtemp writes the name it chose over the X's.
  char dir[] = "/tmp/inistore-locale-XXXXXX";
  if (mkdtemp(dir) == nullptr) {
    return "";
  }
  // The output's name, de_DE.UTF-8, has to match the one the test passes to setNumericLocale,
  // which looks it up under LOCPATH.
  const std::string command =
      std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    return "";
  }
  return dir;
}

// Under a comma LC_NUMERIC, for the process and for a thread of its own,
// "1.5" still reads as 1.5 and "1,5" is still refused.
TEST(DoubleLocale, CommaLocaleReadsAPoint) {
  const std::string dir = commaLocaleDirectory();
  // The order matters: LOCPATH has to be set before the locale is asked for, since setlocale
  // searches there.
  if (dir.empty() || setenv("LOCPATH", dir.c_str(), 1) != 0 ||
      setNumericLocale("de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a comma could be made (localedef, de_DE)";
  }
  ASSERT_STREQ(localeconv()->decimal_point, ",");
  double number = 0;
  EXPECT_EQ(iniValueDouble("1.5", &number), 1);
  EXPECT_EQ(number, 1.5);
  EXPECT_EQ(iniValueDouble("1,5", &number), 0);
  // A control: strtod follows the locale, so it reads "1,5" as 1.5 only if the comma was in force
  // during the checks above.
  EXPECT_EQ(std::strtod("1,5", nullptr), 1.5) << "the comma locale is not in effect";
  // Copies the global locale while it still has the comma, so this must come before the return to
  // "C". With the process back in "C", the comma in the thread below can come only from uselocale.
  const locale_t comma = duplocale(LC_GLOBAL_LOCALE);
  setNumericLocale("C");

  ASSERT_NE(comma, static_cast<locale_t>(nullptr));
  double inThread = 0;
  double threadStrtod = 0;
  // The thread only stores its results, and they are checked after join(). Joining at once also
  // keeps the captured locals alive while the thread uses them.
  std::thread([&] {
    uselocale(comma);
    iniValueDouble("2.25e1", &inThread);
    threadStrtod = std::strtod("2,25", nullptr);
    // Lets go of the copy before it is freed below; a locale still in use by a thread must not be
    // freed.
    uselocale(LC_GLOBAL_LOCALE);
  }).join();
  freelocale(comma);
  EXPECT_EQ(inThread, 22.5);
  EXPECT_EQ(threadStrtod, 2.25) << "the thread's comma locale is not in effect";
  unsetenv("LOCPATH");
  // dir cannot be empty here, since an empty one has already led to the skip.
  std::system(("rm -rf " + dir).c_str());
}

TEST(FaultText, EveryFaultHasItsOwnText) {
  EXPECT_STREQ(iniFaultText(INI_FAULT_NO_EQUALS), "property line without '='");
  EXPECT_STREQ(iniFaultText(INI_FAULT_UNCLOSED_SECTION), "section header without ']'");
  EXPECT_STREQ(iniFaultText(INI_FAULT_TEXT_AFTER_SECTION),
               "text after the ']' of a section header");
  EXPECT_STREQ(iniFaultText(INI_FAULT_NUL), "NUL byte");
  EXPECT_STREQ(iniFaultText(INI_FAULT_NO_MEMORY), "out of memory");
  // The faults of the profiles too, the last of the enum included.
  std::set<std::string> texts;
  // Relies on the faults being numbered without gaps, with INI_FAULT_HEADER_CONTINUES the last. A
  // fault added after it needs this bound and the ones below moved.
  for (int fault = INI_FAULT_NONE; fault <= INI_FAULT_HEADER_CONTINUES; ++fault) {
    // Ends the test on null, from which the string on the next line could not be built.
    ASSERT_NE(iniFaultText(fault), nullptr);
    texts.insert(iniFaultText(fault));
  }
  // The set drops repeats, so the count is right only if no two faults share a text. One fault
  // lacking its own text would still add "unknown fault" as a distinct entry, which is why the
  // next line looks for that.
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(INI_FAULT_HEADER_CONTINUES + 1));
  EXPECT_EQ(texts.count("unknown fault"), 0u);
  // The values just outside either end, then the extremes of int, so both a lower and an upper
  // bound are needed to pass.
  for (int unknown : {-1, INI_FAULT_HEADER_CONTINUES + 1, INT_MAX, INT_MIN}) {
    EXPECT_STREQ(iniFaultText(unknown), "unknown fault") << unknown;
  }
}

}  // namespace
