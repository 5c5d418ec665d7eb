#include "alloc_hook.h"
#include "test_support.h"

namespace {

TEST(FileCreate, GivesAnEmptyHandle) {
  alloc_hook::reset();
  iniFile *ini = iniFileCreate();
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(alloc_hook::calls(), 1u);
  EXPECT_EQ(ini->firstSection, nullptr);
  EXPECT_EQ(ini->lastSection, nullptr);
  EXPECT_EQ(ini->currentSection, nullptr);
  EXPECT_EQ(ini->sectionCount, 0);
  EXPECT_EQ(ini->currentProperty, nullptr);
  EXPECT_EQ(iniPropertyInsert(ini, "a", "1"), 0);
  EXPECT_EQ(iniFileRelease(ini), 1);
}

TEST(FileCreate, GivesNullWhenTheHeapIsEmpty) {
  alloc_hook::reset();
  alloc_hook::failAfter(0);
  EXPECT_EQ(iniFileCreate(), nullptr);
}

TEST(FileRelease, NullIsRefused) { EXPECT_EQ(iniFileRelease(nullptr), 0); }

TEST(FileRelease, ReleasesEmptyAndFilledHandles) {
  // Leaks and double frees show under valgrind and the sanitizers.
  EXPECT_EQ(iniFileRelease(iniFileCreate()), 1);

  iniFile *ini = iniFileCreate();
  ASSERT_NE(ini, nullptr);
  ASSERT_EQ(iniSectionInsert(ini, "empty"), 1);
  ASSERT_EQ(iniSectionInsert(ini, "full"), 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(iniPropertyInsert(ini, "k", "v"), 1);
  }
  EXPECT_EQ(iniFileRelease(ini), 1);
}

using SectionInsert = Store;

TEST_F(SectionInsert, AppendsAndBecomesCurrent) {
  iniSection *first = section;
  ASSERT_EQ(iniPropertyInsert(ini, "a", "1"), 1);
  alloc_hook::reset();
  ASSERT_EQ(iniSectionInsert(ini, "  second\t"), 1);
  EXPECT_EQ(alloc_hook::calls(), 1u);

  iniSection *second = ini->currentSection;
  ASSERT_NE(second, first);
  EXPECT_STREQ(second->name, "second");
  EXPECT_EQ(ini->firstSection, first);
  EXPECT_EQ(ini->lastSection, second);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(first->prev, nullptr);
  EXPECT_EQ(second->prev, first);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(ini->sectionCount, 2);
  EXPECT_EQ(ini->currentProperty, nullptr);
  expectSection(second, {});
  expectSection(first, {{"a", "1"}});
}

TEST_F(SectionInsert, NameIsCutThenTrimmed) {
  const std::string longName = "  " + std::string(1200, 's');
  ASSERT_EQ(iniSectionInsert(ini, longName.c_str()), 1);
  EXPECT_EQ(std::string(ini->currentSection->name), std::string(998, 's'));
}

enum class SectionRefusal { NullHandle, NullName, NoMemory };

struct SectionRefusalCase {
  const char *label;
  SectionRefusal refusal;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SectionRefusalCase &c, std::ostream *os) { *os << c.label; }

class SectionInsertRefusal : public Store,
                             public ::testing::WithParamInterface<SectionRefusalCase> {};

TEST_P(SectionInsertRefusal, ReturnsZeroAndChangesNothing) {
  ASSERT_EQ(iniPropertyInsert(ini, "a", "1"), 1);
  const Snapshot<iniFile> file(ini);
  const Snapshot<iniSection> sectionBefore(section);

  alloc_hook::reset();
  int result = 1;
  switch (GetParam().refusal) {
    case SectionRefusal::NullHandle:
      result = iniSectionInsert(nullptr, "s");
      EXPECT_EQ(alloc_hook::calls(), 0u);
      break;
    case SectionRefusal::NullName:
      result = iniSectionInsert(ini, nullptr);
      EXPECT_EQ(alloc_hook::calls(), 0u);
      break;
    case SectionRefusal::NoMemory:
      alloc_hook::failAfter(0);
      result = iniSectionInsert(ini, "s");
      break;
  }
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(file.unchanged());
  EXPECT_TRUE(sectionBefore.unchanged());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SectionInsertRefusal,
    ::testing::Values(SectionRefusalCase{"NullHandle", SectionRefusal::NullHandle},
                      SectionRefusalCase{"NullName", SectionRefusal::NullName},
                      SectionRefusalCase{"NoMemory", SectionRefusal::NoMemory}),
    [](const auto &info) { return std::string(info.param.label); });

}  // namespace
