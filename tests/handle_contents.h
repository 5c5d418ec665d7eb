// Handles described as plain lists of sections, for the tests of the writer
// and of the round trip: a handle made from a description, a check of a
// handle against one, and the formatted text of a handle as a string.
#ifndef INISTORE_TESTS_HANDLE_CONTENTS_H
#define INISTORE_TESTS_HANDLE_CONTENTS_H

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.h"

struct SectionContents {
  std::string name;
  Pairs properties;
};
using HandleContents = std::vector<SectionContents>;

struct HandleRelease {
  void operator()(iniFile *ini) const { iniFileRelease(ini); }
};
using Handle = std::unique_ptr<iniFile, HandleRelease>;

// A handle holding the description's texts as they are; the texts must be
// ones that the inserts keep unchanged (no cut, no white space at the ends).
inline Handle makeHandle(const HandleContents &contents) {
  Handle ini(iniFileCreate());
  if (!ini) {
    ADD_FAILURE() << "iniFileCreate";
    return ini;
  }
  for (const SectionContents &section : contents) {
    EXPECT_EQ(iniSectionInsert(ini.get(), section.name.c_str()), 1);
    EXPECT_EQ(ini->currentSection->name, section.name);
    for (const auto &[name, value] : section.properties) {
      EXPECT_EQ(iniPropertyInsert(ini.get(), name.c_str(), value.c_str()), 1);
    }
  }
  return ini;
}

// Checks the handle's sections, in both directions, and each one's
// properties against the description.
inline void expectHandle(const iniFile *ini, const HandleContents &contents) {
  ASSERT_NE(ini, nullptr);
  ASSERT_EQ(ini->sectionCount, static_cast<int32_t>(contents.size()));
  const iniSection *section = ini->firstSection;
  const iniSection *previous = nullptr;
  for (const SectionContents &expected : contents) {
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(section->prev, previous);
    EXPECT_EQ(section->name, expected.name);
    ASSERT_NO_FATAL_FAILURE(expectSection(section, expected.properties));
    previous = section;
    section = section->next;
  }
  EXPECT_EQ(section, nullptr);
  EXPECT_EQ(ini->lastSection, previous);
}

// The description of what the handle holds.
inline HandleContents contentsOf(const iniFile *ini) {
  HandleContents contents;
  for (const iniSection *section = ini->firstSection; section != nullptr; section = section->next) {
    contents.push_back({section->name, {}});
    for (const iniProperty *p = section->firstProperty; p != nullptr; p = p->next) {
      contents.back().properties.emplace_back(p->name, p->value);
    }
  }
  return contents;
}

// The handle's text, or nothing when iniFileFormat() refuses it.
inline std::optional<std::string> formatted(const iniFile *ini) {
  std::size_t length = 0;
  char *text = iniFileFormat(ini, &length);
  if (text == nullptr) {
    return std::nullopt;
  }
  std::string copy(text, length);
  std::free(text);
  return copy;
}

#endif
