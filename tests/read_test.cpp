/*
 * Holds the reader to outcomes written out by hand, for text in memory and for the same text
 * coming through a pipe. One table of texts drives two tests, so iniFileParse() and the pipe read
 * by iniFileRead() must agree on each row, wherever the text is split. The remaining tests put a
 * text right before an unreadable page, pass arguments that must be refused, and let the heap run
 * out at a chosen allocation. The counters of alloc_hook are shared state: a test resets them
 * before the parse it measures, and cancels a failure it armed that the parse may not have
 * reached.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "read_support.h"

namespace {

// ---- the dialect ---------------------------------------------------------

struct DialectCase {
  // Also the name of the test, through the lambda at the end of the table, so GoogleTest needs it
  // unique and made of letters, digits and underscores.
  const char *label;
  // A std::string and not a C string, because rows hold NUL bytes that must reach the reader.
  std::string text;
  int flags;
  Outcome expected;
};

// GoogleTest finds this by the argument's namespace. Printing the label alone keeps a failure
// readable for rows of up to 100000 letters.
void PrintTo(const DialectCase &c, std::ostream *os) { *os << c.label; }

// A row that is read whole. The line stays 0, which observe() also demands of every read that
// returns a handle.
DialectCase read(const char *label, std::string text, Sections sections, int flags = 0) {
  return {label, std::move(text), flags, {INI_FAULT_NONE, 0, 0, 0, std::move(sections)}};
}

DialectCase fault(const char *label, std::string text, int fault, std::size_t line, int flags = 0) {
  return {label, std::move(text), flags, {fault, line, 0, 0, {}}};
}

DialectCase cut(const char *label, std::string text, Sections sections, std::size_t cutTexts,
                std::size_t firstCutLine) {
  return {label, std::move(text), 0, {INI_FAULT_NONE, 0, cutTexts, firstCutLine, sections}};
}

// Takes the size because a conversion from a literal would stop at the first NUL: bytes("k=v\0w",
// 5) keeps all five bytes.
std::string bytes(const char *text, std::size_t size) { return std::string(text, size); }

// The alphabet over and over, so a text that lost or gained a byte at a seam differs from the
// expected one. A shorter result is a prefix of a longer one, which is why letters(1500), once
// cut, can be compared with k1000.
std::string letters(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}

// The longest text that is stored uncut; rows add one character to it to cross the limit.
const std::string k1000 = letters(INI_TEXT_MAX);
// The UTF-8 byte order mark. It is skipped once, at the very start of a text; a second one, or one
// after a line feed, belongs to the data.
const std::string kBom = "\xEF\xBB\xBF";
// Read by two rows, without and with INI_READ_COMMENTS. Dropped, the two leading comments leave no
// trace; kept, they open an unnamed section before [a]. The value of k keeps its semicolon in
// both.
const char *const kComments = "; c1\n# c2\n[a]\n  ; c3  \nk=v ; not a comment\n";

class Dialect : public ::testing::TestWithParam<DialectCase> {};

// The text in a block of exactly its length: a read past it is caught by the
// sanitizers and valgrind.
TEST_P(Dialect, ParseGivesTheExpectedHandle) {
  const DialectCase &c = GetParam();
  // The row's own string would not do: it has a NUL after its last byte, so a read one past the
  // end would go unnoticed.
  const std::vector<char> text(c.text.begin(), c.text.end());
  iniReadReport report{};
  // The counters and errno are cleared right before the parse, so that what is checked after it
  // comes from this call.
  alloc_hook::reset();
  errno = 0;
  iniFile *ini = iniFileParse(text.data(), text.size(), c.flags, &report);
  // Taken before the handle is observed and released, so that it counts the parse alone.
  const std::size_t allocations = alloc_hook::calls();
  if (ini == nullptr) {
    // Each failing row fails for its text, and that has an errno of its own, apart from the EINVAL
    // and ENOMEM of the tests further down.
    EXPECT_EQ(errno, EBADMSG);
  }
  // Releases the handle, if there is one. No block may be live after this on either path: a failed
  // parse must have given back its own.
  const Outcome outcome = takeOutcome(ini, report);
  EXPECT_EQ(outcome, c.expected);
  EXPECT_EQ(alloc_hook::live(), 0);
  if (ini != nullptr) {
    // The handle and its records, and no other block: no copy of a line.
    EXPECT_EQ(allocations, 1 + records(outcome));
  }
}

// Every split of the text into two pieces, and the text a byte at a time,
// read the same as the text whole.
TEST_P(Dialect, PiecesReadAsTheWholeText) {
  const DialectCase &c = GetParam();
  const std::size_t size = c.text.size();
  // A short text is split at every offset. A long one would need a pipe for each of its bytes, so
  // it is sampled: the 100014 bytes of LongLineOfManyBlocks give a step of 1639 and 62 splits. The
  // step is never 0, as the division is only reached above 4096 bytes.
  const std::size_t step = size <= 4096 ? 1 : size / 61;
  for (std::size_t split = 0; split <= size; split += step) {
    // Stops at the first split that differs, since every further one costs a thread, a directory
    // and a pipe. At split 0 and at the full size one piece is empty, and the text goes through in
    // a single write.
    ASSERT_EQ(readInPieces(c.text, c.flags, {split}), c.expected) << "split at " << split;
  }
  if (size <= 4096) {
    std::vector<std::size_t> everyByte;
    // Starts at 1 and stops short of the size because readInPieces() adds the rest itself: for 4
    // bytes the cuts 1, 2 and 3 give four writes of one byte.
    for (std::size_t i = 1; i < size; ++i) {
      everyByte.push_back(i);
    }
    EXPECT_EQ(readInPieces(c.text, c.flags, everyByte), c.expected);
  }
}

// Most rows expect a single section. An empty name stands for the section that takes the
// properties found before any header.
Sections one(std::string name, Pairs pairs) { return {{std::move(name), std::move(pairs)}}; }

// The rows state the dialect by example. Repeated headers and names are kept apart and in order,
// so [s] twice gives two sections. The section for properties before the first header exists only
// if something goes into it, hence no section at all for an empty text. A row added here is run by
// both Dialect tests, the second of which reads it once for every split.
INSTANTIATE_TEST_SUITE_P(
    Rules, Dialect,
    ::testing::Values(
        read("Empty", "", {}), read("BlankLinesOnly", "\n  \n\t\r\n\v\f\n", {}),
        read("OneSection", "[a]\nk=v\n", one("a", {{"k", "v"}})),
        read("TrimmedEverywhere", "  [ a b ]  \n \t key  =  some value \t\n",
             one("a b", {{"key", "some value"}})),
        read("EveryWhiteSpace", "\v\f[\ta\v]\r\n\v\fk\t=\tv\v\f\n", one("a", {{"k", "v"}})),
        read("Crlf", "[a]\r\nk = v\r\nx=\r\n\r\n", one("a", {{"k", "v"}, {"x", ""}})),
        read("CarriageReturnEndsNoLine", "a=1\rb=2", one("", {{"a", "1\rb=2"}})),
        read("NoFinalLineFeed", "[a]\nk=v", one("a", {{"k", "v"}})),
        read("WhiteSpaceAfterLastLineFeed", "[a]\nk=v\n  \t", one("a", {{"k", "v"}})),
        read("Bom", kBom + "[a]\nk=v", one("a", {{"k", "v"}})), read("BomOnly", kBom, {}),
        read("BomThenLeadingProperty", kBom + " k=v", one("", {{"k", "v"}})),
        read("SecondBomIsData", kBom + kBom + "=1", one("", {{kBom, "1"}})),
        read("BomAfterStartIsData", "\n" + kBom + "k=v", one("", {{kBom + "k", "v"}})),
        read("BomStartIsData", "\xEF\xBB=x", one("", {{"\xEF\xBB", "x"}})),
        fault("BomStartAlone", "\xEF\xBB", INI_FAULT_NO_EQUALS, 1),
        fault("BomFirstByteThenFault", "\xEF\n", INI_FAULT_NO_EQUALS, 1),
        read("HighBytesAreData", "[\xC3\xA9t\xC3\xA9]\nn\xFF=\x80\x81 \xA0\n",
             one("\xC3\xA9t\xC3\xA9", {{"n\xFF", "\x80\x81 \xA0"}})),
        read("ControlCharactersAreData", "k=\x01v\x7f\x1c", one("", {{"k", "\x01v\x7f\x1c"}})),
        read("EqualsAndCommentsInValue", "k = a=b ; c # d\n", one("", {{"k", "a=b ; c # d"}})),
        read("QuotesAndBackslashesKept", "k = \"a b\" \\\n", one("", {{"k", "\"a b\" \\"}})),
        read("ColonIsNoSeparator", "a: b = c\n", one("", {{"a: b", "c"}})),
        read("CommentCharactersInName", "a;b#c=d\n", one("", {{"a;b#c", "d"}})),
        read("BracketsInName", "a[b]=c\n", one("", {{"a[b]", "c"}})),
        read("EmptyNameAndValue", "=x\nx=\n=\n  =  \n",
             one("", {{"", "x"}, {"x", ""}, {"", ""}, {"", ""}})),
        read("LeadingProperties", "a=1\nb=2\n[s]\nc=3",
             {{"", {{"a", "1"}, {"b", "2"}}}, {"s", {{"c", "3"}}}}),
        read("RepeatedHeadersAndNames", "[s]\nk=1\nk=2\n[s]\nk=3",
             {{"s", {{"k", "1"}, {"k", "2"}}}, {"s", {{"k", "3"}}}}),
        read("EmptySectionNames", "[]\n[ \t]\nk=v", {{"", {}}, {"", {{"k", "v"}}}}),
        read("EmptySections", "[a]\n[b]\n", {{"a", {}}, {"b", {}}}),
        read("FirstCloseEndsName", "[a[b]\n[=]", {{"a[b", {}}, {"=", {}}}),
        read("CommentAfterHeader", "[a] ; note\n[b]#x\nk=v", {{"a", {}}, {"b", {{"k", "v"}}}}),
        read("CommentAfterHeaderKept", "[a]  ; note ]\n[b]#\nk=v",
             {{"a", {{"; note ]", ""}}}, {"b", {{"#", ""}, {"k", "v"}}}}, INI_READ_COMMENTS),
        read("CommentsDropped", kComments, one("a", {{"k", "v ; not a comment"}})),
        read("CommentsKept", kComments,
             {{"", {{"; c1", ""}, {"# c2", ""}}},
              {"a", {{"; c3", ""}, {"k", "v ; not a comment"}}}},
             INI_READ_COMMENTS),
        read("CommentsOnlyDropped", "; a\n#b\n", {}),
        read("CommentWithEqualsKept", "; a = b\n", one("", {{"; a = b", ""}}), INI_READ_COMMENTS),
        fault("NoEquals", "k", INI_FAULT_NO_EQUALS, 1),
        fault("NoEqualsLater", "[a]\n\nk=v\n bad \n", INI_FAULT_NO_EQUALS, 4),
        fault("NoEqualsAfterCrlf", "[a]\r\nk=v\r\nbad\r\n", INI_FAULT_NO_EQUALS, 3),
        fault("UnclosedSection", "[a", INI_FAULT_UNCLOSED_SECTION, 1),
        fault("UnclosedSectionLater", "a=b\n[\n", INI_FAULT_UNCLOSED_SECTION, 2),
        read("CommentCharactersInHeader", "[a ; b # c]", one("a ; b # c", {})),
        fault("TextAfterSection", "[a]x", INI_FAULT_TEXT_AFTER_SECTION, 1),
        fault("SecondCloseAfterSection", "[a]b]", INI_FAULT_TEXT_AFTER_SECTION, 1),
        fault("PropertyAfterSection", "[a] k=v", INI_FAULT_TEXT_AFTER_SECTION, 1),
        fault("SecondHeaderAfterSection", "[a] [b]", INI_FAULT_TEXT_AFTER_SECTION, 1,
              INI_READ_COMMENTS),
        fault("FirstFaultWins", "[a\nbad\n", INI_FAULT_UNCLOSED_SECTION, 1),
        fault("NulInValue", bytes("k=v\0w", 5), INI_FAULT_NUL, 1),
        fault("NulAlone", bytes("\0", 1), INI_FAULT_NUL, 1),
        fault("NulAfterBom", kBom + bytes("\0", 1), INI_FAULT_NUL, 1),
        fault("NulInBomStart", bytes("\xEF\0", 2), INI_FAULT_NUL, 1),
        fault("NulOnALaterLine", bytes("a=1\r\n\n \0 \n", 10), INI_FAULT_NUL, 3),
        fault("NulBeatsNoEquals", bytes("bad\0", 4), INI_FAULT_NUL, 1),
        fault("NulBeatsUnclosedSection", bytes("[a\0", 3), INI_FAULT_NUL, 1),
        fault("NulBeatsTextAfterSection", bytes("[a]x\0", 5), INI_FAULT_NUL, 1),
        fault("NulInDroppedComment", bytes("; c\0", 4), INI_FAULT_NUL, 1),
        fault("NulInCommentAfterHeader", bytes("[a] ;\0", 6), INI_FAULT_NUL, 1),
        fault("NulInWhiteSpaceLine", bytes(" \0 ", 3), INI_FAULT_NUL, 1),
        fault("EarlierFaultBeatsNul", bytes("bad\nk=\0", 7), INI_FAULT_NO_EQUALS, 1),
        fault("NulAfterLongLine", "k=" + letters(3000) + bytes("\0", 1), INI_FAULT_NUL, 1),
        // Samba's `\\` is decided by the line after it (a blank line or the
        // text's end continues nothing), which a stream may not have yet.
        read("SambaBackslashesDecidedByTheNextLine",
             "[d]\nx:a = one \\\n  two \\\n\t\nx:b = 1 \\\n\nx:c = 2\\\n;c\nlast = 3 \\",
             one("d", {{"x:a", "one two"}, {"x:b", "1"}, {"x:c", "2;c"}, {"last", "3 \\"}}),
             INI_DIALECT_SAMBA),
        fault("SambaNameOverTwoLines", "[d]\nbogus\nx:\\\na = 1\n", INI_FAULT_NO_EQUALS, 3,
              INI_DIALECT_SAMBA),
        fault("PhpReservedWordAsAName", "[s]\nk = 1\n\tnull = 2\n", INI_FAULT_RESERVED_NAME, 3,
              INI_DIALECT_PHP),
        // Rule 9: texts over INI_TEXT_MAX characters once trimmed are stored cut.
        read("Value1000IsNotCut", "k=" + k1000 + " \t", one("", {{"k", k1000}})),
        read("LeadingSpaceIsNotCounted", "k=" + std::string(3000, ' ') + k1000,
             one("", {{"k", k1000}})),
        cut("Value1001IsCut", "k=" + k1000 + "z", one("", {{"k", k1000}}), 1, 1),
        cut("NameIsCut", "[a]\n" + letters(1500) + " = v", one("a", {{k1000, "v"}}), 1, 2),
        cut("SectionNameIsCut", "\n\n[ " + k1000 + "x ]", one(k1000, {}), 1, 3),
        // The cut leaves white space at the end, trimmed after it.
        cut("CutThenTrimmed", "k=" + letters(998) + "   z", one("", {{"k", letters(998)}}), 1, 1),
        cut("CutsCountedWithTheFirstLine",
            "[s]\nk=v\nk=" + k1000 + "z\n" + letters(2000) + "=" + letters(5000),
            one("s", {{"k", "v"}, {"k", k1000}, {k1000, k1000}}), 3, 3),
        DialectCase{"LongCommentIsCut",
                    ";" + k1000,
                    INI_READ_COMMENTS,
                    {INI_FAULT_NONE, 0, 1, 1, one("", {{";" + k1000.substr(0, 999), ""}})}},
        DialectCase{"LongCommentAfterHeaderIsCut",
                    "[a]#" + k1000,
                    INI_READ_COMMENTS,
                    {INI_FAULT_NONE, 0, 1, 1, one("a", {{"#" + k1000.substr(0, 999), ""}})}},
        cut("LongLineOfManyBlocks", "[a]\nk = " + letters(100000) + " \nn=1\n",
            one("a", {{"k", k1000}, {"n", "1"}}), 1, 2),
        read("LongDroppedComment", "; " + letters(50000) + "\nk=v", one("", {{"k", "v"}})),
        fault("LongLineWithoutEquals", "[a]\n" + letters(20000), INI_FAULT_NO_EQUALS, 2),
        fault("LongUnclosedSection", "[" + letters(20000), INI_FAULT_UNCLOSED_SECTION, 1)),
    [](const auto &info) { return std::string(info.param.label); });

// ---- reading no byte past the text ----------------------------------------

class GuardedText : public ::testing::TestWithParam<const char *> {};

// The text ends right before a page that cannot be read.
TEST_P(GuardedText, IsReadWithinItsLength) {
  const std::string text = GetParam();
  // Protection works on whole pages, so the size is asked for and not assumed.
  const long page = sysconf(_SC_PAGESIZE);
  auto *pages = static_cast<char *>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  // Touching the second page now kills the process, which catches a read past the end even in a
  // build without sanitizers.
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  // The last byte of the text is the last byte of the first page: with pages of 4096 bytes, "k=v"
  // starts at offset 4093. A text longer than a page would start before the mapping.
  char *start = pages + page - text.size();
  std::memcpy(start, text.data(), text.size());

  iniReadReport report{};
  // The report is passed by reference, so takeOutcome() sees what the parse wrote, in whichever
  // order the two arguments are evaluated.
  const Outcome outcome = takeOutcome(iniFileParse(start, text.size(), 0, &report), report);
  // The expected outcome is that of the pipe, with no cuts and so in one write. The rows that fail
  // need no outcome written out this way.
  EXPECT_EQ(outcome, readInPieces(text, 0, {}));
  EXPECT_EQ(munmap(pages, 2 * page), 0);
}

// Endings at which a parser may be tempted to look one byte further: an open header, white space
// after a header, the beginning of a byte order mark, a carriage return that could be half of a
// line end.
INSTANTIATE_TEST_SUITE_P(Ends, GuardedText,
                         ::testing::Values("k=v", "[a]\nk=v  ", "[a", "[a]  ", "[a] ;", "bad",
                                           "; c", "\xEF\xBB", "\xEF", "=", "  \r"));

// ---- refusals ------------------------------------------------------------

TEST(ParseRefusal, InvalidArguments) {
  // A null text is refused for its length of 1; with length 0 it is accepted, as
  // EmptyTextMayBeNull shows. INI_READ_CONTINUATIONS is refused both alone and next to other
  // flags.
  struct {
    const char *text;
    std::size_t length;
    int flags;
  } const cases[] = {{nullptr, 1, 0},
                     {"k=v", 3, 8},
                     {"k=v", 3, -1},
                     {"k=v", 3, INI_READ_CONTINUATIONS},
                     {"k=v", 3, INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS}};
  for (const auto &c : cases) {
    // Filled with nines so that a field the call leaves unwritten fails the checks for zero below.
    iniReadReport report{9, 9, 9, 9};
    alloc_hook::reset();
    errno = 0;
    EXPECT_EQ(iniFileParse(c.text, c.length, c.flags, &report), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(report.fault, INI_FAULT_INVALID);
    EXPECT_EQ(report.line, 0u);
    EXPECT_EQ(report.cutTexts, 0u);
    EXPECT_EQ(report.firstCutLine, 0u);
    // Arguments are refused before anything is allocated.
    EXPECT_EQ(alloc_hook::calls(), 0u);
    // Cleared again, or the EINVAL of the first call would satisfy the check after the second.
    errno = 0;
    EXPECT_EQ(iniFileParse(c.text, c.length, c.flags, nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
  }
}

TEST(ParseRefusal, ReportMayBeNull) {
  iniFile *ini = iniFileParse("[a]\nk=v", 7, INI_READ_COMMENTS, nullptr);
  ASSERT_NE(ini, nullptr);
  EXPECT_STREQ(ini->currentProperty->value, "v");
  EXPECT_EQ(iniFileRelease(ini), 1);
  alloc_hook::reset();
  EXPECT_EQ(iniFileParse("[a]\nk", 5, 0, nullptr), nullptr);
  EXPECT_EQ(alloc_hook::live(), 0);
}

TEST(ParseRefusal, EmptyTextMayBeNull) {
  iniReadReport report{9, 9, 9, 9};
  iniFile *ini = iniFileParse(nullptr, 0, 0, &report);
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(takeOutcome(ini, report), Outcome{});
}

// Failed cut counts are not reported: nothing was stored.
TEST(ParseRefusal, FaultAfterACutReportsNoCut) {
  const std::string text = "k=" + k1000 + "z\nbad";
  iniReadReport report{};
  EXPECT_EQ(iniFileParse(text.data(), text.size(), 0, &report), nullptr);
  EXPECT_EQ(report.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(report.line, 2u);
  EXPECT_EQ(report.cutTexts, 0u);
  EXPECT_EQ(report.firstCutLine, 0u);
}

// ---- heap exhaustion -------------------------------------------------------

// Each allocation of a parse fails in turn: NULL, INI_FAULT_NO_MEMORY on line
// 0, ENOMEM, and every block taken given back.
TEST(ParseAllocation, EachFailureGivesNoMemoryAndLeaksNothing) {
  // Kept comments count as properties, so this makes 3 sections and 6 properties: the unnamed
  // section, [a] and [b] with two each. With the handle that is 10 allocations, and the loop below
  // fails each of them once.
  const std::string text =
      "; lead\nlead = 1\n[a] ; note\nk=v\n\n[b]\n" + letters(1200) + "=x\r\nlast=" + letters(3000);
  iniReadReport report{};
  const Outcome whole =
      takeOutcome(iniFileParse(text.data(), text.size(), INI_READ_COMMENTS, &report), report);
  ASSERT_EQ(whole.fault, INI_FAULT_NONE);
  const std::size_t needed = 1 + records(whole);
  for (std::size_t after = 0; after < needed; ++after) {
    alloc_hook::reset();
    // Lets this many allocations succeed and fails the next one, so 0 hits the very first.
    alloc_hook::failAfter(after);
    errno = 0;
    iniReadReport failed{};
    EXPECT_EQ(iniFileParse(text.data(), text.size(), INI_READ_COMMENTS, &failed), nullptr)
        << "allocation " << after + 1;
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(failed.fault, INI_FAULT_NO_MEMORY);
    EXPECT_EQ(failed.line, 0u);
    EXPECT_EQ(failed.cutTexts, 0u);
    // The parse gives up at the failed allocation and does not try another.
    EXPECT_EQ(alloc_hook::calls(), after + 1);
    EXPECT_EQ(alloc_hook::live(), 0);
  }
  alloc_hook::reset();
  // The other side of the limit: with exactly the counted number of allocations allowed, the parse
  // must succeed and give the same outcome.
  alloc_hook::failAfter(needed);
  EXPECT_EQ(takeOutcome(iniFileParse(text.data(), text.size(), INI_READ_COMMENTS, &report), report),
            whole);
  // The armed failure was not reached and would otherwise hit a later allocation.
  alloc_hook::cancelFailure();
}

// A fault of the text is found before the heap runs out on the record of its
// line: the text's fault is reported.
TEST(ParseAllocation, FaultOfTheLineBeatsTheHeap) {
  const std::string text = "[a]\n[b] x";
  alloc_hook::reset();
  // Enough for the handle and the record of [a]; the record of [b] would be the third. The fault
  // is reported only if a line is checked in full before its record is allocated.
  alloc_hook::failAfter(2);
  iniReadReport report{};
  EXPECT_EQ(iniFileParse(text.data(), text.size(), 0, &report), nullptr);
  alloc_hook::cancelFailure();
  EXPECT_EQ(report.fault, INI_FAULT_TEXT_AFTER_SECTION);
  EXPECT_EQ(report.line, 2u);
  EXPECT_EQ(alloc_hook::live(), 0);
}

}  // namespace
