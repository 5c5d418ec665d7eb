// iniTextLookup(): a table of (text, look-up, lines handed over), its refusals,
// a handler's stop and the heap running out; iniTextCheck(): a table of texts
// and their reasons, and agreement with the edits and the formatter that
// refuse by it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alloc_hook.h"
#include "inistore.h"

namespace {

// The reader flags nearly all cases below share. A mode such as INI_LOOKUP_EVERY or
// INI_LOOKUP_WHOLE is or-ed on top, and the one look-up that reads without continuation lines
// passes INI_READ_COMMENTS alone.
constexpr int kAll = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

// The lines handed over, one a line: "N [section]" for a header, "N
// section/name=value" for a property or a bare name, "N +value" for a
// continuation line, N the line's number.
int render(const iniLine *line, void *context) {
  // The context is the test's own string. Lines are appended over the calls, so comparing it with
  // the expected text checks the order of the lines as well as their content.
  auto *out = static_cast<std::string *>(context);
  *out += std::to_string(line->number) + " ";
  // The fields are a pointer and a length, so they are copied by length. The section appears as
  // its line's header spells it: a look-up of " SERVER" is expected to render "Server".
  const std::string section(line->section, line->sectionLength);
  if (line->kind == INI_LINE_SECTION) {
    *out += "[" + section + "]";
  } else if (line->kind == INI_LINE_CONTINUATION) {
    *out += "+" + std::string(line->value, line->valueLength);
  } else {
    *out += section + "/" + std::string(line->name, line->nameLength) + "=" +
            std::string(line->value, line->valueLength);
  }
  *out += "\n";
  // A handler's 1 asks for the next line; a 0 would end the look-up with ECANCELED, as
  // HandlerStops checks.
  return 1;
}

// One row of the table. Which of section and name are null picks what is asked: both given look up
// a name, a null name lists a section's names, and both null list the sections, or the whole text
// with INI_LOOKUP_WHOLE.
struct Lookup {
  // Also becomes the test's name through the generator at the end of the table, so it must be
  // unique and hold only letters, digits and underscores.
  const char *label;
  std::string text;
  const char *section;
  // Borrowed, not copied: what it points at must outlive the row. Literals do, and so does
  // kLongName, which lives at namespace scope for that use.
  const char *name;
  int flags;
  std::string handed;  // as render() gives it
  int error = 0;       // errno of a result of 0; 0 for a result of 1
};

// GoogleTest finds this by the argument's type when it prints a parameter, so a failure names the
// row instead of dumping the bytes of the struct.
void PrintTo(const Lookup &lookup, std::ostream *out) { *out << lookup.label; }

class TextLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(TextLookup, HandsTheLinesReadersTake) {
  const Lookup &c = GetParam();
  std::string handed;
  // Filled with 99 so that the check for INI_FAULT_NONE below shows the call wrote the report,
  // also when it fails with ENOENT.
  iniReadReport report{99, 99, 99, 99};
  // Cleared first, or a value left by an earlier call could pass for the one expected here.
  errno = 0;
  const int result = iniTextLookup(c.text.data(), c.text.size(), c.flags, c.section, c.name, render,
                                   &handed, &report);
  EXPECT_EQ(result, c.error == 0 ? 1 : 0);
  if (c.error != 0) {
    EXPECT_EQ(errno, c.error);
  }
  // Compared on failure too: the rows with an error expect the empty string, so a failed look-up
  // may not have handed over a line.
  EXPECT_EQ(handed, c.handed);
  // A name or section that is not found is an answer about a well-formed text, so even the ENOENT
  // rows expect no fault.
  EXPECT_EQ(report.fault, INI_FAULT_NONE);
  // Without a handler, the same answer.
  EXPECT_EQ(iniTextLookup(c.text.data(), c.text.size(), c.flags, c.section, c.name, nullptr,
                          nullptr, nullptr),
            result);
}

const std::string kLongName(1001, 'N');
const std::string kServer =
    "# servers\n[server]\nhost = a\nport=1\n\n[client]\nport=2\n[Server]\n  PORT = 3\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, TextLookup,
    ::testing::Values(
        Lookup{"LastInAnySectionOfTheName", kServer, " SERVER", "port ", kAll, "9 Server/PORT=3\n"},
        Lookup{"OnlyOccurrence", kServer, "client", "port", kAll, "7 client/port=2\n"},
        Lookup{"AbsentName", kServer, "server", "user", kAll, "", ENOENT},
        Lookup{"AbsentSection", kServer, "proxy", "port", kAll, "", ENOENT},
        Lookup{"CommentIsNoOccurrence", kServer, "", "# servers", kAll, "", ENOENT},
        Lookup{"NameNoLineHoldsIsAbsent", "[s]\na=1\n", "s", "a=1", kAll, "", ENOENT},
        Lookup{"HeaderIsNoOccurrence", "[s]\n", "s", "[s]", kAll, "", ENOENT},
        Lookup{"EmptySectionBeforeTheFirstHeaderAndBrackets", "k=1\n[s]\nk=2\n[]\nk=3\n[t]\n", "",
               "k", kAll, "5 /k=3\n"},
        Lookup{"WithContinuationLines", "[s]\nk = 1\n  two\n  three\nj=0\n", "s", "k", kAll,
               "2 s/k=1\n3 +two\n4 +three\n"},
        Lookup{"ContinuationsOnlyWithTheirFlag", "[s]\nk = 1\n  two = 2\n", "s", "k",
               INI_READ_COMMENTS, "2 s/k=1\n"},
        Lookup{"BareName", "[mysqld]\nskip-name-resolve\n", "mysqld", "SKIP-name-resolve", kAll,
               "2 mysqld/skip-name-resolve=\n"},
        Lookup{"LongNameWhole",
               "[s]\n" + std::string(1001, 'n') + "=1\n" + std::string(1000, 'n') + "=2\n", "s",
               kLongName.c_str(), kAll, "2 s/" + std::string(1001, 'n') + "=1\n"},
        Lookup{"LineBeginningWithTheMarksBytes", "[s]\n\xEF\xBB\xBFk = 1\n  more\n", "s",
               "\xEF\xBB\xBFk", kAll, "2 s/\xEF\xBB\xBFk=1\n3 +more\n"},
        Lookup{"FirstLineAfterTheMark", "\xEF\xBB\xBFk = 1\n  more\n", "", "k", kAll,
               "1 /k=1\n2 +more\n"},
        Lookup{"EveryInTheTextsOrder", "[s]\nk=1\n[t]\nk=0\n[S]\nK = 2\n  more\nk=3\n", "s", "k",
               kAll | INI_LOOKUP_EVERY, "2 s/k=1\n6 S/K=2\n7 +more\n8 S/k=3\n"},
        Lookup{"EveryOfNothing", "[s]\nk=1\n", "s", "j", kAll | INI_LOOKUP_EVERY, "", ENOENT},
        Lookup{"NamesOnceAsFirstSpeltWithTheLastValue",
               "[s]\n; note\nb=1\na=2\n  more\n[t]\nc=0\n[s]\nB = 3\n", "s", nullptr, kAll,
               "9 s/b=3\n4 s/a=2\n5 +more\n"},
        Lookup{"NamesOfAnEmptySection", "[s]\n; note\n[t]\nc=0\n", "s", nullptr, kAll, ""},
        Lookup{"NamesOfAnAbsentSection", "[s]\n", "t", nullptr, kAll, "", ENOENT},
        Lookup{"NamesBeforeTheFirstHeader", "# c\na=1\n[s]\n", "", nullptr, kAll, "2 /a=1\n"},
        Lookup{"NoPropertyBeforeTheFirstHeader", "# c\n[s]\n", "", nullptr, kAll, "", ENOENT},
        Lookup{"SectionsOnceAsFirstSpelt", "a=1\n[s]\n[t]\n[]\nb=2\n[S] ; again\n", nullptr,
               nullptr, kAll, "2 [s]\n3 [t]\n4 []\n"},
        Lookup{"SectionsOfAnEmptyText", "", nullptr, nullptr, kAll, ""},
        Lookup{"WholeEmptyNameFirstThenEachSectionWithItsNames",
               "a=1\n[s]\nk=1\n  more\n[t]\n[]\nb=2\n[S]\nK = 3\nj=0\n", nullptr, nullptr,
               kAll | INI_LOOKUP_WHOLE, "6 []\n1 /a=1\n7 /b=2\n2 [s]\n9 S/k=3\n10 S/j=0\n5 [t]\n"},
        Lookup{"WholeWithoutLinesBeforeTheFirstHeader", "# c\n[s]\nk=1\n  more\n[u]\n", nullptr,
               nullptr, kAll | INI_LOOKUP_WHOLE, "2 [s]\n3 s/k=1\n4 +more\n5 [u]\n"},
        Lookup{"WholeNamesBeforeTheFirstHeaderOnly", "a=1\n", nullptr, nullptr,
               kAll | INI_LOOKUP_WHOLE, "1 /a=1\n"},
        Lookup{"WholeOfAnEmptyText", "", nullptr, nullptr, kAll | INI_LOOKUP_WHOLE, ""},
        Lookup{"CrLfLines", "[s]\r\nk = 1\r\n  more\r\n", "s", "k", kAll, "2 s/k=1\n3 +more\n"}),
    [](const auto &info) { return std::string(info.param.label); });

// A fault anywhere, also after the occurrence, and nothing is handed over.
TEST(TextLookupRefusal, FaultAnywhereHandsNothing) {
  const std::string text = "[s]\nk=1\n[broken\n";
  // "k" takes the path of a single look-up and null that of a listing. The cast gives both entries
  // one type, without which the loop's list could not be deduced.
  for (const char *name : {"k", static_cast<const char *>(nullptr)}) {
    std::string handed;
    iniReadReport report{};
    errno = 0;
    EXPECT_EQ(iniTextLookup(text.data(), text.size(), kAll, "s", name, render, &handed, &report),
              0);
    EXPECT_EQ(errno, EBADMSG);
    EXPECT_EQ(report.fault, INI_FAULT_UNCLOSED_SECTION);
    EXPECT_EQ(report.line, 3U);
    EXPECT_EQ(handed, "");
  }
}

TEST(TextLookupRefusal, InvalidArguments) {
  const char text[] = "[s]\nk=1\n";
  iniReadReport report{};
  // Each row breaks one rule: a null text with a length, a name without a section, a flag the
  // look-up does not take, and INI_LOOKUP_EVERY without a name. The length 8 leaves out the
  // literal's closing zero byte.
  struct {
    const char *text;
    std::size_t length;
    const char *section;
    const char *name;
    int flags;
  } const cases[] = {{nullptr, 1, "s", "k", kAll},
                     {text, 8, nullptr, "k", kAll},
                     {text, 8, "s", "k", 64},
                     {text, 8, "s", nullptr, kAll | INI_LOOKUP_EVERY}};
  for (const auto &c : cases) {
    errno = 0;
    EXPECT_EQ(
        iniTextLookup(c.text, c.length, c.flags, c.section, c.name, nullptr, nullptr, &report), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(report.fault, INI_FAULT_INVALID);
  }
  // A null text is refused only with a length. With length 0 it is an empty text, whose listing of
  // sections succeeds with nothing to hand over.
  EXPECT_EQ(iniTextLookup(nullptr, 0, kAll, nullptr, nullptr, nullptr, nullptr, &report), 1);
}

// A handler's 0 stops the look-up at that line, in every mode.
TEST(TextLookupRefusal, HandlerStops) {
  const std::string text = "[s]\na=1\n  more\nb=2\n";
  struct {
    const char *name;
    int flags;
    std::size_t line;
  } const cases[] = {{"a", kAll, 2}, {"a", kAll | INI_LOOKUP_EVERY, 2}, {nullptr, kAll, 2}};
  for (const auto &c : cases) {
    int calls = 0;
    iniReadReport report{};
    errno = 0;
    EXPECT_EQ(iniTextLookup(
                  text.data(), text.size(), c.flags, "s", c.name,
                  [](const iniLine *, void *context) {
                    // The lambda captures nothing, as it must convert to a plain function pointer,
                    // so the count travels through the context.
                    ++*static_cast<int *>(context);
                    return 0;
                  },
                  &calls, &report),
              0);
    // ECANCELED tells a stop by the handler from a name that is not found, which also returns 0
    // but with ENOENT.
    EXPECT_EQ(errno, ECANCELED);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(report.line, c.line);
  }
}

// A look-up of a name takes nothing from the heap; a listing gives back all
// it takes, and gives ENOMEM when the heap gives nothing.
TEST(TextLookupAllocation, ListingsGiveBackWhatTheyTake) {
  std::string text = "[s]\n";
  // Each round adds a name to s and a new section, then opens s again. The text ends with 200
  // names in s and 201 different sections, so both listings have much to hold.
  for (int i = 0; i < 200; ++i) {
    text += "k" + std::to_string(i) + "=1\n[t" + std::to_string(i) + "]\n[s]\n";
  }
  // Reset after the text is built, so that building it cannot count against the look-up.
  alloc_hook::reset();
  EXPECT_EQ(iniTextLookup(text.data(), text.size(), kAll, "s", "k7", nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(alloc_hook::calls(), 0U);
  // "s" lists the names of one section, null lists the sections.
  for (const char *section : {"s", static_cast<const char *>(nullptr)}) {
    alloc_hook::reset();
    EXPECT_EQ(
        iniTextLookup(text.data(), text.size(), kAll, section, nullptr, nullptr, nullptr, nullptr),
        1);
    EXPECT_GT(alloc_hook::calls(), 0U);
    EXPECT_EQ(alloc_hook::live(), 0);
    // Moves the failure to a later allocation each round, so that giving back is checked with
    // different amounts already taken. Each round expects ENOMEM, so the text must stay large
    // enough for both listings to reach the failing allocation.
    for (std::size_t after = 0; after < 4; ++after) {
      alloc_hook::reset();
      alloc_hook::failAfter(after);
      iniReadReport report{};
      errno = 0;
      EXPECT_EQ(iniTextLookup(text.data(), text.size(), kAll, section, nullptr, nullptr, nullptr,
                              &report),
                0);
      EXPECT_EQ(errno, ENOMEM);
      EXPECT_EQ(report.fault, INI_FAULT_NO_MEMORY);
      EXPECT_EQ(alloc_hook::live(), 0);
      // Lifted before the next round, or the failure would outlast the call it is meant for.
      alloc_hook::cancelFailure();
    }
  }
}

struct Check {
  const char *label;
  int part;
  // A std::string with its own length, so that a row can hold a NUL byte: SectionWithNul passes 3
  // explicitly, since the literal alone would end after "a".
  std::string text;
  int reason;
};

void PrintTo(const Check &check, std::ostream *out) { *out << check.label; }

class TextCheck : public ::testing::TestWithParam<Check> {};

// When several reasons apply, their rank decides, not their place in the text: "[a\n" as a name
// gives INI_CHECK_LINE_END although the bracket comes first, and "#a=b" gives
// INI_CHECK_COMMENT_START rather than INI_CHECK_SEPARATOR.
TEST_P(TextCheck, GivesTheFirstReason) {
  const Check &c = GetParam();
  EXPECT_EQ(iniTextCheck(c.part, c.text.data(), c.text.size(), kAll), c.reason);
}

// The same byte can fit one part and not another: ']' is refused in a section but taken in a
// value, and '=' is refused in a name but taken in a section. White space counts only at the ends,
// where a carriage return is white space too.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextCheck,
    ::testing::Values(
        Check{"EmptySection", INI_PART_SECTION, "", INI_CHECK_FITS},
        Check{"Section", INI_PART_SECTION, "remote \"origin\" = [x] #", INI_CHECK_SECTION_END},
        Check{"SectionOfAnyBytes", INI_PART_SECTION, "a=b;#[\xEF\xBB\xBF\x7F", INI_CHECK_FITS},
        Check{"SectionWithLineFeed", INI_PART_SECTION, "a\nb]", INI_CHECK_LINE_END},
        Check{"SectionWithNul", INI_PART_SECTION, std::string("a\0]", 3), INI_CHECK_NUL},
        Check{"SectionWithSpaceAtAnEnd", INI_PART_SECTION, "a ", INI_CHECK_SPACE},
        Check{"SectionWithSpaceInside", INI_PART_SECTION, "a b", INI_CHECK_FITS},
        Check{"Name", INI_PART_NAME, "skip-name-resolve", INI_CHECK_FITS},
        Check{"NameOfAHeader", INI_PART_NAME, "[a=b", INI_CHECK_HEADER_START},
        Check{"NameOfAComment", INI_PART_NAME, "#a=b", INI_CHECK_COMMENT_START},
        Check{"NameOfASemicolonComment", INI_PART_NAME, ";a", INI_CHECK_COMMENT_START},
        Check{"NameWithEquals", INI_PART_NAME, "a=b", INI_CHECK_SEPARATOR},
        Check{"NameWithBracketsInside", INI_PART_NAME, "a[1]#;", INI_CHECK_FITS},
        Check{"NameWithTabAtTheStart", INI_PART_NAME, "\ta", INI_CHECK_SPACE},
        Check{"NameWithLineFeedAtTheEnd", INI_PART_NAME, "[a\n", INI_CHECK_LINE_END},
        Check{"Value", INI_PART_VALUE, "[x] = ; # ]", INI_CHECK_FITS},
        Check{"ValueWithCarriageReturnAtTheEnd", INI_PART_VALUE, "x\r", INI_CHECK_SPACE},
        Check{"ValueWithLineFeed", INI_PART_VALUE, "1\n2", INI_CHECK_LINE_END}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(TextCheckRefusal, InvalidArguments) {
  errno = 0;
  // -1 marks a refused call and is no reason code; errno is set with it. The part 3 is none of the
  // three parts.
  EXPECT_EQ(iniTextCheck(3, "a", 1, 0), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(iniTextCheck(INI_PART_NAME, nullptr, 1, 0), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(iniTextCheck(INI_PART_NAME, "a", 1, 64), -1);
  EXPECT_EQ(errno, EINVAL);
  // A null text of length 0 is the empty text, and the check lets it fit even as a name.
  EXPECT_EQ(iniTextCheck(INI_PART_NAME, nullptr, 0, 0), INI_CHECK_FITS);
}

// The edits and the formatter refuse exactly what the check refuses: a set of
// a section, name or value holding one of these bytes, and a handle whose
// record holds it (a name that begins with ';' or '#' with a value is a
// comment with a value, which the formatter refuses too).
TEST(TextCheckAgreement, EditsAndFormatterRefuseWhatTheCheckRefuses) {
  // Thirteen bytes, tried as first and last, give 169 texts for each part. NUL is not among them,
  // because the edit and the record take strings that end at one.
  const std::string bytes = "a\t \n\r=[];#\x01\xEF\x80";
  // Relies on the three part constants being consecutive, with INI_PART_NAME between the other
  // two.
  for (int part = INI_PART_SECTION; part <= INI_PART_VALUE; ++part) {
    for (const char first : bytes) {
      for (const char last : bytes) {
        // The x in the middle keeps the text from being empty once its ends are trimmed.
        const std::string text = std::string(1, first) + "x" + std::string(1, last);
        const int reason = iniTextCheck(part, text.data(), text.size(), kAll);
        SCOPED_TRACE(::testing::PrintToString(text) + " as part " + std::to_string(part));

        iniFile *ini = iniFileCreate();
        ASSERT_NE(ini, nullptr);
        ASSERT_EQ(iniSectionInsert(ini, "s"), 1);
        ASSERT_EQ(iniPropertyInsert(ini, "k", "v"), 1);
        char *field = part == INI_PART_SECTION ? ini->firstSection->name
                      : part == INI_PART_NAME  ? ini->firstSection->firstProperty->name
                                               : ini->firstSection->firstProperty->value;
        // Written straight into the record, so that the formatter meets the text untrimmed. The
        // copy is 4 bytes with the terminator, which the field must have room for.
        std::memcpy(field, text.c_str(), text.size() + 1);
        char *formatted = iniFileFormat(ini, nullptr);
        EXPECT_EQ(formatted != nullptr, reason == INI_CHECK_FITS);
        std::free(formatted);
        iniFileRelease(ini);

        // The edits take the text trimmed, and refuse a LF anywhere.
        const char *section = part == INI_PART_SECTION ? text.c_str() : "s";
        const char *name = part == INI_PART_NAME ? text.c_str() : "k";
        const char *value = part == INI_PART_VALUE ? text.c_str() : "v";
        std::string trimmed = text;
        ASSERT_EQ(iniAllTrim(trimmed.data()), 1);
        // The trim works in place on the characters and leaves the std::string's size as it was,
        // so the size is cut to the new terminator before the check reads it.
        trimmed.resize(std::strlen(trimmed.c_str()));
        // Here the edits differ from the formatter. "ax " is refused by the check as it stands but
        // fits once trimmed to "ax", so the edit succeeds. "ax\n" would trim to "ax" as well, yet
        // the edit refuses it, hence the search in the untrimmed text.
        const bool fits =
            text.find('\n') == std::string::npos &&
            iniTextCheck(part, trimmed.data(), trimmed.size(), kAll) == INI_CHECK_FITS;
        char *edited = iniTextSet("[s]\nk=v\n", 8, kAll, section, name, value, nullptr, nullptr);
        EXPECT_EQ(edited != nullptr, fits);
        std::free(edited);
      }
    }
  }
}

// The whole listing: only without a section; the heap running out gives
// ENOMEM and keeps nothing.
TEST(TextLookupWhole, RefusalsAndTheHeapRunningOut) {
  std::string text = "a=0\n";
  // A hundred properties over 40 section names: s0 to s19 get three headers each and s20 to s39
  // two, so the listing has to gather sections from scattered places.
  for (int i = 0; i < 100; ++i) {
    text += "[s" + std::to_string(i % 40) + "]\nk" + std::to_string(i) + "=1\n";
  }
  errno = 0;
  EXPECT_EQ(iniTextLookup(text.data(), text.size(), kAll | INI_LOOKUP_WHOLE, "s1", nullptr, nullptr,
                          nullptr, nullptr),
            0);
  EXPECT_EQ(errno, EINVAL);
  std::string handed;
  // The same call succeeds with the heap intact, so the failures below come from the heap and not
  // from the text or the flags.
  ASSERT_EQ(iniTextLookup(text.data(), text.size(), kAll | INI_LOOKUP_WHOLE, nullptr, nullptr,
                          render, &handed, nullptr),
            1);
  for (std::size_t after = 0; after < 6; ++after) {
    alloc_hook::reset();
    alloc_hook::failAfter(after);
    iniReadReport report{};
    std::string partial;
    errno = 0;
    EXPECT_EQ(iniTextLookup(text.data(), text.size(), kAll | INI_LOOKUP_WHOLE, nullptr, nullptr,
                            render, &partial, &report),
              0);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(report.fault, INI_FAULT_NO_MEMORY);
    alloc_hook::cancelFailure();
    // Checked after each failing round, whatever had been taken before the failure: nothing may
    // still be held.
    EXPECT_EQ(alloc_hook::live(), 0);
  }
}

}  // namespace
