// iniPropertyUpdate, iniPropertyErase and iniSectionErase: the edits that go
// with iniFileLookup(). A table of texts edited and formatted again, the
// look-up after each edit, the current pointers, and the refusals, which
// change nothing and leak nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "alloc_hook.h"
#include "file_image.h"
#include "handle_contents.h"
#include "inistore.h"

namespace {

Handle parsed(const std::string &text) {
  return Handle(iniFileParse(text.data(), text.size(), INI_READ_COMMENTS, nullptr));
}

enum class Edit { update, erase, eraseSection };

struct EditCase {
  const char *label;
  Edit edit;
  std::string text;
  const char *section;
  const char *name;   // unused by eraseSection
  const char *value;  // update only
  std::string after;  // the handle formatted afterwards
};

std::ostream &operator<<(std::ostream &out, const EditCase &c) { return out << c.label; }

const EditCase kEdits[] = {
    {"update_the_last_of_two_sections", Edit::update, "[s]\na=1\n[s]\na=2\n", "s", "a", "3",
     "[s]\na=1\n\n[s]\na=3\n"},
    {"update_the_last_in_a_section", Edit::update, "[s]\na=1\na=2\n", "s", "a", "3",
     "[s]\na=1\na=3\n"},
    {"update_in_the_earlier_section", Edit::update, "[s]\na=1\n[s]\nb=2\n", "s", "a", "3",
     "[s]\na=3\n\n[s]\nb=2\n"},
    {"update_keeps_the_spelling", Edit::update, "[S]\nPort=1\n", " s ", "PORT", " 2 ",
     "[S]\nPort=2\n"},
    {"update_adds_to_the_last_section", Edit::update, "[s]\na=1\n[t]\n[s]\nb=2\n", "s", "c", "3",
     "[s]\na=1\n\n[t]\n\n[s]\nb=2\nc=3\n"},
    {"update_adds_a_section", Edit::update, "[s]\na=1\n", "t", "a", "2", "[s]\na=1\n\n[t]\na=2\n"},
    {"update_into_an_empty_handle", Edit::update, "", "s", "a", nullptr, "[s]\na=\n"},
    {"update_the_empty_section", Edit::update, "a=1\n[s]\n", "", "a", "2", "a=2\n\n[s]\n"},
    {"erase_every_occurrence", Edit::erase, "[s]\na=1\nb=2\nA=3\n[t]\na=4\n[s]\na=5\n", "s", "a",
     nullptr, "[s]\nb=2\n\n[t]\na=4\n\n[s]\n"},
    {"erase_keeps_others", Edit::erase, "[s]\nab=1\na=0\nb=2\n", "s", "a", nullptr,
     "[s]\nab=1\nb=2\n"},
    {"erase_section_every_one", Edit::eraseSection, "[s]\na=1\n[t]\nb=2\n[S]\nc=3\n", "s", nullptr,
     nullptr, "[t]\nb=2\n"},
    {"erase_the_empty_section", Edit::eraseSection, "a=1\n[s]\nb=2\n[]\nc=3\n", "", nullptr,
     nullptr, "[s]\nb=2\n"},
};

class StoreEdit : public ::testing::TestWithParam<EditCase> {};

// The edit gives the text expected, and the look-up afterwards agrees: the
// value set, or nothing of the name erased.
TEST_P(StoreEdit, EditsAsTheLookUpReads) {
  const EditCase &c = GetParam();
  Handle ini = parsed(c.text);
  ASSERT_TRUE(ini);
  alloc_hook::reset();
  switch (c.edit) {
    case Edit::update:
      ASSERT_EQ(iniPropertyUpdate(ini.get(), c.section, c.name, c.value), 1);
      {
        const iniProperty *found = iniFileLookup(ini.get(), c.section, c.name);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, ini->currentProperty);
        std::string value = c.value != nullptr ? c.value : "";
        iniAllTrim(value.data());
        EXPECT_STREQ(found->value, value.c_str());
      }
      break;
    case Edit::erase:
      ASSERT_EQ(iniPropertyErase(ini.get(), c.section, c.name), 1);
      EXPECT_EQ(iniFileLookup(ini.get(), c.section, c.name), nullptr);
      EXPECT_EQ(alloc_hook::calls(), 0U);
      break;
    case Edit::eraseSection:
      ASSERT_EQ(iniSectionErase(ini.get(), c.section), 1);
      EXPECT_EQ(iniSectionFind(ini.get(), c.section), 0);
      EXPECT_EQ(alloc_hook::calls(), 0U);
      break;
  }
  EXPECT_EQ(formatted(ini.get()), c.after);
  // The counts and links stay whole: a handle made from the description
  // checks alike in both directions.
  ASSERT_NO_FATAL_FAILURE(expectHandle(ini.get(), contentsOf(ini.get())));
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreEdit, ::testing::ValuesIn(kEdits),
                         [](const auto &info) { return std::string(info.param.label); });

// A value found is set in place: no block taken, the record kept.
TEST(StoreUpdate, InPlaceAllocatesNothing) {
  Handle ini = parsed("[s]\na=1\n[s]\na=2\n");
  const iniProperty *before = iniFileLookup(ini.get(), "s", "a");
  alloc_hook::reset();
  ASSERT_EQ(iniPropertyUpdate(ini.get(), "s", "a", before->value), 1);
  EXPECT_EQ(alloc_hook::calls(), 0U);
  EXPECT_EQ(iniFileLookup(ini.get(), "s", "a"), before);
  EXPECT_STREQ(before->value, "2");
  EXPECT_EQ(ini->currentSection, ini->lastSection);
}

// A refusal for want of memory leaves the handle, current pointers included,
// exactly as it was, with nothing left allocated: both for a property added
// to a section and for a new section with its property.
TEST(StoreUpdate, NoMemoryChangesNothing) {
  for (const char *section : {"s", "new"}) {
    for (std::size_t after = 0; after < 2; ++after) {
      Handle ini = parsed("[s]\na=1\n[t]\nb=2\n");
      iniSectionFind(ini.get(), "t");
      const FileImage image(ini.get());
      alloc_hook::reset();
      alloc_hook::failAfter(after);
      errno = 0;
      const int result = iniPropertyUpdate(ini.get(), section, "c", "3");
      alloc_hook::cancelFailure();
      if (result == 1) {
        EXPECT_EQ(after, 1U) << section;  // the section took one block alone
        EXPECT_STREQ(section, "s");
        continue;
      }
      EXPECT_EQ(errno, ENOMEM) << section << " " << after;
      EXPECT_TRUE(image.unchanged()) << section << " " << after;
      EXPECT_EQ(alloc_hook::live(), 0) << section << " " << after;
    }
  }
}

// Under a profile too: a property added to the last section of the name (one
// that restarts, under php) or a new section, refused for want of memory,
// leaves the handle as it was.
TEST(StoreUpdate, NoMemoryUnderAProfileChangesNothing) {
  const int php = iniDialectFind("php");
  for (const char *section : {"s", "new"}) {
    for (std::size_t after = 0; after < 2; ++after) {
      const std::string text = "[s]\na=1\n[t]\n[s]\nb=2\n";
      Handle ini = Handle(iniFileParse(text.data(), text.size(), php, nullptr));
      ASSERT_NE(ini.get(), nullptr);
      const FileImage image(ini.get());
      alloc_hook::reset();
      alloc_hook::failAfter(after);
      errno = 0;
      const int result = iniPropertyUpdateAs(ini.get(), php, section, "a", "3");
      alloc_hook::cancelFailure();
      if (result == 1) {
        EXPECT_EQ(after, 1U) << section;
        EXPECT_STREQ(section, "s");
        EXPECT_EQ(ini->lastSection->lastProperty, ini->currentProperty);
        EXPECT_STREQ(iniFileLookupAs(ini.get(), php, "s", "a")->value, "3");
        continue;
      }
      EXPECT_EQ(errno, ENOMEM) << section << " " << after;
      EXPECT_TRUE(image.unchanged()) << section << " " << after;
      EXPECT_EQ(alloc_hook::live(), 0) << section << " " << after;
    }
  }
}

TEST(StoreUpdate, FullCountsRefused) {
  Handle ini = parsed("[s]\na=1\n");
  ini->firstSection->propertyCount = INT32_MAX;
  const FileImage image(ini.get());
  errno = 0;
  EXPECT_EQ(iniPropertyUpdate(ini.get(), "s", "b", "1"), 0);
  EXPECT_EQ(errno, EOVERFLOW);
  EXPECT_TRUE(image.unchanged());
  // The property that is there is still set: nothing is added.
  EXPECT_EQ(iniPropertyUpdate(ini.get(), "s", "a", "2"), 1);
  ini->firstSection->propertyCount = 1;

  ini->sectionCount = INT32_MAX;
  errno = 0;
  EXPECT_EQ(iniPropertyUpdate(ini.get(), "t", "b", "1"), 0);
  EXPECT_EQ(errno, EOVERFLOW);
  ini->sectionCount = 1;
}

TEST(StoreErase, CurrentPointers) {
  Handle ini = parsed("[s]\na=1\nb=2\n[t]\nc=3\n");
  iniSectionFind(ini.get(), "s");
  iniPropertyFind(ini.get(), "a");
  ASSERT_EQ(iniPropertyErase(ini.get(), "s", "b"), 1);
  EXPECT_STREQ(ini->currentProperty->name, "a");  // not erased: kept
  ASSERT_EQ(iniPropertyErase(ini.get(), "s", "a"), 1);
  EXPECT_EQ(ini->currentProperty, nullptr);
  EXPECT_EQ(ini->currentSection, ini->firstSection);

  iniSectionFind(ini.get(), "t");
  iniPropertyFind(ini.get(), "c");
  ASSERT_EQ(iniSectionErase(ini.get(), "s"), 1);
  EXPECT_STREQ(ini->currentProperty->name, "c");
  ASSERT_EQ(iniSectionErase(ini.get(), "t"), 1);
  EXPECT_EQ(ini->currentSection, nullptr);
  EXPECT_EQ(ini->currentProperty, nullptr);
  EXPECT_EQ(ini->firstSection, nullptr);
  EXPECT_EQ(ini->lastSection, nullptr);
  EXPECT_EQ(ini->sectionCount, 0);
}

// The names may lie in the very records erased: they are taken before any
// record goes (ASan sees a read of a freed one).
TEST(StoreErase, NamesInTheRecordsErased) {
  Handle ini = parsed("[s]\na=1\n[t]\n[s]\na=2\n");
  ASSERT_EQ(
      iniPropertyErase(ini.get(), ini->firstSection->name, ini->firstSection->firstProperty->name),
      1);
  EXPECT_EQ(formatted(ini.get()), "[s]\n\n[t]\n\n[s]\n");
  ASSERT_EQ(iniSectionErase(ini.get(), ini->firstSection->name), 1);
  EXPECT_EQ(formatted(ini.get()), "[t]\n");
  ASSERT_EQ(iniPropertyUpdate(ini.get(), "t", ini->firstSection->name, ini->firstSection->name), 1);
  EXPECT_EQ(formatted(ini.get()), "[t]\nt=t\n");
}

// Refusals: errno says why, the handle is as it was.
TEST(StoreEditRefusal, ChangesNothing) {
  Handle ini = parsed("[s]\na=1\n");
  const FileImage image(ini.get());
  struct Refusal {
    int result;
    int error;
  };
  auto call = [](auto &&f) {
    errno = 0;
    const int result = f();
    return Refusal{result, errno};
  };
  iniFile *h = ini.get();
  const Refusal refusals[] = {
      call([&] { return iniPropertyUpdate(nullptr, "s", "a", "1"); }),
      call([&] { return iniPropertyUpdate(h, nullptr, "a", "1"); }),
      call([&] { return iniPropertyUpdate(h, "s", nullptr, "1"); }),
      call([&] { return iniPropertyErase(nullptr, "s", "a"); }),
      call([&] { return iniPropertyErase(h, nullptr, "a"); }),
      call([&] { return iniPropertyErase(h, "s", nullptr); }),
      call([&] { return iniSectionErase(nullptr, "s"); }),
      call([&] { return iniSectionErase(h, nullptr); }),
  };
  for (const Refusal &r : refusals) {
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.error, EINVAL);
  }
  for (const Refusal &r : {call([&] { return iniPropertyErase(h, "s", "b"); }),
                           call([&] { return iniPropertyErase(h, "t", "a"); }),
                           call([&] { return iniSectionErase(h, "t"); })}) {
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.error, ENOENT);
  }
  EXPECT_TRUE(image.unchanged());
}

}  // namespace
