/*
 * Tests the routines that find, set and remove sections and properties in an iniFile held in
 * memory. The fixture Edit creates one handle per test and releases it afterwards; addSection
 * fills it through the insert routines. currentSection and currentProperty are the state the calls
 * share: a find moves them, set works in the current section, and remove takes what they point to,
 * so the tests often place them by hand before a call and check them after it. Tables of cases
 * drive the parameterised tests, with alloc_hook counting heap calls and FileImage showing that a
 * refused call changed nothing.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "alloc_hook.h"
#include "file_image.h"
#include "test_support.h"

namespace {

// What an insert stores of a text: the bytes before its first NUL, cut to
// INI_TEXT_MAX, then trimmed of ASCII white space.
std::string storedText(const std::string &text) {
  // find returns npos when there is no NUL, and npos is larger than INI_TEXT_MAX, so the one min
  // covers both the text that ends early and the one that is too long.
  const std::string kept = text.substr(0, std::min(text.find('\0'), std::size_t{INI_TEXT_MAX}));
  const char *spaces = " \t\n\v\f\r";
  const std::size_t first = kept.find_first_not_of(spaces);
  if (first == std::string::npos) {
    return "";
  }
  // Both positions are inclusive, hence the + 1: in "  ab " first is 2 and the last is 3, which
  // keeps 2 characters. The last position exists because a first one was found.
  return kept.substr(first, kept.find_last_not_of(spaces) - first + 1);
}

// Walks the handle's sections forwards and backwards: both walks meet every
// section once, the ends and the count agree, and the names are in order.
void expectSections(const iniFile *ini, const std::vector<std::string> &names) {
  ASSERT_EQ(ini->sectionCount, static_cast<int32_t>(names.size()));
  // An empty handle must have both ends null, and a handle with sections must have neither null;
  // an end left pointing at a freed section would show here.
  ASSERT_EQ(ini->firstSection == nullptr, names.empty());
  ASSERT_EQ(ini->lastSection == nullptr, names.empty());
  const iniSection *section = ini->firstSection;
  const iniSection *previous = nullptr;
  for (const std::string &name : names) {
    ASSERT_NE(section, nullptr);
    // Checking prev during the forward walk ties each link to its counterpart: the section must
    // point back to the one the walk has just left, and the first one to null.
    EXPECT_EQ(section->prev, previous);
    EXPECT_EQ(section->name, name);
    previous = section;
    section = section->next;
  }
  EXPECT_EQ(section, nullptr);
  // previous is now the last section visited, or null when names is empty, which is also what
  // lastSection must be then.
  EXPECT_EQ(previous, ini->lastSection);
  std::size_t backwards = 0;
  for (section = ini->lastSection; section != nullptr; section = section->prev) {
    ++backwards;
    // Stops the walk when the prev links form a circle, and keeps the index below from running
    // under 0. With three names the first step compares names[2], the third names[0].
    ASSERT_LE(backwards, names.size());
    EXPECT_EQ(section->name, names[names.size() - backwards]);
  }
  EXPECT_EQ(backwards, names.size());
}

// A fresh handle, released at the end of the test, and a way to fill one.
class Edit : public ::testing::Test {
 protected:
  void SetUp() override {
    ini = iniFileCreate();
    ASSERT_NE(ini, nullptr);
  }
  // The release reports 1 for success, so each test also checks that the handle it leaves behind
  // can still be released.
  void TearDown() override { EXPECT_EQ(iniFileRelease(ini), 1); }

  // Relies on an insert making the new section current: the properties that follow land in it, and
  // currentSection is what the function returns. It is static and takes the handle so that tests
  // can fill a second handle too. Texts go in through c_str(), so a NUL would end them.
  static iniSection *addSection(iniFile *to, const std::string &name, const Pairs &pairs) {
    EXPECT_EQ(iniSectionInsert(to, name.c_str()), 1);
    for (const auto &[n, v] : pairs) {
      EXPECT_EQ(iniPropertyInsert(to, n.c_str(), v.c_str()), 1);
    }
    return to->currentSection;
  }
  iniSection *addSection(const std::string &name, const Pairs &pairs) {
    return addSection(ini, name, pairs);
  }

 public:
  // Public because the lambdas in the case tables reach the handle from outside the class.
  iniFile *ini = nullptr;
};

// The property at a position of a section's list.
iniProperty *propertyAt(const iniSection *section, std::size_t index) {
  // Counts from 0 and returns null when the list is shorter than the index: index 1 takes one step
  // and gives the second property.
  iniProperty *property = section->firstProperty;
  while (index-- > 0 && property != nullptr) {
    property = property->next;
  }
  return property;
}

iniSection *sectionAt(const iniFile *ini, std::size_t index) {
  iniSection *section = ini->firstSection;
  while (index-- > 0 && section != nullptr) {
    section = section->next;
  }
  return section;
}

// ---- matching ------------------------------------------------------------

struct MatchCase {
  // Also becomes the last part of the test's name, so within a table it has to be unique and made
  // of letters and digits.
  const char *label;
  std::string stored;  // handed to the insert routines, stored as they store it
  std::string query;   // may hold NULs: the text handed over ends at the first
  bool matches;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MatchCase &c, std::ostream *os) { *os << c.label; }

// Each routine that looks a name up meets the stored name between two others.
class NameMatch : public Edit, public ::testing::WithParamInterface<MatchCase> {};

// The target has no properties while the section current before the call has one, so a hit must
// change both cursors, and a miss that touched either would differ from the image.
TEST_P(NameMatch, SectionFind) {
  const MatchCase &c = GetParam();
  iniSection *first = addSection("#first", {{"k", "v"}});
  iniSection *target = addSection(c.stored, {});
  addSection("#last", {});
  ini->currentSection = first;
  ini->currentProperty = first->firstProperty;
  // A writable copy is handed over through data(), so that a routine that trimmed or folded its
  // argument in place would be caught by the comparison with c.query.
  std::string query = c.query;
  // Taken after the cursors are set, so the image includes them; a failed find has to leave them
  // where they were.
  const FileImage before(ini);

  alloc_hook::reset();
  EXPECT_EQ(iniSectionFind(ini, query.data()), c.matches ? 1 : 0);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_EQ(query, c.query);
  if (c.matches) {
    EXPECT_EQ(ini->currentSection, target);
    // The old current property belongs to another section; keeping it would leave a pair of
    // cursors that do not fit together.
    EXPECT_EQ(ini->currentProperty, nullptr);
  } else {
    EXPECT_TRUE(before.unchanged());
  }
}

TEST_P(NameMatch, PropertyFind) {
  const MatchCase &c = GetParam();
  iniSection *section = addSection("main", {{"#first", "1"}, {c.stored, "2"}, {"#last", "3"}});
  iniProperty *target = propertyAt(section, 1);
  // Moves the cursor off the property inserted last, so that a hit has to move it and a miss has
  // to leave it on the first one.
  ini->currentProperty = section->firstProperty;
  std::string query = c.query;
  const FileImage before(ini);

  alloc_hook::reset();
  EXPECT_EQ(iniPropertyFind(ini, query.data()), c.matches ? 1 : 0);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_EQ(query, c.query);
  EXPECT_EQ(ini->currentSection, section);
  if (c.matches) {
    EXPECT_EQ(ini->currentProperty, target);
  } else {
    EXPECT_TRUE(before.unchanged());
  }
}

// A match is replaced in place and keeps its stored name; anything else is
// appended under the name as an insert stores it.
TEST_P(NameMatch, PropertySet) {
  const MatchCase &c = GetParam();
  iniSection *section = addSection("main", {{"#first", "1"}, {c.stored, "2"}, {"#last", "3"}});
  // Read back rather than taken from c.stored, since the insert may have trimmed or cut the name.
  // A stored "  port" with a trailing tab comes back as "port".
  const std::string storedName = propertyAt(section, 1)->name;
  std::string query = c.query;

  alloc_hook::reset();
  EXPECT_EQ(iniPropertySet(ini, query.data(), "new"), 1);
  EXPECT_EQ(query, c.query);
  if (c.matches) {
    // The value lies inside the property's own record, so replacing it needs no heap call and
    // cannot fail for lack of memory; only the append below makes one call, for the new record.
    EXPECT_EQ(alloc_hook::calls(), 0u);
    EXPECT_EQ(ini->currentProperty, propertyAt(section, 1));
    expectSection(section, {{"#first", "1"}, {storedName, "new"}, {"#last", "3"}});
  } else {
    EXPECT_EQ(alloc_hook::calls(), 1u);
    // A miss adds a fourth property behind "#last" and makes it current. With "po rt" stored and
    // "po  rt" asked for, both names end up in the list, since inner spaces count.
    EXPECT_EQ(ini->currentProperty, section->lastProperty);
    expectSection(
        section,
        {{"#first", "1"}, {storedName, "2"}, {"#last", "3"}, {storedText(c.query), "new"}});
  }
}

// Two spellings of the longest name that is stored whole, for the cases at the limit of 1000
// characters.
const std::string k1000a(INI_TEXT_MAX, 'a');
const std::string k1000A(INI_TEXT_MAX, 'A');

// The counter is an int, so the loop ends after 0xff; an unsigned char would wrap to 0 there and
// run on.
std::string bytesFrom(int first, int last) {
  std::string text;
  for (int b = first; b <= last; ++b) {
    text += static_cast<char>(b);
  }
  return text;
}

// The order is cut first, trim second, on both sides. In LeadingSpaceBeforeCut three blanks and
// 1000 letters are cut to 1000 characters and trimmed to 997 letters, in the stored name and in
// the query alike. In LeadingSpaceShortensQuery only the query loses a letter, 999 against 1000,
// so nothing matches. In WhiteSpaceAtCut the cut keeps 995 letters and five blanks, the blanks are
// trimmed, and the z is gone. For the comparison by words, a 17-byte name has words at 0 and 8 and
// a last one at 9, so only that last word sees byte 16.
INSTANTIATE_TEST_SUITE_P(
    Names, NameMatch,
    ::testing::Values(
        MatchCase{"Exact", "port", "port", true}, MatchCase{"QueryUpperCase", "port", "PORT", true},
        MatchCase{"StoredUpperCase", "PORT", "port", true},
        MatchCase{"MixedCase", "MaxConnections", "mAXcONNECTIONS", true},
        MatchCase{"WholeAlphabet", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                  true},
        MatchCase{"PunctuationAndDigits", "a.b-c_1:2/x", "A.B-C_1:2/X", true},
        // Bytes 0x20 apart that are no letters: a fold by bit 5 would join them.
        MatchCase{"AtIsNotBacktick", "@", "`", false},
        MatchCase{"BracketsAreNotBraces", "[x]", "{x}", false},
        MatchCase{"CaretIsNotTilde", "^", "~", false},
        MatchCase{"UnderscoreIsNotDelete", "_", "\x7f", false},
        MatchCase{"HighBitIsNotMasked", "\xc1", "a", false},
        MatchCase{"HighBytesEqualThemselves", bytesFrom(0x80, 0xff), bytesFrom(0x80, 0xff), true},
        MatchCase{"Latin1CaseIsNotFolded", "\xc9t\xc9", "\xe9t\xe9", false},
        MatchCase{"Utf8CaseIsNotFolded", "\xc3\x89t\xc3\x89", "\xc3\xa9t\xc3\xa9", false},
        MatchCase{"AsciiCaseBesideUtf8", "caf\xc3\xa9", "CAF\xc3\xa9", true},
        MatchCase{"QueryPadded", "port", " \t\v port \f\r\n", true},
        MatchCase{"StoredPadded", "  port\t", "port", true},
        MatchCase{"InnerSpaceCounts", "po rt", "po  rt", false},
        MatchCase{"InnerSpaceWithCase", "po rt", " PO RT ", true},
        MatchCase{"ControlCharacterIsNoSpace", "port", "\x01port", false},
        MatchCase{"EmptyFindsEmpty", "", "", true},
        MatchCase{"WhiteSpaceFindsEmpty", " \t ", "\r\n", true},
        MatchCase{"EmptyIsNotFound", "port", "", false},
        MatchCase{"QueryIsPrefix", "port", "por", false},
        MatchCase{"StoredIsPrefix", "port", "ports", false},
        MatchCase{"NulEndsQuery", "port", std::string("POrt\0ignored", 12), true},
        // The argument is cut at INI_TEXT_MAX as an insert cuts it.
        MatchCase{"CutQueryFindsCutName", k1000a + "tail", k1000A + "other tail", true},
        MatchCase{"Exactly1000", k1000a, k1000A, true},
        MatchCase{"OneShortOf1000", k1000a, std::string(INI_TEXT_MAX - 1, 'a'), false},
        // Leading white space counts towards the characters read.
        MatchCase{"LeadingSpaceBeforeCut", "   " + k1000a, "\t\t\t" + k1000A, true},
        MatchCase{"LeadingSpaceShortensQuery", k1000a, " " + k1000a, false},
        MatchCase{"WhiteSpaceAtCut", std::string(995, 'a') + "          z",
                  std::string(995, 'A') + " ", true},
        // Names are compared eight bytes at a time, the last eight overlapping
        // the ones before: lengths around a word, a difference in each place.
        MatchCase{"Length7", "abcdefg", "ABCDEFG", true},
        MatchCase{"Length8", "abcdefgh", "ABCDEFGH", true},
        MatchCase{"Length9", "abcdefghi", "ABCDEFGHI", true},
        MatchCase{"Length15", "abcdefghijklmno", "ABCDEFGHIJKLMNO", true},
        MatchCase{"Length16", "abcdefghijklmnop", "ABCDEFGHIJKLMNOP", true},
        MatchCase{"Length17", "abcdefghijklmnopq", "ABCDEFGHIJKLMNOPQ", true},
        MatchCase{"FirstByteDiffers", "xbcdefghijklmnopq", "abcdefghijklmnopq", false},
        MatchCase{"LastByteOfShortDiffers", "abcdefg", "abcdefh", false},
        MatchCase{"LastByteOfWordDiffers", "abcdefgh", "abcdefgx", false},
        MatchCase{"LastByteOfLongDiffers", "key0000001", "key0000002", false},
        MatchCase{"LastByteOf17Differs", "abcdefghijklmnopq", "abcdefghijklmnopz", false},
        MatchCase{"NinthByteDiffers", "abcdefghijklmnopq", "abcdefghXjklmnopq", false},
        MatchCase{"StoredIsPrefixOfLong", "abcdefgh", "abcdefghijklmnopq", false},
        MatchCase{"StoredIsShortPrefixOfLong", "abc", "abcdefghijklmnopq", false},
        MatchCase{"QueryIsPrefixOfLong", "abcdefghijklmnopq", "abcdefgh", false},
        MatchCase{"QueryIsShortPrefixOfLong", "abcdefghijklmnopq", "abc", false},
        MatchCase{"StoredOneShorterThanWord", "abcdefg", "abcdefgh", false},
        MatchCase{"StoredOneLongerThanWord", "abcdefghi", "abcdefgh", false},
        MatchCase{"NeighboursOfLettersInLongName", "@[`{@[`{@[`{", "`{@[`{@[`{@[", false},
        MatchCase{"NeighboursOfLettersEqualThemselves", "@[`{ZAza@[`{", "@[`{zaZA@[`{", true},
        MatchCase{"HighBytesInWordsAreNotFolded", "\xc1\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9",
                  "\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9", false},
        MatchCase{"HighBitIsNotMaskedInWords", "a\xc1" + std::string(8, 'b'),
                  "A" + std::string(9, 'B'), false}),
    [](const auto &info) { return std::string(info.param.label); });

using Find = Edit;

// The second section is current after the inserts, so a search that began at the current section
// would return the wrong one.
TEST_F(Find, FirstSectionOfTheNameWins) {
  iniSection *first = addSection("dup", {{"x", "1"}});
  addSection("DUP", {{"x", "2"}});
  ASSERT_EQ(iniSectionFind(ini, " Dup "), 1);
  EXPECT_EQ(ini->currentSection, first);
}

// The cursor stands on PORT when the find starts, and that property matches too; the search must
// still begin at the head of the section's list.
TEST_F(Find, FirstPropertyOfTheNameWins) {
  iniSection *section = addSection("main", {{"a", "0"}, {"port", "1"}, {"PORT", "2"}});
  ASSERT_EQ(iniPropertyFind(ini, "Port"), 1);
  EXPECT_EQ(ini->currentProperty, propertyAt(section, 1));
}

TEST_F(Find, SectionFindReachesSectionsBeforeAndAfterTheCurrentOne) {
  iniSection *a = addSection("a", {{"k", "v"}});
  iniSection *b = addSection("b", {{"k", "v"}});
  iniSection *c = addSection("c", {});
  // With the middle section current, a search that only went forward from it would miss a.
  ini->currentSection = b;
  ASSERT_EQ(iniSectionFind(ini, "a"), 1);
  EXPECT_EQ(ini->currentSection, a);
  ASSERT_EQ(iniSectionFind(ini, "c"), 1);
  EXPECT_EQ(ini->currentSection, c);
  // Finding the current section again still clears the current property.
  ASSERT_EQ(iniSectionFind(ini, "b"), 1);
  // Without this the property would already be null from the find before, and the clearing could
  // not be seen.
  ini->currentProperty = b->firstProperty;
  ASSERT_EQ(iniSectionFind(ini, "B"), 1);
  EXPECT_EQ(ini->currentSection, b);
  EXPECT_EQ(ini->currentProperty, nullptr);
}

// A miss must leave currentProperty alone even though another section has the name; the caller
// selects that section first and then finds it.
TEST_F(Find, PropertyFindLooksOnlyInTheCurrentSection) {
  iniSection *main = addSection("main", {{"a", "1"}});
  iniSection *other = addSection("other", {{"only", "2"}});
  ini->currentSection = main;
  iniProperty *current = main->firstProperty;
  ini->currentProperty = current;
  EXPECT_EQ(iniPropertyFind(ini, "only"), 0);
  EXPECT_EQ(ini->currentProperty, current);
  ini->currentSection = other;
  ASSERT_EQ(iniPropertyFind(ini, "ONLY"), 1);
  EXPECT_EQ(ini->currentProperty, other->firstProperty);
  EXPECT_EQ(ini->currentSection, other);
}

// ---- refusals --------------------------------------------------------------

// Three handles: ini with sections main {host, port, user}, other {port, x,
// z} and bare {}; foreign with f1 {p, q, r}, f2 {}, f3 {}; and empty. Before
// each call main is current, with its first property.
class EditRefusal;

// setup runs before the images are taken, so whatever it changes belongs to the state that the
// call must preserve. call runs between the images and the checks. Both get the fixture by
// reference, which is why the class is declared ahead of this type.
struct RefusalCase {
  const char *label;
  std::function<void(EditRefusal &)> setup;  // the state of the call; null for none
  std::function<int(EditRefusal &)> call;
  std::size_t allocations;  // malloc() calls the refusal makes
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.label; }

class EditRefusal : public Edit, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  void SetUp() override {
    Edit::SetUp();
    foreign = iniFileCreate();
    empty = iniFileCreate();
    ASSERT_NE(foreign, nullptr);
    ASSERT_NE(empty, nullptr);
    main = addSection("main", {{"host", "a"}, {"port", "1"}, {"user", "u"}});
    other = addSection("other", {{"port", "9"}, {"x", "y"}, {"z", "0"}});
    bare = addSection("bare", {});
    // The sections of foreign have live, well-formed links, so a pointer to one of them cannot be
    // told from one of ini's by looking for null; the routine has to establish which list it is
    // in.
    addSection(foreign, "f1", {{"p", "1"}, {"q", "2"}, {"r", "3"}});
    addSection(foreign, "f2", {});
    addSection(foreign, "f3", {});
    // The inserts left bare as the current section, so the cursors are put back to the state the
    // cases expect.
    ini->currentSection = main;
    ini->currentProperty = main->firstProperty;
  }
  void TearDown() override {
    alloc_hook::reset();
    EXPECT_EQ(iniFileRelease(foreign), 1);
    EXPECT_EQ(iniFileRelease(empty), 1);
    Edit::TearDown();
  }

 public:
  iniFile *foreign = nullptr;
  iniFile *empty = nullptr;
  iniSection *main = nullptr;
  iniSection *other = nullptr;
  iniSection *bare = nullptr;
};

TEST_P(EditRefusal, ReturnsZeroAndChangesNothing) {
  const RefusalCase &c = GetParam();
  if (c.setup) {
    c.setup(*this);
  }
  // All three handles are recorded because a removal that trusted a wrong cursor could damage the
  // handle the cursor points into rather than the one passed in.
  const FileImage before(ini), foreignBefore(foreign), emptyBefore(empty);
  alloc_hook::reset();
  EXPECT_EQ(c.call(*this), 0);
  // A malloc that is made to fail counts as a call, so the case with the empty heap expects 1 here
  // while nothing is live afterwards.
  EXPECT_EQ(alloc_hook::calls(), c.allocations);
  EXPECT_EQ(alloc_hook::frees(), 0u);
  EXPECT_EQ(alloc_hook::live(), 0);
  // Ends the failure that the empty-heap case armed, before anything that follows needs memory.
  alloc_hook::cancelFailure();
  EXPECT_TRUE(before.unchanged());
  EXPECT_TRUE(foreignBefore.unchanged());
  EXPECT_TRUE(emptyBefore.unchanged());

  // Back to the state of SetUp, whose lists must all be whole.
  ini->currentSection = main;
  ini->currentProperty = main->firstProperty;
  // One case points this handle at a section of ini, which it does not own; the cursor goes back
  // to null before the handle is released.
  empty->currentSection = nullptr;
  expectSection(main, {{"host", "a"}, {"port", "1"}, {"user", "u"}});
  expectSection(other, {{"port", "9"}, {"x", "y"}, {"z", "0"}});
  expectSections(ini, {"main", "other", "bare"});
  expectSections(foreign, {"f1", "f2", "f3"});
}

// Besides null arguments and names that are absent, the removals are given cursors into a list
// they do not match. A middle element has both neighbours, so unlinking it would work without
// complaint and leave the count wrong in the list it was taken from. A first element has no prev,
// which an unlink would read as the head of its own list, and it would then overwrite the first
// pointer of the wrong section or handle. These calls must return 0 before they write or free.
INSTANTIATE_TEST_SUITE_P(
    Calls, EditRefusal,
    ::testing::Values(
        RefusalCase{"SectionFindNullHandle", nullptr,
                    [](auto &) { return iniSectionFind(nullptr, "main"); }, 0},
        RefusalCase{"SectionFindNullName", nullptr,
                    [](auto &t) { return iniSectionFind(t.ini, nullptr); }, 0},
        RefusalCase{"SectionFindAbsent", nullptr,
                    [](auto &t) { return iniSectionFind(t.ini, "nowhere"); }, 0},
        RefusalCase{"SectionFindInEmptyHandle", nullptr,
                    [](auto &t) { return iniSectionFind(t.empty, "main"); }, 0},
        RefusalCase{"SectionFindAnotherHandlesSection", nullptr,
                    [](auto &t) { return iniSectionFind(t.ini, "f2"); }, 0},
        RefusalCase{"PropertyFindNullHandle", nullptr,
                    [](auto &) { return iniPropertyFind(nullptr, "port"); }, 0},
        RefusalCase{"PropertyFindNullName", nullptr,
                    [](auto &t) { return iniPropertyFind(t.ini, nullptr); }, 0},
        RefusalCase{"PropertyFindNoCurrentSection",
                    [](auto &t) { t.ini->currentSection = nullptr; },
                    [](auto &t) { return iniPropertyFind(t.ini, "port"); }, 0},
        RefusalCase{"PropertyFindAbsent", nullptr,
                    [](auto &t) { return iniPropertyFind(t.ini, "nowhere"); }, 0},
        RefusalCase{"PropertyFindOnlyInAnotherSection", nullptr,
                    [](auto &t) { return iniPropertyFind(t.ini, "x"); }, 0},
        RefusalCase{"PropertyFindInEmptySection", [](auto &t) { t.ini->currentSection = t.bare; },
                    [](auto &t) { return iniPropertyFind(t.ini, "port"); }, 0},
        RefusalCase{"PropertySetNullHandle", nullptr,
                    [](auto &) { return iniPropertySet(nullptr, "port", "2"); }, 0},
        RefusalCase{"PropertySetNullName", nullptr,
                    [](auto &t) { return iniPropertySet(t.ini, nullptr, "2"); }, 0},
        RefusalCase{"PropertySetNoCurrentSection", [](auto &t) { t.ini->currentSection = nullptr; },
                    [](auto &t) { return iniPropertySet(t.ini, "port", "2"); }, 0},
        RefusalCase{"PropertySetAppendWithEmptyHeap", nullptr,
                    [](auto &t) {
                      // Armed inside the call and not in setup: the images are built and the hook
                      // is reset between the two. With 0 the very first malloc fails, which is the
                      // one for the new property's record.
                      alloc_hook::failAfter(0);
                      return iniPropertySet(t.ini, "new", "2");
                    },
                    1},
        RefusalCase{"PropertyRemoveNullHandle", nullptr,
                    [](auto &) { return iniPropertyRemove(nullptr); }, 0},
        RefusalCase{"PropertyRemoveNoCurrentSection",
                    [](auto &t) { t.ini->currentSection = nullptr; },
                    [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        RefusalCase{"PropertyRemoveNoCurrentProperty",
                    [](auto &t) { t.ini->currentProperty = nullptr; },
                    [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        // Its links are as plausible as those of a property of main.
        RefusalCase{"PropertyRemoveMiddleOfAnotherSection",
                    [](auto &t) { t.ini->currentProperty = propertyAt(t.other, 1); },
                    [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        RefusalCase{"PropertyRemoveFirstOfAnotherSection",
                    [](auto &t) { t.ini->currentProperty = t.other->firstProperty; },
                    [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        RefusalCase{
            "PropertyRemoveMiddleOfAnotherHandle",
            [](auto &t) { t.ini->currentProperty = propertyAt(t.foreign->firstSection, 1); },
            [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        RefusalCase{"PropertyRemoveAfterCurrentSectionMoved",
                    [](auto &t) {
                      // Each cursor is valid by itself, but the property belongs to main and the
                      // section is other, the state left when a caller moves currentSection by
                      // hand and forgets the property.
                      t.ini->currentProperty = propertyAt(t.main, 1);
                      t.ini->currentSection = t.other;
                    },
                    [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        RefusalCase{"PropertyRemoveInEmptySection", [](auto &t) { t.ini->currentSection = t.bare; },
                    [](auto &t) { return iniPropertyRemove(t.ini); }, 0},
        RefusalCase{"SectionRemoveNullHandle", nullptr,
                    [](auto &) { return iniSectionRemove(nullptr); }, 0},
        RefusalCase{"SectionRemoveNoCurrentSection",
                    [](auto &t) { t.ini->currentSection = nullptr; },
                    [](auto &t) { return iniSectionRemove(t.ini); }, 0},
        RefusalCase{"SectionRemoveMiddleOfAnotherHandle",
                    [](auto &t) { t.ini->currentSection = t.foreign->firstSection->next; },
                    [](auto &t) { return iniSectionRemove(t.ini); }, 0},
        RefusalCase{"SectionRemoveFirstOfAnotherHandle",
                    [](auto &t) { t.ini->currentSection = t.foreign->firstSection; },
                    [](auto &t) { return iniSectionRemove(t.ini); }, 0},
        RefusalCase{"SectionRemoveInEmptyHandle", [](auto &t) { t.empty->currentSection = t.main; },
                    [](auto &t) { return iniSectionRemove(t.empty); }, 0}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- iniPropertySet ----------------------------------------------------------

using Set = Edit;

TEST_F(Set, ReplacesTheFirstMatchInPlace) {
  iniSection *section = addSection("main", {{"port", "1"}, {"host", "a"}, {"PORT", "2"}});
  iniProperty *first = section->firstProperty;
  // The cursor starts on PORT, which matches as well, so the test shows that set searches from the
  // head of the list and moves the cursor to its find.
  ini->currentProperty = section->lastProperty;
  std::string name = " Port ", value = "\t 8080  ";

  alloc_hook::reset();
  ASSERT_EQ(iniPropertySet(ini, name.data(), value.data()), 1);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_EQ(alloc_hook::frees(), 0u);
  EXPECT_EQ(name, " Port ");
  EXPECT_EQ(value, "\t 8080  ");
  EXPECT_EQ(ini->currentProperty, first);
  EXPECT_EQ(ini->currentSection, section);
  expectSection(section, {{"port", "8080"}, {"host", "a"}, {"PORT", "2"}});
  // The record itself must be the same, not an equal one linked in its place, since callers may
  // hold pointers to it.
  EXPECT_EQ(section->firstProperty, first);
}

TEST_F(Set, AppendsWhenTheCurrentSectionHasNoMatch) {
  iniSection *main = addSection("main", {{"a", "1"}});
  // The same name in a section that is not current must be neither replaced nor taken for a match.
  iniSection *other = addSection("other", {{"new", "elsewhere"}});
  ini->currentSection = main;

  alloc_hook::reset();
  ASSERT_EQ(iniPropertySet(ini, " new ", " v "), 1);
  EXPECT_EQ(alloc_hook::calls(), 1u);
  EXPECT_EQ(ini->currentProperty, main->lastProperty);
  expectSection(main, {{"a", "1"}, {"new", "v"}});
  expectSection(other, {{"new", "elsewhere"}});
}

TEST_F(Set, NullValueIsStoredEmpty) {
  iniSection *section = addSection("main", {{"flag", "on"}});
  // The first call goes through the replacing path and the second through the appending one; a
  // null value has to end as an empty string on both.
  ASSERT_EQ(iniPropertySet(ini, "flag", nullptr), 1);
  ASSERT_EQ(iniPropertySet(ini, "other", nullptr), 1);
  expectSection(section, {{"flag", ""}, {"other", ""}});
}

struct ValueCase {
  const char *label;
  std::string input;
  std::string stored;
};

void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.label; }

// The same text set over a full old value and set where it is appended must
// be stored alike, as an insert stores it.
class SetValue : public Edit, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SetValue, IsCutAndTrimmedLikeAnInsertedValue) {
  const ValueCase &c = GetParam();
  // A full field of o makes a missing terminator visible: a short value such as v would then be
  // followed by the rest of the old one.
  const std::string old(INI_TEXT_MAX, 'o');
  iniSection *section = addSection("main", {{"k", old}});
  // The same input takes three paths, over an old value, as a new property by set, and by insert,
  // and must be stored alike on each.
  ASSERT_EQ(iniPropertySet(ini, "k", c.input.c_str()), 1);
  ASSERT_EQ(iniPropertySet(ini, "appended", c.input.c_str()), 1);
  ASSERT_EQ(iniPropertyInsert(ini, "inserted", c.input.c_str()), 1);
  expectSection(section, {{"k", c.stored}, {"appended", c.stored}, {"inserted", c.stored}});
}

// The cut at 1000 counts characters before trimming. 997 letters, three blanks and "tail" are cut
// to the letters and blanks and trimmed to 997 letters. Three blanks before 1000 letters use up
// three places, so 997 letters remain of those as well. In the last case the x stands at place
// 1501 and is cut off, so only white space is left and the stored value is empty.
INSTANTIATE_TEST_SUITE_P(
    Values, SetValue,
    ::testing::Values(ValueCase{"Short", "v", "v"}, ValueCase{"Empty", "", ""},
                      ValueCase{"Padded", " \t value \r\n", "value"},
                      ValueCase{"Exactly1000", k1000a, k1000a},
                      ValueCase{"Over1000", k1000a + "bbb", k1000a},
                      ValueCase{"CutBeforeTrailingTrim", std::string(997, 'a') + "   tail",
                                std::string(997, 'a')},
                      ValueCase{"CutBeforeLeadingTrim", "   " + k1000a, std::string(997, 'a')},
                      ValueCase{"AllWhiteSpaceOver1000", std::string(1500, ' ') + "x", ""}),
    [](const auto &info) { return std::string(info.param.label); });

// ---- iniPropertySet with texts from the library's own fields -----------------

struct AliasCase {
  const char *label;
  std::string value;  // the value of "key" before the call
  // The name and value handed over, given key, its neighbour "peer" and the section.
  std::function<std::pair<const char *, const char *>(iniProperty *key, iniProperty *peer,
                                                      iniSection *section)>
      texts;
  std::string stored;  // the value of "key" afterwards
};

void PrintTo(const AliasCase &c, std::ostream *os) { *os << c.label; }

// The texts handed over lie in the records that the call writes to, so source and destination can
// overlap or be the same bytes. The new value must come out as if it had been copied aside first.
class SetAlias : public Edit, public ::testing::WithParamInterface<AliasCase> {};

TEST_P(SetAlias, ReplacedValueIsCopiedWhole) {
  const AliasCase &c = GetParam();
  iniSection *section = addSection("main", {{"key", c.value}, {"peer", "peer value"}});
  iniProperty *key = section->firstProperty;
  // These are pointers into the live records, not copies, and they are taken just before the call
  // that overwrites the value.
  const auto [name, value] = c.texts(key, key->next, section);

  alloc_hook::reset();
  ASSERT_EQ(iniPropertySet(ini, name, value), 1);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_EQ(ini->currentProperty, key);
  expectSection(section, {{"key", c.stored}, {"peer", "peer value"}});
}

// Neighbouring letters differ and the pattern repeats only after 26, so a copy that read bytes it
// had already overwritten, or was off by one, would not compare equal. The text fills the field:
// 1000 letters, ending in l.
const std::string kLetters = [] {
  std::string text;
  for (std::size_t i = 0; i < INI_TEXT_MAX; ++i) {
    text += static_cast<char>('a' + i % 26);
  }
  return text;
}();

using Texts = std::pair<const char *, const char *>;

// In "lead and  tail" offset 4 is the blank after lead, so the source " and  tail" is trimmed to
// "and  tail"; offset 8 is the first of two blanks, which leaves "tail". The source starts behind
// the destination in the same field, so the bytes move towards the front. In the first case source
// and destination are the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Fields, SetAlias,
    ::testing::Values(AliasCase{"OwnNameAndValue", "lead and  tail",
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  return Texts{key->name, key->value};
                                },
                                "lead and  tail"},
                      AliasCase{"SuffixOfOwnValue", "lead and  tail",
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  return Texts{"key", key->value + 4};
                                },
                                "and  tail"},
                      AliasCase{"SuffixOfOwnValueFromWhiteSpace", "lead and  tail",
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  return Texts{"KEY", key->value + 8};
                                },
                                "tail"},
                      AliasCase{"EndOfOwnValue", "lead",
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  // Offset 4 of "lead" is its terminator, so the source is an
                                  // empty string and the value becomes empty.
                                  return Texts{"key", key->value + 4};
                                },
                                ""},
                      AliasCase{"FullOwnValue", kLetters,
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  return Texts{key->name, key->value};
                                },
                                kLetters},
                      AliasCase{"FullOwnValueShifted", kLetters,
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  // The longest overlapping move: 999 letters shift by one place,
                                  // so each byte written is one that is still to be read or has
                                  // just been read.
                                  return Texts{"key", key->value + 1};
                                },
                                kLetters.substr(1)},
                      AliasCase{"OwnName", "v",
                                [](iniProperty *key, iniProperty *, iniSection *) {
                                  // The name field is the source of the value here, and it must
                                  // stay intact, as the property is still listed as key
                                  // afterwards.
                                  return Texts{key->name, key->name};
                                },
                                "key"},
                      AliasCase{"NeighboursValue", "v",
                                [](iniProperty *, iniProperty *peer, iniSection *) {
                                  return Texts{"key", peer->value};
                                },
                                "peer value"},
                      AliasCase{"SectionName", "v",
                                [](iniProperty *, iniProperty *, iniSection *section) {
                                  return Texts{" key", section->name};
                                },
                                "main"}),
    [](const auto &info) { return std::string(info.param.label); });

// The name is read from one record and the value from another, and the record that is written to
// is the one the name came from. Its name has to survive the change of its value.
TEST_F(Set, NeighboursNameAndOwnValue) {
  iniSection *section = addSection("main", {{"key", "mine"}, {"peer", "theirs"}});
  ASSERT_EQ(iniPropertySet(ini, section->lastProperty->name, section->firstProperty->value), 1);
  EXPECT_EQ(ini->currentProperty, section->lastProperty);
  expectSection(section, {{"key", "mine"}, {"peer", "mine"}});
}

TEST_F(Set, AppendTakesItsTextsFromOwnFields) {
  iniSection *section = addSection("main", {{"key", "lead and  tail"}});
  iniProperty *key = section->firstProperty;
  // The name is the text from offset 4, " and  tail", trimmed as usual. It matches no property, so
  // a new record is appended and the record that supplied both texts stays as it was.
  ASSERT_EQ(iniPropertySet(ini, key->value + 4, key->name), 1);
  expectSection(section, {{"key", "lead and  tail"}, {"and  tail", "key"}});
}

// ---- iniPropertyRemove ---------------------------------------------------------

struct PropertyRemoveCase {
  const char *label;
  std::size_t count;  // properties p0, p1, ... in the section
  std::size_t index;  // the one removed
};

void PrintTo(const PropertyRemoveCase &c, std::ostream *os) { *os << c.label; }

class PropertyRemove : public Edit, public ::testing::WithParamInterface<PropertyRemoveCase> {};

TEST_P(PropertyRemove, UnlinksFreesAndMakesTheFollowerCurrent) {
  const PropertyRemoveCase &c = GetParam();
  Pairs pairs;
  for (std::size_t i = 0; i < c.count; ++i) {
    pairs.emplace_back("p" + std::to_string(i), "v" + std::to_string(i));
  }
  // Sections on both sides show that the removal stays inside the current one.
  iniSection *before = addSection("before", {{"b", "1"}});
  iniSection *section = addSection("main", pairs);
  iniSection *after = addSection("after", {{"a", "2"}});
  ini->currentSection = section;
  ini->currentProperty = propertyAt(section, c.index);
  // Read before the call, because the record is freed by it. For the last or only property this is
  // null, and the cursor must then be null too.
  iniProperty *follower = ini->currentProperty->next;

  alloc_hook::reset();
  ASSERT_EQ(iniPropertyRemove(ini), 1);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  // One free for the one record; name and value have no blocks of their own.
  EXPECT_EQ(alloc_hook::frees(), 1u);
  EXPECT_EQ(ini->currentProperty, follower);
  EXPECT_EQ(ini->currentSection, section);
  pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(c.index));
  expectSection(section, pairs);
  expectSection(before, {{"b", "1"}});
  expectSection(after, {{"a", "2"}});

  // Inserts still append at the right end.
  ASSERT_EQ(iniPropertyInsert(ini, "new", "n"), 1);
  pairs.emplace_back("new", "n");
  expectSection(section, pairs);
}

// The four positions differ in which ends of the list must move: both for the only property, one
// for the first or the last, and none for the middle.
INSTANTIATE_TEST_SUITE_P(Positions, PropertyRemove,
                         ::testing::Values(PropertyRemoveCase{"Only", 1, 0},
                                           PropertyRemoveCase{"First", 3, 0},
                                           PropertyRemoveCase{"Middle", 3, 1},
                                           PropertyRemoveCase{"Last", 3, 2}),
                         [](const auto &info) { return std::string(info.param.label); });

using RemoveLoop = Edit;

// Four spellings of port among six properties, the last two side by side, so that a removal loop
// that skips the follower of a removed match leaves one behind.
const Pairs kPorts = {{"port", "1"}, {"host", "a"}, {"Port", "2"},
                      {"x", "3"},    {"port", "4"}, {"PORT", "5"}};

TEST_F(RemoveLoop, FindAndRemoveUntilNoneIsLeft) {
  iniSection *section = addSection("main", kPorts);
  int removed = 0;
  while (iniPropertyFind(ini, " pOrt ")) {
    ASSERT_EQ(iniPropertyRemove(ini), 1);
    // Keeps the loop finite should a removal report 1 and leave the property in the list.
    ASSERT_LE(++removed, 4);
  }
  EXPECT_EQ(removed, 4);
  expectSection(section, {{"host", "a"}, {"x", "3"}});
}

// Shows the single pass that the new cursor allows: a removal has already moved it to the
// follower, so the loop steps on only when it kept a property. Stepping after a removal as well
// would jump from the removed fifth property over PORT, the sixth.
TEST_F(RemoveLoop, WalkFromTheFirstMatchRemovingEveryMatch) {
  iniSection *section = addSection("main", kPorts);
  ASSERT_EQ(iniPropertyFind(ini, "port"), 1);
  // Folds ASCII letters by itself instead of calling the library. Trimming is not needed, since
  // stored names have been trimmed already.
  const auto isPort = [](const char *name) {
    std::string lower = name;
    for (char &ch : lower) {
      ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return lower == "port";
  };
  while (ini->currentProperty != nullptr) {
    if (isPort(ini->currentProperty->name)) {
      ASSERT_EQ(iniPropertyRemove(ini), 1);
    } else {
      ini->currentProperty = ini->currentProperty->next;
    }
  }
  expectSection(section, {{"host", "a"}, {"x", "3"}});
}

// ---- iniSectionRemove ------------------------------------------------------------

struct SectionRemoveCase {
  const char *label;
  std::size_t count;  // sections s0, s1, ..., each with two properties
  std::size_t index;  // the one removed
};

void PrintTo(const SectionRemoveCase &c, std::ostream *os) { *os << c.label; }

class SectionRemove : public Edit, public ::testing::WithParamInterface<SectionRemoveCase> {};

TEST_P(SectionRemove, UnlinksAndFreesItWithItsProperties) {
  const SectionRemoveCase &c = GetParam();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < c.count; ++i) {
    names.push_back("s" + std::to_string(i));
    // The value of a repeats the section's name, so the later check notices properties that ended
    // up under the wrong section.
    addSection(names.back(), {{"a", names.back()}, {"b", "2"}});
  }
  ini->currentSection = sectionAt(ini, c.index);
  // Points into the section about to be freed, so the test sees that the cursor is cleared and not
  // left dangling.
  ini->currentProperty = ini->currentSection->lastProperty;

  alloc_hook::reset();
  ASSERT_EQ(iniSectionRemove(ini), 1);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  // Three records are freed: the section and its two properties.
  EXPECT_EQ(alloc_hook::frees(), 3u);
  // Unlike the removal of a property, this does not make the follower current. A caller that goes
  // on removing has to find or set the next section first.
  EXPECT_EQ(ini->currentSection, nullptr);
  EXPECT_EQ(ini->currentProperty, nullptr);
  names.erase(names.begin() + static_cast<std::ptrdiff_t>(c.index));
  expectSections(ini, names);
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    expectSection(s, {{"a", s->name}, {"b", "2"}});
  }

  // Inserts still append at the right end.
  ASSERT_EQ(iniSectionInsert(ini, "new"), 1);
  names.push_back("new");
  expectSections(ini, names);
}

INSTANTIATE_TEST_SUITE_P(Positions, SectionRemove,
                         ::testing::Values(SectionRemoveCase{"Only", 1, 0},
                                           SectionRemoveCase{"First", 3, 0},
                                           SectionRemoveCase{"Middle", 3, 1},
                                           SectionRemoveCase{"Last", 3, 2}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(RemoveLoop, FindAndRemoveEverySectionOfAName) {
  // The fifth name is stored without its blanks, so a, A and " a " are three matches, and B and c
  // remain in their order.
  for (const char *name : {"a", "B", "A", "c", " a "}) {
    addSection(name, {{"k", name}});
  }
  int removed = 0;
  // The removal leaves no current section, so this loop works only because a find starts from the
  // head of the handle's list whatever the cursor is.
  while (iniSectionFind(ini, "A")) {
    ASSERT_EQ(iniSectionRemove(ini), 1);
    ASSERT_LE(++removed, 3);
  }
  EXPECT_EQ(removed, 3);
  expectSections(ini, {"B", "c"});
}

TEST_F(RemoveLoop, EmptiedHandleTakesNewSections) {
  addSection("a", {{"k", "v"}});
  addSection("b", {});
  while (ini->firstSection != nullptr) {
    // Needed in each round, since the removal before it has set the cursor to null and a removal
    // without a current section is refused.
    ini->currentSection = ini->firstSection;
    ASSERT_EQ(iniSectionRemove(ini), 1);
  }
  expectSections(ini, {});
  // No section is left to be current, so a property has nowhere to go; the section inserted next
  // becomes current and set can append to it.
  EXPECT_EQ(iniPropertyInsert(ini, "k", "v"), 0);
  ASSERT_EQ(iniSectionInsert(ini, "c"), 1);
  ASSERT_EQ(iniPropertySet(ini, "k", "v"), 1);
  expectSections(ini, {"c"});
  expectSection(ini->currentSection, {{"k", "v"}});
}

// ---- counts at INT32_MAX ----------------------------------------------------------

// The counts are set by hand: INT32_MAX records would take 4 TiB.
using CountLimit = Edit;

TEST_F(CountLimit, PropertyInsertAndAppendingSetAreRefused) {
  iniSection *section = addSection("main", {{"k", "v"}});
  // Only the counter is changed; the list still has one record, so the refusal must come from the
  // counter itself.
  section->propertyCount = INT32_MAX;
  const FileImage before(ini);

  alloc_hook::reset();
  EXPECT_EQ(iniPropertyInsert(ini, "new", "1"), 0);
  EXPECT_EQ(iniPropertySet(ini, "new", "1"), 0);
  // The limit is checked before memory is asked for, so there is no new record to give back on
  // refusal.
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_TRUE(before.unchanged());

  // Replacing adds nothing, so the limit does not stop it.
  ASSERT_EQ(iniPropertySet(ini, "K", "w"), 1);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_EQ(section->propertyCount, INT32_MAX);
  EXPECT_STREQ(section->firstProperty->value, "w");
  // The true count again, before TearDown releases the handle.
  section->propertyCount = 1;
}

TEST_F(CountLimit, LastPropertyBelowTheLimitIsAdded) {
  iniSection *main = addSection("main", {{"k", "v"}});
  iniSection *other = addSection("other", {});
  ini->currentSection = main;
  // One place is left: the next insert brings the count to INT32_MAX exactly and is accepted, and
  // the one after that would overflow it.
  main->propertyCount = INT32_MAX - 1;
  ASSERT_EQ(iniPropertyInsert(ini, "last", "1"), 1);
  EXPECT_EQ(main->propertyCount, INT32_MAX);
  EXPECT_EQ(iniPropertyInsert(ini, "one more", "1"), 0);
  // The refused insert must not have moved the cursor from the property added last.
  EXPECT_EQ(main->lastProperty, ini->currentProperty);
  EXPECT_STREQ(main->lastProperty->name, "last");
  // The limit is the section's own.
  ini->currentSection = other;
  EXPECT_EQ(iniPropertyInsert(ini, "k", "v"), 1);
  // The list really holds two records, k and last, so the count is put right before the section is
  // checked.
  main->propertyCount = 2;
  expectSection(main, {{"k", "v"}, {"last", "1"}});
  expectSection(other, {{"k", "v"}});
}

TEST_F(CountLimit, SectionInsertIsRefused) {
  addSection("main", {{"k", "v"}});
  ini->sectionCount = INT32_MAX - 1;
  ASSERT_EQ(iniSectionInsert(ini, "last"), 1);
  EXPECT_EQ(ini->sectionCount, INT32_MAX);
  // Taken with the count already at the limit and the section last in place, so the image covers
  // the state that the refused insert must keep.
  const FileImage before(ini);

  alloc_hook::reset();
  EXPECT_EQ(iniSectionInsert(ini, "one more"), 0);
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_TRUE(before.unchanged());
  // Other routines still work on the handle.
  ASSERT_EQ(iniSectionFind(ini, "main"), 1);
  ASSERT_EQ(iniPropertySet(ini, "k", "w"), 1);
  // expectSections compares the count with the number of names, so it has to be the real one
  // again: main and last.
  ini->sectionCount = 2;
  expectSections(ini, {"main", "last"});
  expectSection(ini->firstSection, {{"k", "w"}});
}

}  // namespace
