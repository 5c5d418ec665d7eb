/*
 * Grows one section to a million properties, then checks its linked list through the handle's own
 * fields, once along next and once along prev. The allocation counters are reset before the handle
 * is made, so they cover this handle alone from creation to release.
 */
#include <cstdio>

#include "alloc_hook.h"
#include "test_support.h"

namespace {

constexpr int32_t kInserts = 1000000;

// The blanks around the name are there to be trimmed by the insert: the forward walk expects `k7`
// where ` k7 ` was given.
void nameOf(char (&buffer)[32], int32_t i) { std::snprintf(buffer, sizeof buffer, " k%d ", i); }
void valueOf(char (&buffer)[32], int32_t i) { std::snprintf(buffer, sizeof buffer, "v%d", i); }

// A million properties in one section: the count and both walks must agree
// on every one of them, and the release must give back every block.
TEST(Soak, MillionInsertsIntoOneSection) {
  alloc_hook::reset();
  iniFile *ini = iniFileCreate();
  ASSERT_NE(ini, nullptr);
  ASSERT_EQ(iniSectionInsert(ini, "soak"), 1);
  const iniSection *section = ini->currentSection;

  char name[32], value[32], expected[32];
  for (int32_t i = 0; i < kInserts; ++i) {
    nameOf(name, i);
    valueOf(value, i);
    ASSERT_EQ(iniPropertyInsert(ini, name, value), 1) << "insert " << i;
  }
  // One block for the handle, one for the section and one for each property.
  EXPECT_EQ(alloc_hook::calls(), 2u + kInserts);
  ASSERT_EQ(section->propertyCount, kInserts);
  EXPECT_EQ(ini->currentProperty, section->lastProperty);

  int32_t forwards = 0;
  const iniProperty *previous = nullptr;
  for (const iniProperty *p = section->firstProperty; p != nullptr; p = p->next, ++forwards) {
    // The bound ends the walk if the links ever form a ring.
    ASSERT_LT(forwards, kInserts);
    ASSERT_EQ(p->prev, previous) << "property " << forwards;
    valueOf(value, forwards);
    std::snprintf(expected, sizeof expected, "k%d", forwards);
    ASSERT_STREQ(p->name, expected);
    ASSERT_STREQ(p->value, value);
    previous = p;
  }
  EXPECT_EQ(forwards, kInserts);
  EXPECT_EQ(previous, section->lastProperty);

  int32_t backwards = 0;
  for (const iniProperty *p = section->lastProperty; p != nullptr; p = p->prev, ++backwards) {
    ASSERT_LT(backwards, kInserts);
    valueOf(value, kInserts - 1 - backwards);
    ASSERT_STREQ(p->value, value);
  }
  EXPECT_EQ(backwards, kInserts);

  ASSERT_EQ(iniFileRelease(ini), 1);
  EXPECT_EQ(alloc_hook::frees(), 2u + kInserts);
  EXPECT_EQ(alloc_hook::live(), 0);
}

}  // namespace
