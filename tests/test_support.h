// Helpers shared by the test files: a handle with one section, a check of a
// section's list against the pairs it must hold, and a byte copy of the
// records a refused call must leave alone.
#ifndef INISTORE_TESTS_TEST_SUPPORT_H
#define INISTORE_TESTS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "inistore.h"
#include "read_outcome.h"

// Walks the section forwards and backwards and checks the list invariants:
// both walks meet every property once, the ends and the count agree, and the
// texts are the expected ones in order.
inline void expectSection(const iniSection *section, const Pairs &expected) {
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->propertyCount, static_cast<int32_t>(expected.size()));
  ASSERT_EQ(section->firstProperty == nullptr, expected.empty());
  ASSERT_EQ(section->lastProperty == nullptr, expected.empty());

  const iniProperty *property = section->firstProperty;
  const iniProperty *previous = nullptr;
  for (const auto &[name, value] : expected) {
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->prev, previous);
    EXPECT_EQ(property->name, name);
    EXPECT_EQ(property->value, value);
    previous = property;
    property = property->next;
  }
  EXPECT_EQ(property, nullptr);
  EXPECT_EQ(previous, section->lastProperty);

  std::size_t backwards = 0;
  for (property = section->lastProperty; property != nullptr; property = property->prev) {
    ++backwards;
    ASSERT_LE(backwards, expected.size());
    EXPECT_EQ(property->name, expected[expected.size() - backwards].first);
  }
  EXPECT_EQ(backwards, expected.size());
}

// A handle with one section, "main", released at the end of the test.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    ini = iniFileCreate();
    ASSERT_NE(ini, nullptr);
    ASSERT_EQ(iniSectionInsert(ini, "main"), 1);
    section = ini->currentSection;
  }
  void TearDown() override { EXPECT_EQ(iniFileRelease(ini), 1); }

  iniFile *ini = nullptr;
  iniSection *section = nullptr;
};

// The bytes of a record, to show that a call left it exactly as it was.
template <typename Record>
struct Snapshot {
  explicit Snapshot(const Record *record) : record(record) {
    std::memcpy(&copy, record, sizeof copy);
  }
  bool unchanged() const { return std::memcmp(&copy, record, sizeof copy) == 0; }

  const Record *record;
  Record copy;
};

#endif
