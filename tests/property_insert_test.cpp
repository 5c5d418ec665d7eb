/*
 * Drives iniPropertyInsert through its return value, the lists it links and the number of
 * allocations it makes. The Store fixture supplies ini and section; most tests insert through ini,
 * then compare the section's pairs with expectSection. Refused and failed calls are bracketed by
 * snapshots of the handle, section and current property, taken after setup and checked after the
 * call. alloc_hook is reset just before a measured call so its counter covers that call alone. The
 * later tests pin down the order of cutting and trimming, and how far the input is read.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "alloc_hook.h"
#include "test_support.h"

namespace {

// ---- refusals ----------------------------------------------------------

enum class Refusal { NullHandle, NoCurrentSection, NullName };

// One refused call. NoCurrentSection alters the handle before the call, while the other two kinds
// only pass a null argument.
struct RefusalCase {
  // Doubles as the test name suffix, so it has to be unique and made of characters GoogleTest
  // accepts in names.
  const char *label;
  Refusal refusal;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.label; }

class PropertyRefusal : public Store, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PropertyRefusal, ReturnsZeroAllocatesNothingChangesNothing) {
  ASSERT_EQ(iniPropertyInsert(ini, "kept", "1"), 1);
  iniProperty *current = ini->currentProperty;
  if (GetParam().refusal == Refusal::NoCurrentSection) {
    // Cleared before the snapshots, so this deliberate change belongs to the baseline and only
    // changes made by the insert show up.
    ini->currentSection = nullptr;
  }
  const Snapshot<iniFile> file(ini);
  const Snapshot<iniSection> sectionBefore(section);
  const Snapshot<iniProperty> propertyBefore(current);

  alloc_hook::reset();
  int result = 0;
  switch (GetParam().refusal) {
    case Refusal::NullHandle:
      result = iniPropertyInsert(nullptr, "name", "value");
      break;
    case Refusal::NoCurrentSection:
      result = iniPropertyInsert(ini, "name", "value");
      break;
    case Refusal::NullName:
      result = iniPropertyInsert(ini, nullptr, "value");
      break;
  }

  EXPECT_EQ(result, 0);
  // Zero calls means the refusal is decided before memory is requested; the allocation failure
  // test expects one.
  EXPECT_EQ(alloc_hook::calls(), 0u);
  EXPECT_TRUE(file.unchanged());
  EXPECT_TRUE(sectionBefore.unchanged());
  EXPECT_TRUE(propertyBefore.unchanged());
  EXPECT_EQ(ini->currentProperty, current);
  // Put back only after the handle has been compared, since its snapshot may hold the null.
  ini->currentSection = section;
  expectSection(section, {{"kept", "1"}});
}

INSTANTIATE_TEST_SUITE_P(Refusals, PropertyRefusal,
                         ::testing::Values(RefusalCase{"NullHandle", Refusal::NullHandle},
                                           RefusalCase{"NoCurrentSection",
                                                       Refusal::NoCurrentSection},
                                           RefusalCase{"NullName", Refusal::NullName}),
                         [](const auto &info) { return std::string(info.param.label); });

using PropertyInsert = Store;

TEST_F(PropertyInsert, AllocationFailureReturnsZeroAndChangesNothing) {
  ASSERT_EQ(iniPropertyInsert(ini, "kept", "1"), 1);
  iniProperty *current = ini->currentProperty;
  const Snapshot<iniFile> file(ini);
  const Snapshot<iniSection> sectionBefore(section);
  const Snapshot<iniProperty> propertyBefore(current);

  alloc_hook::reset();
  // Zero successes are allowed first, so the insert's very first allocation fails. That failed
  // request still counts as a call.
  alloc_hook::failAfter(0);
  EXPECT_EQ(iniPropertyInsert(ini, "name", "value"), 0);
  EXPECT_EQ(alloc_hook::calls(), 1u);
  EXPECT_TRUE(file.unchanged());
  EXPECT_TRUE(sectionBefore.unchanged());
  EXPECT_TRUE(propertyBefore.unchanged());

  // Nothing resets or cancels the hook in between, so this retry relies on the armed failure being
  // used up by one allocation. It also shows the list can still be extended after the failure.
  EXPECT_EQ(iniPropertyInsert(ini, "name", "value"), 1);
  expectSection(section, {{"kept", "1"}, {"name", "value"}});
}

// ---- linking -------------------------------------------------------------

TEST_F(PropertyInsert, FirstPropertyIsBothEndsAndCurrent) {
  alloc_hook::reset();
  ASSERT_EQ(iniPropertyInsert(ini, "a", "1"), 1);
  // One allocation covers the whole property: name and value get none of their own.
  EXPECT_EQ(alloc_hook::calls(), 1u);

  iniProperty *first = section->firstProperty;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(section->lastProperty, first);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(first->next, nullptr);
  EXPECT_EQ(section->propertyCount, 1);
  EXPECT_EQ(ini->currentProperty, first);
  EXPECT_EQ(ini->currentSection, section);
}

TEST_F(PropertyInsert, SecondPropertyLinksAfterFirst) {
  ASSERT_EQ(iniPropertyInsert(ini, "a", "1"), 1);
  iniProperty *first = section->firstProperty;
  ASSERT_EQ(iniPropertyInsert(ini, "b", "2"), 1);

  iniProperty *second = section->lastProperty;
  EXPECT_EQ(section->firstProperty, first);
  EXPECT_NE(second, first);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(second->prev, first);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(section->propertyCount, 2);
  EXPECT_EQ(ini->currentProperty, second);
}

TEST_F(PropertyInsert, InsertsIntoWhicheverSectionIsCurrent) {
  ASSERT_EQ(iniSectionInsert(ini, "other"), 1);
  // Relies on iniSectionInsert making the new section current.
  iniSection *other = ini->currentSection;
  Pairs inMain, inOther;
  for (int i = 0; i < 12; ++i) {
    // Sends i = 1, 4, 7 and 10 to other and the remaining eight to section.
    const bool toMain = i % 3 != 1;
    // Only currentSection is switched, so currentProperty may still point into the other section.
    // At i = 1 it is k0 in section while k1 must go to other: linking has to start from the
    // section's own last property.
    ini->currentSection = toMain ? section : other;
    const std::string name = "k" + std::to_string(i);
    const std::string value = "v" + std::to_string(i);
    ASSERT_EQ(iniPropertyInsert(ini, name.c_str(), value.c_str()), 1);
    EXPECT_EQ(ini->currentProperty, ini->currentSection->lastProperty);
    (toMain ? inMain : inOther).emplace_back(name, value);
  }
  expectSection(section, inMain);
  expectSection(other, inOther);
}

TEST_F(PropertyInsert, DuplicateNamesAreKeptInOrder) {
  ASSERT_EQ(iniPropertyInsert(ini, "port", "80"), 1);
  ASSERT_EQ(iniPropertyInsert(ini, "host", "a"), 1);
  ASSERT_EQ(iniPropertyInsert(ini, "port", "8080"), 1);
  expectSection(section, {{"port", "80"}, {"host", "a"}, {"port", "8080"}});
}

TEST_F(PropertyInsert, EmptyNameIsAccepted) {
  ASSERT_EQ(iniPropertyInsert(ini, "", "v"), 1);
  // Trimming leaves nothing, so this is stored as a second empty name. Only a null name is
  // refused.
  ASSERT_EQ(iniPropertyInsert(ini, "   ", "w"), 1);
  expectSection(section, {{"", "v"}, {"", "w"}});
}

TEST_F(PropertyInsert, NullValueIsStoredEmpty) {
  alloc_hook::reset();
  ASSERT_EQ(iniPropertyInsert(ini, "flag", nullptr), 1);
  EXPECT_EQ(alloc_hook::calls(), 1u);
  expectSection(section, {{"flag", ""}});
}

// Both texts need trimming, so an insert that trimmed in place would alter the caller's buffers.
// White space inside a text is kept.
TEST_F(PropertyInsert, CallerTextsAreOnlyRead) {
  const std::string name = "  padded name\t";
  const std::string value = "\n padded value  ";
  std::string nameCopy = name, valueCopy = value;
  ASSERT_EQ(iniPropertyInsert(ini, nameCopy.c_str(), valueCopy.c_str()), 1);
  EXPECT_EQ(nameCopy, name);
  EXPECT_EQ(valueCopy, value);
  expectSection(section, {{"padded name", "padded value"}});
}

// ---- lengths and the cut ------------------------------------------------

struct TextCase {
  const char *label;
  std::string input;
  std::string stored;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TextCase &c, std::ostream *os) { *os << c.label; }

class PropertyText : public Store, public ::testing::WithParamInterface<TextCase> {};

// Runs the same input once as a name and once as a value, so both must follow the same rule.
TEST_P(PropertyText, NameAndValueAreCutThenTrimmed) {
  const TextCase &c = GetParam();
  ASSERT_EQ(iniPropertyInsert(ini, c.input.c_str(), "v"), 1);
  ASSERT_EQ(iniPropertyInsert(ini, "n", c.input.c_str()), 1);
  expectSection(section, {{c.stored, "v"}, {"n", c.stored}});
}

const std::string k1000(1000, 'a');

// The trailing case keeps 997 letters and 3 spaces, then trims to 997. The leading case keeps 3
// spaces and 997 letters, losing the last 3 letters. In the last case the x is character 1501, so
// only spaces survive the cut and the result is empty.
INSTANTIATE_TEST_SUITE_P(
    Lengths, PropertyText,
    ::testing::Values(TextCase{"Short", "abc", "abc"}, TextCase{"Exactly1000", k1000, k1000},
                      TextCase{"Over1000By1", k1000 + "b", k1000},
                      TextCase{"Over1000ByMany", k1000 + std::string(5000, 'b'), k1000},
                      // A cut that leaves white space at the end: trimmed after the cut.
                      TextCase{"CutBeforeTrailingTrim", std::string(997, 'a') + "   tail",
                               std::string(997, 'a')},
                      // Leading white space counts towards the 1000 characters kept.
                      TextCase{"CutBeforeLeadingTrim", "   " + k1000, std::string(997, 'a')},
                      TextCase{"AllWhiteSpaceOver1000", std::string(1500, ' ') + "x", ""}),
    [](const auto &info) { return std::string(info.param.label); });

// A name and a value with no terminator in their first 1000 bytes, ending
// right before a page that cannot be read: any read past the 1000th byte
// faults.
TEST_F(PropertyInsert, ReadsNoFurtherThan1000Characters) {
  const long page = sysconf(_SC_PAGESIZE);
  // Both texts must fit in the one readable page.
  ASSERT_GE(page, 2 * (INI_TEXT_MAX + 8));
  auto *pages = static_cast<char *>(
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

  // The value ends on the last readable byte and the name ends where the value starts. Neither
  // holds a terminator, so an unbounded strlen on either runs into the unreadable page.
  char *value = pages + page - INI_TEXT_MAX;
  char *name = value - INI_TEXT_MAX;
  std::memset(name, 'n', INI_TEXT_MAX);
  std::memset(value, 'v', INI_TEXT_MAX);
  // The space uses up one of the characters kept, leaving INI_TEXT_MAX - 1 letters. Trimming
  // before the cut would instead pull in the first 'v' of the value.
  name[0] = ' ';  // trimmed away after the cut

  EXPECT_EQ(iniPropertyInsert(ini, name, value), 1);
  expectSection(section, {{std::string(INI_TEXT_MAX - 1, 'n'), std::string(INI_TEXT_MAX, 'v')}});
  EXPECT_EQ(munmap(pages, 2 * page), 0);
}

}  // namespace
