// iniFileLookup, the index and the C++ get(): one table of look-ups run
// against all three, the index against the walk on larger handles, threads
// sharing one index, and the refusals.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "alloc_hook.h"
#include "file_image.h"
#include "inistore.h"
#include "inistore.hpp"

namespace {

// One row of the look-up table: the text is parsed with flags 0, then section and name are asked
// for just as they are spelt here. A value of "" expects a property that is there with an empty
// value, while nullopt expects no property. The label becomes part of the test's name, so it must
// be unique in its table and hold only letters, digits and underscores.
struct LookupCase {
  const char *label;
  std::string text;
  std::string section;
  std::string name;
  std::optional<std::string> value;  // nullopt: absent
};

// GoogleTest prints a parameter through this operator, so a failing row shows its label and not
// its text, which may hold over a thousand characters or bytes above 0x7f.
std::ostream &operator<<(std::ostream &out, const LookupCase &c) { return out << c.label; }

// Both are longer than the 1000 characters that a stored name keeps. The rows ask for the uncut
// name, for its first 1000 characters and for 999 of them: the first two must find the property,
// the third must not. These strings have to be defined above kLookups, which reads them while it
// is being initialised.
const std::string kLong(1200, 'n');
const std::string kLongSection(1100, 's');

// Where a section name comes up again, the last occurrence of the name asked for wins across the
// sections together. With [s] a=1 b=x, [t] a=9, [s] a=3, asking for s/a gives 3, but s/b still
// gives x, because the later [s] has no b and hides nothing.
const LookupCase kLookups[] = {
    {"last_of_a_section", "[s]\na=1\na=2\nb=3\n", "s", "a", "2"},
    {"first_name_when_alone", "[s]\na=1\nb=2\n", "s", "a", "1"},
    {"later_section_of_the_name", "[s]\na=1\nb=x\n[t]\na=9\n[s]\na=3\n", "s", "a", "3"},
    {"earlier_section_of_the_name", "[s]\na=1\nb=x\n[t]\na=9\n[s]\na=3\n", "s", "b", "x"},
    {"other_section_not_looked_at", "[s]\na=1\n[t]\n", "t", "a", std::nullopt},
    {"case_of_both_names", "[Server]\nPort=1\n", " sERVER ", "PORT", "1"},
    {"case_between_sections", "[A]\nk=1\n[a]\nk=2\n", "a", "K", "2"},
    {"white_space_around_names", "[s]\nkey = v\n", "\t s \r\n", "  key\t", "v"},
    {"bytes_above_0x7f_only_themselves", "[s]\n\xC3\x89t\xC3\xA9=1\n", "s", "\xC3\xA9t\xC3\xA9",
     std::nullopt},
    {"bytes_above_0x7f_equal", "[\xC3\x89]\n\xC3\x89=1\n", "\xC3\x89", "\xC3\x89", "1"},
    {"cut_name_found_by_the_long_name", "[s]\n" + kLong + "=cut\n", "s", kLong, "cut"},
    {"cut_name_found_by_its_cut", "[s]\n" + kLong + "=cut\n", "s", std::string(1000, 'n'), "cut"},
    {"cut_name_one_short", "[s]\n" + kLong + "=cut\n", "s", std::string(999, 'n'), std::nullopt},
    {"cut_section", "[" + kLongSection + "]\nk=v\n", kLongSection, "k", "v"},
    {"eight_bytes", "[s]\nabcdefgh=1\nabcdefgi=2\n", "s", "ABCDEFGH", "1"},
    {"nine_bytes", "[s]\nabcdefghi=1\nabcdefghj=2\n", "s", "abcdefghj", "2"},
    {"seventeen_bytes_last_differs", "[s]\nabcdefghijklmnopq=1\n", "s", "abcdefghijklmnopr",
     std::nullopt},
    {"prefix_of_a_name", "[s]\nabc=1\n", "s", "ab", std::nullopt},
    {"name_longer_than_stored", "[s]\nabc=1\n", "s", "abcd", std::nullopt},
    {"prefix_of_a_section", "[server]\na=1\n", "serve", "a", std::nullopt},
    {"empty_named_section", "a=1\n[s]\na=2\n", "", "a", "1"},
    {"empty_named_section_by_white_space", "a=1\n[s]\na=2\n", " \t", "a", "1"},
    {"empty_named_sections_joined", "a=1\n[]\na=3\n[s]\n", "", "a", "3"},
    {"empty_name", "[s]\n=v\nx=1\n", "s", "", "v"},
    {"empty_value", "[s]\nk=\n", "s", "k", ""},
    {"absent_section", "[s]\na=1\n", "t", "a", std::nullopt},
    {"absent_name", "[s]\na=1\n", "s", "b", std::nullopt},
    {"empty_text", "", "", "", std::nullopt},
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

// The three look-ups give the one expected property: the same record.
TEST_P(Lookup, AllThreeAnswerAlike) {
  const LookupCase &c = GetParam();
  iniFile *ini = iniFileParse(c.text.data(), c.text.size(), 0, nullptr);
  ASSERT_NE(ini, nullptr);
  // The image is taken before the first look-up, so that the two checks below can tell which of
  // the calls changed the handle.
  const FileImage before(ini);
  const iniProperty *walked = iniFileLookup(ini, c.section.c_str(), c.name.c_str());
  EXPECT_TRUE(before.unchanged()) << "iniFileLookup wrote to the handle";
  // A fatal check, because the rest of the test relies on it: once it has passed, a row with a
  // value also has a record in walked, and the last comparison can dereference it.
  ASSERT_EQ(walked != nullptr, c.value.has_value());
  if (walked != nullptr) {
    EXPECT_EQ(walked->value, *c.value);
  }

  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(before.unchanged()) << "iniIndexCreate wrote to the handle";
  // Pointers are compared, not values, so a different record with an equal value would fail. For
  // the absent rows both sides are null.
  EXPECT_EQ(iniIndexFind(index, c.section.c_str(), c.name.c_str()), walked);
  EXPECT_EQ(iniIndexRelease(index), 1);

  const inistore::File file(ini);
  const std::optional<std::string_view> got = file.get(c.section, c.name);
  EXPECT_EQ(got.has_value(), c.value.has_value());
  if (got && c.value) {
    EXPECT_EQ(*got, *c.value);
    // The same address, not just the same text: get() returns a view of the bytes inside the
    // record, and the File works on the records of the handle it was given.
    EXPECT_EQ(got->data(), walked->value);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Lookup, ::testing::ValuesIn(kLookups),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(LookupRefusals, NullArgumentsGiveNull) {
  iniFile *ini = iniFileParse("[s]\na=1\n", 8, 0, nullptr);
  ASSERT_NE(ini, nullptr);
  // 1234 is a marker put in errno before the index is made. It must still be there after the
  // successful creation, the five refused look-ups and the one that finds its property, so none of
  // them may touch errno.
  errno = 1234;
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(iniFileLookup(nullptr, "s", "a"), nullptr);
  EXPECT_EQ(iniFileLookup(ini, nullptr, "a"), nullptr);
  EXPECT_EQ(iniFileLookup(ini, "s", nullptr), nullptr);
  EXPECT_EQ(iniIndexFind(nullptr, "s", "a"), nullptr);
  EXPECT_EQ(iniIndexFind(index, nullptr, "a"), nullptr);
  EXPECT_EQ(iniIndexFind(index, "s", nullptr), nullptr);
  EXPECT_NE(iniIndexFind(index, "s", "a"), nullptr);
  EXPECT_EQ(errno, 1234);
  // Releasing null is allowed and reports 0, where releasing a real index reports 1.
  EXPECT_EQ(iniIndexRelease(nullptr), 0);
  EXPECT_EQ(iniIndexRelease(index), 1);

  // Creation differs from the look-ups: a null handle gives null and also sets errno to EINVAL.
  // Clearing errno first proves that the code comes from this call.
  errno = 0;
  EXPECT_EQ(iniIndexCreate(nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  iniFileRelease(ini);
}

// Counts that promise fewer properties than the lists hold would overrun the
// table: the index refuses such a handle, and takes one that promises more.
TEST(LookupRefusals, IndexRefusesCountsBelowTheLists) {
  iniFile *ini = iniFileParse("[s]\na=1\nb=2\n[t]\nc=3\n", 20, 0, nullptr);
  ASSERT_NE(ini, nullptr);
  // The counts now add up to 1 + 1 = 2, while the lists still hold three properties.
  ini->firstSection->propertyCount = 1;
  errno = 0;
  EXPECT_EQ(iniIndexCreate(ini), nullptr);
  EXPECT_EQ(errno, EINVAL);
  ini->firstSection->propertyCount = -1;
  EXPECT_EQ(iniIndexCreate(ini), nullptr);
  // The counts now promise 5 + 1 = 6 properties for the three in the lists. Too high a count is
  // accepted, and the property of the second section must still be found.
  ini->firstSection->propertyCount = 5;
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  EXPECT_STREQ(iniIndexFind(index, "t", "c")->value, "3");
  iniIndexRelease(index);
  // Puts back the two properties that [s] really holds before the handle is released.
  ini->firstSection->propertyCount = 2;
  iniFileRelease(ini);
}

// The index and the walk take the property readers take by one walk of the
// records: on a handle whose fields were written so that its lists read
// differently forward and back, they still agree.
TEST(LookupIndex, AgreesWithTheWalkWhereTheListsDisagree) {
  iniFile *ini = iniFileParse("[s]\na=1\na=2\n[s]\na=3\n", 20, 0, nullptr);
  ASSERT_NE(ini, nullptr);
  iniSection *last = ini->lastSection;
  // Read backward from lastSection, the handle now ends at the first [s], where a is 2. Read
  // forward through next, it still reaches the second [s], where a is 3. The expected answer below
  // is 2, so both look-ups must start from lastSection.
  ini->lastSection = ini->firstSection;
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  const iniProperty *walked = iniFileLookup(ini, "s", "a");
  ASSERT_NE(walked, nullptr);
  EXPECT_STREQ(walked->value, "2");
  EXPECT_EQ(iniIndexFind(index, "s", "a"), walked);
  iniIndexRelease(index);
  // The real last section is restored so that the handle is whole again when it is released.
  ini->lastSection = last;
  iniFileRelease(ini);
}

// A handle without sections still gets an index, not a null result. Looking up the empty section
// name in it finds nothing, since no section of that name exists until a text or an insert makes
// one.
TEST(LookupRefusals, EmptyHandleIndexFindsNothing) {
  iniFile *ini = iniFileCreate();
  ASSERT_NE(ini, nullptr);
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(iniIndexFind(index, "", ""), nullptr);
  iniIndexRelease(index);
  iniFileRelease(ini);
}

// Many sections of few names, each name several times: every name of the
// handle and some absent ones give the same record through the index as
// through the walk.
std::string manyNames() {
  std::string text;
  for (int s = 0; s < 300; ++s) {
    // 300 headers share 37 names, so each name comes back eight or nine times, and the winning
    // property is often not in the last section of its name.
    text += "[Sec" + std::to_string(s % 37) + "]\n";
    for (int p = 0; p < 30; ++p) {
      // 13 and 211 have no common factor, so the 30 numbers within one section differ, while
      // sections of the same name overlap in part. For s=1 and p=2 the number is 7 + 26 = 33,
      // which gives the line "name33" plus 33 % 19 = 14 letters x, with the value 1.2.
      const int n = (s * 7 + p * 13) % 211;
      // An even number is spelt with a capital and an odd one without, and the run of x gives
      // names of many lengths. The loops in the tests that use this text must build the same run,
      // n % 19 letters, or they would find nothing.
      text += (n % 2 == 0 ? "Name" : "name") + std::to_string(n) + std::string(n % 19, 'x') +
              " = " + std::to_string(s) + "." + std::to_string(p) + "\n";
    }
  }
  return text;
}

TEST(LookupIndex, AnswersAsTheWalkOnManyNames) {
  const std::string text = manyNames();
  iniFile *ini = iniFileParse(text.data(), text.size(), 0, nullptr);
  ASSERT_NE(ini, nullptr);
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  std::size_t found = 0;
  // The ranges go past what manyNames() writes: sections 37 to 39 and numbers 211 to 214 do not
  // exist, so absent names are compared too.
  for (int s = 0; s < 40; ++s) {
    const std::string section = "SEC" + std::to_string(s);
    for (int n = 0; n < 215; ++n) {
      const std::string name = "NAME" + std::to_string(n) + std::string(n % 19, 'x');
      const iniProperty *walked = iniFileLookup(ini, section.c_str(), name.c_str());
      ASSERT_EQ(iniIndexFind(index, section.c_str(), name.c_str()), walked) << section << name;
      found += walked != nullptr ? 1 : 0;
    }
  }
  // Two null answers also count as equal, so the comparison alone would pass if nothing were ever
  // found. At least this many of the 37 * 211 = 7807 possible pairs must give a record.
  EXPECT_GT(found, 37u * 150u);
  iniIndexRelease(index);
  iniFileRelease(ini);
}

// Eight threads look up every name through one index and through the walk at
// once; ThreadSanitizer sees any write.
TEST(LookupIndex, ThreadsShareOneIndex) {
  const std::string text = manyNames();
  iniFile *ini = iniFileParse(text.data(), text.size(), 0, nullptr);
  ASSERT_NE(ini, nullptr);
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  std::vector<std::thread> threads;
  // The vector has its full size before the first thread starts and is never resized. Each thread
  // writes only the element of its own number, so the counters need no lock.
  std::vector<int> mismatches(8, 0);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference, which holds because the threads are joined before index, ini and
    // mismatches go away.
    threads.emplace_back([&, t] {
      // Each thread goes through all 37 sections but starts at a different one: thread 7 takes 7
      // to 36 and then 0 to 6. So the threads read different parts of the index at the same
      // moment.
      for (int s = t; s < 37 + t; ++s) {
        const std::string section = "sec" + std::to_string(s % 37);
        for (int n = 0; n < 211; ++n) {
          const std::string name = "name" + std::to_string(n) + std::string(n % 19, 'X');
          if (iniIndexFind(index, section.c_str(), name.c_str()) !=
              iniFileLookup(ini, section.c_str(), name.c_str())) {
            ++mismatches[t];
          }
        }
      }
    });
  }
  // The join has to come before the counters are read and before the index and the handle are
  // released.
  for (std::thread &thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
  iniIndexRelease(index);
  iniFileRelease(ini);
}

// The index is one block, and a failed allocation leaves nothing behind.
TEST(AllocationFailureSweep, IndexCreate) {
  iniFile *ini = iniFileParse("[s]\na=1\n[t]\nb=2\n", 16, 0, nullptr);
  ASSERT_NE(ini, nullptr);
  const FileImage before(ini);
  // The counts start again here, after the parse, so the handle's own blocks are not in them and
  // live() can be expected to be 0 while ini still exists.
  alloc_hook::reset();
  alloc_hook::failAfter(0);
  errno = 0;
  EXPECT_EQ(iniIndexCreate(ini), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  // Exactly one failure: after the refused allocation the creation gives up and does not try
  // another.
  EXPECT_EQ(alloc_hook::failures(), 1u);
  EXPECT_EQ(alloc_hook::live(), 0);
  EXPECT_TRUE(before.unchanged());
  // Lifts the forced failure, so that the same unchanged handle can now be indexed.
  alloc_hook::reset();
  iniIndex *index = iniIndexCreate(ini);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(alloc_hook::calls(), 1u);
  // The count is noted before the look-ups and compared after them: neither the index nor the walk
  // may allocate, not even to fold or trim the names asked for.
  const std::size_t calls = alloc_hook::calls();
  EXPECT_STREQ(iniIndexFind(index, "t", "b")->value, "2");
  EXPECT_NE(iniFileLookup(ini, "s", "a"), nullptr);
  EXPECT_EQ(alloc_hook::calls(), calls) << "a look-up allocated";
  iniIndexRelease(index);
  EXPECT_EQ(alloc_hook::live(), 0);
  alloc_hook::reset();
  iniFileRelease(ini);
}

// Under a profile: the text layer (iniTextLookup(), iniTextSet(),
// iniTextRemove()), the store's walk, its index and the C++ File read with
// the profile all take the same occurrence, by the names the profile's owner
// takes for one.
struct ProfileLookupCase {
  // A LookupCase with a profile: the name given to iniDialectFind(), whose result is used as the
  // flags for both the parse and the look-ups of the row.
  const char *label;
  const char *profile;
  std::string text;
  std::string section;
  std::string name;
  std::optional<std::string> value;  // nullopt: the owner reads none
};

std::ostream &operator<<(std::ostream &out, const ProfileLookupCase &c) { return out << c.label; }

// Several rows differ in one detail only, to pin down one rule. For php, the second [a] with z=3
// makes x from the first [a] unreadable. For samba, a repeated share loses x:a in the same way but
// keeps path, and a repeated [global] loses neither. For mysql, key_buffer = 1 and KEY-BUFFER = 2
// are one name, so the later 2 is the answer.
const ProfileLookupCase kProfileLookups[] = {
    {"PlainFoldsBoth", "plain", "[Server]\nPort=1\n", "server", "PORT", "1"},
    {"GitFoldsSectionAndName", "git", "[Core]\nEditor = vi\n", "core", "EDITOR", "vi"},
    {"GitSubsectionKeepsCase", "git",
     "[remote \"Origin\"]\nurl = a\n[remote \"origin\"]\nurl = b\n", "REMOTE \"Origin\"", "URL",
     "a"},
    {"GitOtherSubsection", "git", "[remote \"Origin\"]\nurl = a\n[remote \"origin\"]\nurl = b\n",
     "remote \"origin\"", "url", "b"},
    {"GitSubsectionAbsentInOtherCase", "git", "[remote \"Origin\"]\nurl = a\n", "remote \"ORIGIN\"",
     "url", std::nullopt},
    {"PythonFoldsNames", "python", "[Flake8]\nMax-Line = 79\n", "Flake8", "max-line", "79"},
    {"PythonSectionKeepsCase", "python", "[Flake8]\nmax = 79\n", "flake8", "max", std::nullopt},
    {"SystemdSectionKeepsCase", "systemd", "[Service]\nType=simple\n", "service", "Type",
     std::nullopt},
    {"SystemdNameKeepsCase", "systemd", "[Service]\nType=simple\n", "Service", "type",
     std::nullopt},
    {"SystemdExact", "systemd", "[Service]\nType=simple\n", "Service", "Type", "simple"},
    {"DesktopNamesOfBothCases", "desktop", "[Desktop Entry]\nName=A\nname=b\n", "Desktop Entry",
     "Name", "A"},
    {"DesktopLocaleKeepsCase", "desktop", "[Desktop Entry]\nName[de]=A\n", "Desktop Entry",
     "name[de]", std::nullopt},
    {"MysqlDashIsUnderscore", "mysql", "[Mysqld]\nkey-buffer = 8M\n", "mysqld", "KEY_BUFFER", "8M"},
    {"MysqlLastSpelling", "mysql", "[client]\nkey_buffer = 1\nKEY-BUFFER = 2\n", "client",
     "key-buffer", "2"},
    {"PhpKeepsCase", "php", "[PHP]\nmemory_limit = 1\n", "php", "memory_limit", std::nullopt},
    {"PhpSectionStartsAnew", "php", "[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 3\n", "a", "x", std::nullopt},
    {"PhpLastSectionOfTheName", "php", "[a]\nx = 1\n[b]\ny = 2\n[a]\nz = 3\n", "a", "z", "3"},
    {"OpensslKeepsCase", "openssl", "[ca]\nDir = 1\ndir = 2\n", "ca", "Dir", "1"},
    {"SambaNameWithoutSpace", "samba", "[s]\nread only = no\n", "s", "readonly", "no"},
    {"SambaNameOtherSpacing", "samba", "[s]\nreadonly = no\n", "s", "Read  Only", "no"},
    {"SambaNameWithTabs", "samba", "[s]\nread\t\tonly = no\n", "S", "READ ONLY", "no"},
    {"SambaLastSpellingWins", "samba", "[s]\nread only = no\nReadOnly = yes\n", "s", "read only",
     "yes"},
    {"SambaParametricName", "samba", "[s]\nX : One = 1\n", "s", "x:one", "1"},
    {"SambaSectionFoldsCase", "samba", "[My Share]\npath = /a\n", "my share", "path", "/a"},
    {"SambaSectionRunOfSpaces", "samba", "[My  Share]\npath = /a\n", "my share", "path", "/a"},
    {"SambaSectionSpaceIsNoTab", "samba", "[My\tShare]\npath = /a\n", "my share", "path",
     std::nullopt},
    {"SambaSectionKeepsItsSpace", "samba", "[My Share]\npath = /a\n", "myshare", "path",
     std::nullopt},
    {"SambaGlobalDoesNotStartAnew", "samba", "[global]\nx:a = 1\n[s]\nx:b = 2\n[Global]\nx:c = 3\n",
     "GLOBAL", "x : a", "1"},
    {"SambaShareStartsAnew", "samba", "[share]\nx:a = 1\n[Share]\nx:b = 2\n", "share", "x:a",
     std::nullopt},
    // A share given again keeps its own parameters: only the parametric
    // options start anew.
    {"SambaShareKeepsItsParameters", "samba", "[share]\npath = /a\n[Share]\nx:b = 2\n", "share",
     "path", "/a"},
    {"SambaShareTakesTheLaterParameter", "samba", "[share]\npath = /a\n[Share]\npath = /b\n",
     "share", "path", "/b"},
    {"PhpSectionForgetsEveryName", "php", "[s]\na = 1\n[t]\n[s]\nb = 2\n", "s", "a", std::nullopt},
};

// The value the text layer gives: the decoded parts of the occurrence taken.
std::optional<std::string> textValue(const std::string &text, int flags, const std::string &section,
                                     const std::string &name) {
  // Holds the value as it grows, together with the flags. The callback can capture nothing, as it
  // is passed as a plain function with a context pointer, so both travel through that pointer.
  std::pair<std::string, int> found{"", flags};
  const auto join = [](const iniLine *line, void *context) {
    auto *into = static_cast<std::pair<std::string, int> *>(context);
    // Decoding takes two calls: the first, without a buffer, only gives the length, and the second
    // fills a string of just that size. The parts are appended in the order they arrive, so a
    // value spread over several lines ends up as one string.
    const std::size_t length = iniLineDecode(line, into->second, nullptr, 0);
    std::string part(length, '\0');
    iniLineDecode(line, into->second, &part[0], length);
    into->first += part;
    return 1;
  };
  errno = 0;
  if (iniTextLookup(text.data(), text.size(), flags, section.c_str(), name.c_str(), join, &found,
                    nullptr) != 1) {
    // nullopt is returned for any failure, so this check keeps a refusal for another reason from
    // passing as an absent name. errno was cleared before the call for that purpose.
    EXPECT_EQ(errno, ENOENT);
    return std::nullopt;
  }
  return found.first;
}

// Every record of a handle, as section|name|value lines in order.
std::string records(const iniFile *ini) {
  // A section without properties adds no line, so two handles that differ only in empty sections
  // compare as equal. The edit test can therefore ignore a header that is left behind after its
  // last property is removed.
  std::string all;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
      all += std::string(s->name) + "|" + p->name + "|" + p->value + "\n";
    }
  }
  return all;
}

// Fixture for the rows of kProfileLookups only. The plain TEST()s below use the same suite name
// but take no parameter and run once each.
class ProfileLookup : public ::testing::TestWithParam<ProfileLookupCase> {};

TEST_P(ProfileLookup, TextStoreIndexAndFileTakeOneOccurrence) {
  const ProfileLookupCase &c = GetParam();
  const int flags = iniDialectFind(c.profile);
  // A negative result must not go on as flags, so a profile name that is not found ends the row
  // here.
  ASSERT_GE(flags, 0);
  const std::optional<std::string> text = textValue(c.text, flags, c.section, c.name);
  EXPECT_EQ(text, c.value) << "the text layer";

  iniFile *ini = iniFileParse(c.text.data(), c.text.size(), flags, nullptr);
  ASSERT_NE(ini, nullptr);
  const iniProperty *walked = iniFileLookupAs(ini, flags, c.section.c_str(), c.name.c_str());
  ASSERT_EQ(walked != nullptr, c.value.has_value()) << "the store";
  if (walked != nullptr) {
    EXPECT_EQ(walked->value, *c.value);
  }
  iniIndex *index = iniIndexCreateAs(ini, flags);
  ASSERT_NE(index, nullptr);
  // As in Lookup, the same record is required and not just an equal value.
  EXPECT_EQ(iniIndexFind(index, c.section.c_str(), c.name.c_str()), walked) << "the index";
  iniIndexRelease(index);
  iniFileRelease(ini);

  // The File parses the text itself and has its own records, so below only its values can be
  // compared with the row, not its pointers with walked.
  inistore::Read read = inistore::File::parse(c.text, flags);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.file.flags(), flags);
  // The order matters: the first pass asks before reindex() has been called and the second after
  // it, on the same File, and both must give the row's value.
  for (const bool indexed : {false, true}) {
    if (indexed) {
      ASSERT_TRUE(read.file.reindex());
    }
    const std::optional<std::string_view> got = read.file.get(c.section, c.name);
    EXPECT_EQ(got.has_value(), c.value.has_value()) << (indexed ? "File's index" : "File");
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value);
    }
  }
}

// A set and a removal through the store change what the text layer's change
// does to the text: the handle read from the edited text holds the records
// the edited handle holds.
TEST_P(ProfileLookup, StoreEditsAgreeWithTextEdits) {
  const ProfileLookupCase &c = GetParam();
  const int flags = iniDialectFind(c.profile);
  ASSERT_GE(flags, 0);
  for (const bool remove : {false, true}) {
    // Each round edits the original text and a freshly parsed handle, so the removal does not see
    // the result of the set.
    std::size_t length = 0;
    char *edited = remove ? iniTextRemove(c.text.data(), c.text.size(), flags, c.section.c_str(),
                                          c.name.c_str(), &length, nullptr)
                          : iniTextSet(c.text.data(), c.text.size(), flags, c.section.c_str(),
                                       c.name.c_str(), "new", &length, nullptr);
    iniFile *ini = iniFileParse(c.text.data(), c.text.size(), flags, nullptr);
    ASSERT_NE(ini, nullptr);
    // The records before the edit. A removal must report 1 exactly when it changed them.
    const std::string held = records(ini);
    const int done =
        remove ? iniPropertyEraseAs(ini, flags, c.section.c_str(), c.name.c_str())
               : iniPropertyUpdateAs(ini, flags, c.section.c_str(), c.name.c_str(), "new");
    const iniProperty *after = iniFileLookupAs(ini, flags, c.section.c_str(), c.name.c_str());
    if (remove) {
      // The earlier sections of a name that starts anew lose the name too.
      EXPECT_EQ(done == 1, records(ini) != held);
      // Checked in one direction only. In PhpSectionStartsAnew the look-up finds no x in [a], yet
      // the earlier [a] still holds x=1, so a removal may report 1 although the row expects no
      // value.
      if (c.value.has_value()) {
        EXPECT_EQ(done, 1);
      }
      EXPECT_EQ(after, nullptr);
    } else {
      // A set has to succeed for every row, the absent names included: it then adds the property,
      // and the look-up must find it with the new value.
      EXPECT_EQ(done, 1);
      ASSERT_NE(after, nullptr);
      EXPECT_STREQ(after->value, "new");
    }
    if (edited != nullptr) {
      const std::string text(edited, length);
      std::free(edited);
      EXPECT_EQ(textValue(text, flags, c.section, c.name),
                remove ? std::nullopt : std::optional<std::string>("new"))
          << text;
      iniFile *reread = iniFileParse(text.data(), text.size(), flags, nullptr);
      ASSERT_NE(reread, nullptr) << text;
      // A set that adds a missing name is left out of this comparison. For it, only the value read
      // back through each layer is checked, not where the new property stands among the records.
      if (remove || c.value.has_value()) {
        EXPECT_EQ(records(reread), records(ini)) << text;
      }
      iniFileRelease(reread);
    } else {
      // The text layer may return null in one case only: a removal of a name that the profile does
      // not find.
      EXPECT_TRUE(remove && !c.value.has_value()) << "the text edit was refused";
    }
    iniFileRelease(ini);
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileLookup, ::testing::ValuesIn(kProfileLookups),
                         [](const auto &info) { return std::string(info.param.label); });

// OpenSSL takes a name missing from a section from its default one (the
// lines before the first header and [default], one section to it): the text
// layer, the store's walk, its index and inistore::File alike.
TEST(ProfileLookup, OpensslTakesAMissingNameFromTheDefaultSection) {
  const int openssl = iniDialectFind("openssl");
  // The lines before the first header and [default] count as one section, in which the later dir =
  // y replaces dir = x. So ca/dir is z from [ca] itself, ca/only falls back to top, and req/dir is
  // y although no [req] exists. req/k stays absent, because k is only in [ca], which is not a
  // fallback.
  const std::string text = "dir = x\nonly = top\n[ca]\nk = 1\ndir = z\n[default]\ndir = y\n";
  const struct {
    const char *section;
    const char *name;
    std::optional<std::string> value;
  } cases[] = {
      {"ca", "dir", "z"},         {"ca", "only", "top"},      {"req", "dir", "y"},
      {"", "dir", "y"},           {"default", "only", "top"}, {"ca", "k", "1"},
      {"req", "k", std::nullopt},
  };
  iniFile *ini = iniFileParse(text.data(), text.size(), openssl, nullptr);
  ASSERT_NE(ini, nullptr);
  iniIndex *index = iniIndexCreateAs(ini, openssl);
  ASSERT_NE(index, nullptr);
  inistore::Read read = inistore::File::parse(text, openssl);
  ASSERT_TRUE(read);
  for (const auto &c : cases) {
    EXPECT_EQ(textValue(text, openssl, c.section, c.name), c.value) << c.section << " " << c.name;
    const iniProperty *walked = iniFileLookupAs(ini, openssl, c.section, c.name);
    ASSERT_EQ(walked != nullptr, c.value.has_value()) << c.section << " " << c.name;
    if (walked != nullptr) {
      EXPECT_EQ(walked->value, *c.value);
    }
    EXPECT_EQ(iniIndexFind(index, c.section, c.name), walked) << c.section << " " << c.name;
    const std::optional<std::string_view> got = read.file.get(c.section, c.name);
    EXPECT_EQ(got.has_value(), c.value.has_value());
    if (got && c.value) {
      EXPECT_EQ(*got, *c.value);
    }
  }
  iniIndexRelease(index);
  iniFileRelease(ini);
}

// A section erased under a profile is each section of the name as the
// profile compares section names, and no other.
TEST(ProfileLookup, SectionEraseTakesTheSectionsOfTheName) {
  const std::string text =
      "[remote \"Origin\"]\nurl = a\n[Remote \"origin\"]\nurl = b\n"
      "[REMOTE \"Origin\"]\nfetch = c\n";
  const int git = iniDialectFind("git");
  iniFile *ini = iniFileParse(text.data(), text.size(), git, nullptr);
  ASSERT_NE(ini, nullptr);
  // The first and third headers match, since git folds the case of remote but not of the quoted
  // part; the second, with "origin", stays. The result is 1 although two sections go: it reports
  // success, not a count.
  EXPECT_EQ(iniSectionEraseAs(ini, git, "remote \"Origin\""), 1);
  EXPECT_EQ(records(ini), "Remote \"origin\"|url|b\n");
  errno = 0;
  EXPECT_EQ(iniSectionEraseAs(ini, git, "remote \"ORIGIN\""), 0);
  EXPECT_EQ(errno, ENOENT);
  iniFileRelease(ini);

  const std::string shares = "[My Share]\npath = /a\n[my  share]\nx = 1\n[MyShare]\npath = /b\n";
  const int samba = iniDialectFind("samba");
  ini = iniFileParse(shares.data(), shares.size(), samba, nullptr);
  ASSERT_NE(ini, nullptr);
  // A run of spaces counts as one space and case is ignored, so [My Share] and [my  share] both
  // go. [MyShare] has no space at all and is a different name.
  EXPECT_EQ(iniSectionEraseAs(ini, samba, "MY SHARE"), 1);
  EXPECT_EQ(records(ini), "MyShare|path|/b\n");
  iniFileRelease(ini);
}

// Flags that are not a reader's, or name no profile, are refused and change
// nothing; NULL arguments as the routines without flags refuse them.
TEST(ProfileLookup, RefusalsChangeNothing) {
  const std::string text = "[s]\na = 1\n";
  iniFile *ini = iniFileParse(text.data(), text.size(), 0, nullptr);
  ASSERT_NE(ini, nullptr);
  const FileImage before(ini);
  for (const int flags : {0x0800, 0xF000, 0x10000}) {
    // errno is cleared before each call, because the EINVAL left by the previous one would
    // otherwise satisfy the check.
    errno = 0;
    EXPECT_EQ(iniFileLookupAs(ini, flags, "s", "a"), nullptr) << flags;
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(iniIndexCreateAs(ini, flags), nullptr) << flags;
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    // The new value differs from the stored 1, so an update that was carried out despite the
    // refusal would show in the image compared at the end.
    EXPECT_EQ(iniPropertyUpdateAs(ini, flags, "s", "a", "2"), 0) << flags;
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(iniPropertyEraseAs(ini, flags, "s", "a"), 0) << flags;
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(iniSectionEraseAs(ini, flags, "s"), 0) << flags;
    EXPECT_EQ(errno, EINVAL);
  }
  const int git = iniDialectFind("git");
  // With valid flags, the null arguments of a look-up are refused silently: the marker must
  // survive all three calls.
  errno = 1234;
  EXPECT_EQ(iniFileLookupAs(nullptr, git, "s", "a"), nullptr);
  EXPECT_EQ(iniFileLookupAs(ini, git, nullptr, "a"), nullptr);
  EXPECT_EQ(iniFileLookupAs(ini, git, "s", nullptr), nullptr);
  EXPECT_EQ(errno, 1234);
  EXPECT_EQ(iniPropertyUpdateAs(ini, git, nullptr, "a", "2"), 0);
  EXPECT_EQ(iniPropertyEraseAs(ini, git, "s", nullptr), 0);
  EXPECT_EQ(iniSectionEraseAs(ini, git, nullptr), 0);
  EXPECT_EQ(iniIndexCreateAs(nullptr, git), nullptr);
  // A valid request for a name that is not there is told apart from a bad argument by ENOENT.
  errno = 0;
  EXPECT_EQ(iniPropertyEraseAs(ini, git, "s", "b"), 0);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(before.unchanged());
  iniFileRelease(ini);
}

// The index under a profile on many names and sections, sections given again
// among them: each look-up as the walk answers it.
TEST(ProfileLookup, IndexAnswersAsTheWalkOnManyNames) {
  // git reads no white space in a section's name but before a quoted
  // subsection: its sections are spelt legacy and quoted instead.
  const auto header = [](bool git, int s) {
    // 60 headers over 23 names repeat each name two or three times. Since 23 is odd, the next
    // header of a name takes the other spelling: for git, s=1 writes [share "1"] and s=24 writes
    // [Share.1]; for the others the same two differ in the spaces before the bracket.
    const std::string k = std::to_string(s % 23);
    if (git) {
      return s % 2 == 0 ? "[Share." + k + "]\n" : "[share \"" + k + "\"]\n";
    }
    return "[Share " + k + (s % 2 == 0 ? "]\n" : "  ]\n");
  };
  // Gives two spellings to ask for per section number, with the case changed in one of them.
  // Whether they find anything depends on the profile; the test only requires the index and the
  // walk to agree.
  const auto sectionsOf = [](bool git, int s) {
    const std::string k = std::to_string(s);
    return git ? std::vector<std::string>{"share." + k, "Share \"" + k + "\""}
               : std::vector<std::string>{"share " + k, "Share " + k};
  };
  for (const char *profile : {"samba", "php", "git", "systemd"}) {
    const bool git = std::string(profile) == "git";
    std::string text;
    for (int s = 0; s < 60; ++s) {
      text += header(git, s);
      for (int n = 0; n < 40; ++n) {
        // 40 properties share 31 numbers, so some numbers come twice in a section. For s=0, n=0
        // writes "Name 0" and n=31 writes "name0": samba takes these as one name and the later
        // wins, while a profile that keeps spaces sees two.
        text += (n % 3 == 0 ? "Name " : "name") + std::to_string((n * 7 + s) % 31) + " = " +
                std::to_string(s) + "." + std::to_string(n) + "\n";
      }
    }
    const int flags = iniDialectFind(profile);
    iniFile *ini = iniFileParse(text.data(), text.size(), flags, nullptr);
    ASSERT_NE(ini, nullptr) << profile;
    iniIndex *index = iniIndexCreateAs(ini, flags);
    ASSERT_NE(index, nullptr) << profile;
    std::size_t found = 0;
    // Section 23 and number 31 are one past what the text holds, so absent names are asked for as
    // well.
    for (int s = 0; s < 24; ++s) {
      for (int n = 0; n < 32; ++n) {
        for (const std::string &name : {"name" + std::to_string(n), "NAME " + std::to_string(n),
                                        "Name " + std::to_string(n)}) {
          for (const std::string &section : sectionsOf(git, s)) {
            const iniProperty *walked = iniFileLookupAs(ini, flags, section.c_str(), name.c_str());
            ASSERT_EQ(iniIndexFind(index, section.c_str(), name.c_str()), walked)
                << profile << " [" << section << "] " << name;
            found += walked != nullptr ? 1 : 0;
          }
        }
      }
    }
    // How many spellings match depends on the profile, so only a count above zero is required.
    // That is enough to rule out a run in which both sides answered null throughout.
    EXPECT_GT(found, 0U) << profile;
    iniIndexRelease(index);
    iniFileRelease(ini);
  }
}

}  // namespace
