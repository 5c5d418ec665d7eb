// The profiles mysql, php, samba, openssl and desktop in the library: the
// tables of owner_cases.h (which owner_cases_test.cpp checks against the
// owners) read and edited by iniTextLookup(), iniLineDecode(), iniTextSet()
// and iniTextRemove(); and a differential test that makes texts at random,
// compares every value the library gives with the owner's, then sets and
// removes names and has the owner read the result.

#include <gtest/gtest.h>
#include <unistd.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "inistore.h"
#include "owner_cases.h"
#include "owner_reader.h"
#include "owner_texts.h"

namespace {

using owner_cases::DecodeCase;
using owner_cases::EditCase;
using owner_cases::Query;
using owner_cases::Reading;
using owner_cases::Value;

int flagsOf(const std::string &profile) {
  const int bits = iniDialectFind(profile.c_str());
  EXPECT_GT(bits, 0) << profile;
  return bits;
}

struct Found {
  bool found = false;
  std::string value;
};

int collect(const iniLine *line, void *context) {
  auto *found = static_cast<std::pair<Found *, int> *>(context);
  const std::size_t length = iniLineDecode(line, found->second, nullptr, 0);
  std::string part(length, '\0');
  iniLineDecode(line, found->second, &part[0], length);
  found->first->found = true;
  found->first->value += part;
  return 1;
}

// The value `get` gives: the decoded parts of the occurrence readers take.
Found lookUp(const std::string &text, int flags, const std::string &section,
             const std::string &name) {
  Found found;
  std::pair<Found *, int> context{&found, flags};
  iniReadReport report{};
  const int done = iniTextLookup(text.data(), text.size(), flags, section.c_str(), name.c_str(),
                                 collect, &context, &report);
  EXPECT_TRUE(done == 1 || errno == ENOENT) << "the look-up failed: errno " << errno << ", fault "
                                            << report.fault << " on line " << report.line << "\n"
                                            << text;
  return found;
}

std::string show(const std::string &text) {
  std::string shown;
  for (const char c : text) {
    shown += c == '\n' ? std::string("\\n") : c == '\t' ? std::string("\\t") : std::string(1, c);
  }
  return shown;
}

class ProfileDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(ProfileDecode, GetGivesWhatTheOwnerReads) {
  const DecodeCase &c = GetParam();
  if (c.gap != nullptr) {
    GTEST_SKIP() << c.gap;
  }
  const int flags = flagsOf(c.profile);
  for (const Value &value : c.values) {
    const Found found = lookUp(c.text, flags, value.section, value.name);
    if (value.value == nullptr) {
      EXPECT_FALSE(found.found) << "[" << value.section << "] " << value.name << " gives "
                                << show(found.value);
    } else {
      EXPECT_TRUE(found.found) << "[" << value.section << "] " << value.name << " not found";
      EXPECT_EQ(show(found.value), show(value.value)) << "[" << value.section << "] " << value.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileDecode, testing::ValuesIn(owner_cases::decodeCases()),
                         [](const testing::TestParamInfo<DecodeCase> &info) {
                           return std::string(info.param.label);
                         });

std::string edited(const EditCase &c, int *error) {
  std::size_t length = 0;
  iniReadReport report{};
  errno = 0;
  char *bytes = c.value != nullptr ? iniTextSet(c.text, std::strlen(c.text), flagsOf(c.profile),
                                                c.section, c.name, c.value, &length, &report)
                                   : iniTextRemove(c.text, std::strlen(c.text), flagsOf(c.profile),
                                                   c.section, c.name, &length, &report);
  *error = errno;
  if (bytes == nullptr) {
    return std::string("(refused)");
  }
  std::string result(bytes, length);
  std::free(bytes);
  return result;
}

const auto editName = [](const testing::TestParamInfo<EditCase> &info) {
  return std::string(info.param.label);
};

class ProfileEdit : public testing::TestWithParam<EditCase> {};

TEST_P(ProfileEdit, EditLeavesTheBytesTheOwnerReadsBack) {
  const EditCase &c = GetParam();
  int error = 0;
  const std::string result = edited(c, &error);
  EXPECT_EQ(show(result), show(c.expected)) << "errno " << error;
  if (c.value != nullptr && result == c.expected) {
    const Found found = lookUp(result, flagsOf(c.profile), c.section, c.name);
    EXPECT_EQ(show(found.value), show(c.value)) << "the library reads its own edit back";
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileEdit, testing::ValuesIn(owner_cases::madeEdits()),
                         editName);

// A text its owner refuses is a fault of the library's scan on the same
// line, and no edit of it is made.
class ProfileRefusedText : public testing::TestWithParam<owner_cases::RefusedCase> {};

TEST_P(ProfileRefusedText, ScanStopsWithTheFault) {
  const owner_cases::RefusedCase &c = GetParam();
  const int flags = flagsOf(c.profile);
  iniReadReport report{};
  errno = 0;
  EXPECT_EQ(iniTextScan(c.text, std::strlen(c.text), flags, nullptr, nullptr, &report), 0);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.fault, c.fault) << iniFaultText(report.fault);
  EXPECT_EQ(report.line, c.line);
  EXPECT_EQ(iniTextSet(c.text, std::strlen(c.text), flags, "G", "a", "2", nullptr, nullptr),
            nullptr);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileRefusedText,
                         testing::ValuesIn(owner_cases::refusedCases()),
                         [](const testing::TestParamInfo<owner_cases::RefusedCase> &info) {
                           return std::string(info.param.label);
                         });

class ProfileRefusedEdit : public testing::TestWithParam<EditCase> {};

TEST_P(ProfileRefusedEdit, EditIsRefusedWithEinval) {
  const EditCase &c = GetParam();
  int error = 0;
  EXPECT_EQ(edited(c, &error), "(refused)");
  EXPECT_EQ(error, EINVAL);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileRefusedEdit,
                         testing::ValuesIn(owner_cases::refusedEdits()), editName);

// A removal after which the owner would read the text otherwise, or refuse
// it: refused with the table's fault and line, alone and as a change of a
// list (after a change that adds lines below), the text as it was, nothing
// given out. The made text is what the library reads too: the scan's fault
// on that line, or the owner's values.
class ProfileSpoilingEdit : public testing::TestWithParam<owner_cases::SpoilingEdit> {};

TEST_P(ProfileSpoilingEdit, RemovalIsRefusedWithTheFault) {
  const owner_cases::SpoilingEdit &c = GetParam();
  const int flags = flagsOf(c.profile);
  const std::size_t length = std::strlen(c.text);
  std::size_t newLength = 7;
  iniReadReport report{};
  errno = 0;
  EXPECT_EQ(iniTextRemove(c.text, length, flags, c.section, c.name, &newLength, &report), nullptr);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.fault, c.fault) << iniFaultText(report.fault);
  EXPECT_EQ(report.line, c.line);
  EXPECT_EQ(newLength, 7u);
  const iniTextChange alone[] = {{INI_CHANGE_REMOVE, c.section, c.name, nullptr}};
  const iniTextChange after[] = {{INI_CHANGE_SET, "zz", "k", "v"},
                                 {INI_CHANGE_REMOVE, c.section, c.name, nullptr}};
  for (const auto &changes :
       {std::make_pair(alone, std::size_t{1}),
        std::make_pair(static_cast<const iniTextChange *>(after), std::size_t{2})}) {
    std::size_t missed = 7;
    report = iniReadReport{};
    errno = 0;
    EXPECT_EQ(iniTextEdit(c.text, length, flags, changes.first, changes.second, &missed, &newLength,
                          &report),
              nullptr);
    EXPECT_EQ(errno, EBADMSG);
    EXPECT_EQ(report.fault, c.fault) << iniFaultText(report.fault);
    EXPECT_EQ(report.line, c.line) << changes.second << " changes";
    EXPECT_EQ(missed, 7u);
    EXPECT_EQ(newLength, 7u);
  }
  if (c.madeReads.empty()) {
    report = iniReadReport{};
    EXPECT_EQ(iniTextScan(c.made, std::strlen(c.made), flags, nullptr, nullptr, &report), 0);
    EXPECT_EQ(report.fault, c.fault);
    EXPECT_EQ(report.line, c.line);
  }
  for (const Value &value : c.madeReads) {
    const Found found = lookUp(c.made, flags, value.section, value.name);
    EXPECT_EQ(found.found, value.value != nullptr) << value.section << " " << value.name;
    if (found.found && value.value != nullptr) {
      EXPECT_EQ(show(found.value), show(value.value));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileSpoilingEdit,
                         testing::ValuesIn(owner_cases::spoilingEdits()),
                         [](const testing::TestParamInfo<owner_cases::SpoilingEdit> &info) {
                           return std::string(info.param.label);
                         });

// A listing as the table gives it: in order for PHP, a set of case-folded
// names for Samba.
using Listed = std::vector<std::pair<std::string, std::string>>;

Listed listedAs(const std::string &profile, Listed names) {
  if (profile == "samba") {
    for (auto &name : names) {
      for (char &c : name.first) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    std::sort(names.begin(), names.end());
  }
  return names;
}

// Collects a listing's names with their decoded values; in the whole
// listing, only those of one section.
struct Listing {
  int flags;
  const char *section;  // nullptr: every line handed is of the section
  bool inside;
  Listed names;
};

int listLine(const iniLine *line, void *context) {
  auto *listing = static_cast<Listing *>(context);
  if (line->kind == INI_LINE_SECTION) {
    listing->inside = listing->section != nullptr &&
                      strncasecmp(line->section, listing->section, line->sectionLength) == 0 &&
                      listing->section[line->sectionLength] == '\0';
    return 1;
  }
  if (listing->section != nullptr && !listing->inside) {
    return 1;
  }
  if (line->kind != INI_LINE_CONTINUATION) {
    listing->names.emplace_back(std::string(line->name, line->nameLength), "");
  }
  const std::size_t length = iniLineDecode(line, listing->flags, nullptr, 0);
  std::string part(length, '\0');
  iniLineDecode(line, listing->flags, &part[0], length);
  listing->names.back().second += part;
  return 1;
}

class ProfileList : public testing::TestWithParam<owner_cases::ListCase> {};

// The listing of the section's names, and the whole listing's part for it
// (get FILE SECTION, and --format=json), name what the owner lists.
TEST_P(ProfileList, ListingsGiveTheOwnersNames) {
  const owner_cases::ListCase &c = GetParam();
  const int flags = flagsOf(c.profile);
  Listed expected;
  for (const auto &name : c.names) {
    expected.emplace_back(name.first, name.second);
  }
  expected = listedAs(c.profile, expected);
  const std::size_t length = std::strlen(c.text);
  Listing names{flags, nullptr, true, {}};
  ASSERT_EQ(iniTextLookup(c.text, length, flags, c.section, nullptr, listLine, &names, nullptr), 1);
  EXPECT_EQ(listedAs(c.profile, names.names), expected) << "the listing of [" << c.section << "]";
  Listing whole{flags, c.section, false, {}};
  ASSERT_EQ(iniTextLookup(c.text, length, flags | INI_LOOKUP_WHOLE, nullptr, nullptr, listLine,
                          &whole, nullptr),
            1);
  EXPECT_EQ(listedAs(c.profile, whole.names), expected) << "the whole listing";
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileList, testing::ValuesIn(owner_cases::listCases()),
                         [](const testing::TestParamInfo<owner_cases::ListCase> &info) {
                           return std::string(info.param.label);
                         });

class ProfileFault : public testing::TestWithParam<owner_cases::FaultCase> {};

// A text the owner refuses is a fault of its line, for the scan and the
// store's reader alike; the edits take no such text.
TEST_P(ProfileFault, TextIsAFaultOfItsLine) {
  const owner_cases::FaultCase &c = GetParam();
  const int flags = flagsOf(c.profile);
  const std::size_t length = std::strlen(c.text);
  iniReadReport report{};
  errno = 0;
  EXPECT_EQ(iniTextScan(c.text, length, flags, nullptr, nullptr, &report), 0);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.fault, INI_FAULT_RESERVED_NAME);
  EXPECT_EQ(report.line, c.line);
  iniReadReport stored{};
  EXPECT_EQ(iniFileParse(c.text, length, flags, &stored), nullptr);
  EXPECT_EQ(stored.fault, INI_FAULT_RESERVED_NAME);
  EXPECT_EQ(stored.line, c.line);
  std::size_t edited = 0;
  EXPECT_EQ(iniTextSet(c.text, length, flags, "s", "k", "v", &edited, nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileFault, testing::ValuesIn(owner_cases::faultCases()),
                         [](const testing::TestParamInfo<owner_cases::FaultCase> &info) {
                           return std::string(info.param.label);
                         });

class OwnerFile {
 public:
  explicit OwnerFile(const std::string &profile) {
    char pattern[] = "/tmp/inistore-profile-XXXXXX";
    const char *made = mkdtemp(pattern);
    folder_ = made != nullptr ? made : "";
    path_ = folder_ + "/" + owner_cases::ownerFileName(profile);
  }
  ~OwnerFile() {
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  OwnerFile(const OwnerFile &) = delete;
  OwnerFile &operator=(const OwnerFile &) = delete;
  const std::string &write(const std::string &text) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    return path_;
  }

 private:
  std::string folder_;
  std::string path_;
};

// PHP takes a quoted value to the line's last quote: a value that must be
// quoted cannot stand before a kept comment that holds a quote. The owner
// shows why; the library refuses.
TEST(ProfilePhp, QuotedValueBeforeACommentWithAQuoteIsRefused) {
  const std::string text = "[s]\nk = x ; say \"hi\"\n";
  std::size_t length = 0;
  errno = 0;
  EXPECT_EQ(iniTextSet(text.data(), text.size(), flagsOf("php"), "s", "k", "a;b", &length, nullptr),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
  char *plain =
      iniTextSet(text.data(), text.size(), flagsOf("php"), "s", "k", "ab", &length, nullptr);
  ASSERT_NE(plain, nullptr) << "a value that needs no quotes stays possible";
  EXPECT_EQ(std::string(plain, length), "[s]\nk = ab ; say \"hi\"\n");
  std::free(plain);
  std::string missing;
  const auto command = owner_cases::ownerCommand("php", &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of php is not installed: " << missing;
  }
  OwnerFile file("php");
  const Reading reading =
      owner_cases::ownerRead(command, file.write("[s]\nk = \"a;b\" ; say \"hi\"\n"), {{"s", "k"}});
  ASSERT_EQ(reading.outcome, Reading::read) << reading.message;
  EXPECT_NE(reading.values.at({"s", "k"}), "a;b");
}

// Samba: a `\` that ends the text is data, and a line end after it would
// make it continue. Before the first header a new section has no place that
// keeps it so: the set and the merge are refused, and the report names the
// line; the owner shows what the section appended would do.
TEST(ProfileSamba, NewSectionAfterALastBackslashBeforeAnyHeaderIsRefused) {
  const std::string text = "x:z = 0\nx:a = one\\";
  const int flags = flagsOf("samba");
  for (const bool section : {false, true}) {
    iniReadReport report{};
    std::size_t length = 7;
    errno = 0;
    EXPECT_EQ(section
                  ? iniTextSectionSet(text.data(), text.size(), flags, "t", &length, &report)
                  : iniTextSet(text.data(), text.size(), flags, "t", "x:b", "2", &length, &report),
              nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(report.fault, INI_FAULT_INVALID);
    EXPECT_EQ(report.line, 2u);
    EXPECT_EQ(length, 7u);
  }
  // A new name of those lines still goes before the property.
  std::size_t length = 0;
  char *set = iniTextSet(text.data(), text.size(), flags, "", "x:b", "2", &length, nullptr);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(std::string(set, length), "x:z = 0\nx:b = 2\nx:a = one\\");
  std::free(set);
  const std::string theirs = "x:z = 0\n[t]\nx:b = 2\n";
  iniMergeReport merged{};
  errno = 0;
  EXPECT_EQ(iniTextMerge(text.data(), text.size(), nullptr, 0, theirs.data(), theirs.size(), flags,
                         nullptr, nullptr, &length, &merged),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(merged.text, INI_MERGE_OURS);
  EXPECT_EQ(merged.read.fault, INI_FAULT_INVALID);
  EXPECT_EQ(merged.read.line, 2u);
  std::string missing;
  const auto command = owner_cases::ownerCommand("samba", &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of samba is not installed: " << missing;
  }
  OwnerFile file("samba");
  const Reading reading = owner_cases::ownerRead(command, file.write(text + "\n\n[t]\nx:b = 2\n"),
                                                 {{"global", "x:a"}, {"t", "x:b"}});
  ASSERT_EQ(reading.outcome, Reading::read) << reading.message;
  EXPECT_EQ(reading.values.at({"global", "x:a"}), "one");
  EXPECT_EQ(reading.values.at({"t", "x:b"}), "2");
}

// Samba: the byte order mark is line 1's data, so a new line of the lines
// before the first header goes before it, not between it and its line.
TEST(ProfileSamba, NewLineBeforeAByteOrderMarkThatIsData) {
  const std::string text = "\xEF\xBB\xBF[s]\n[t]\nx:a = 1\n";
  std::size_t length = 0;
  char *set =
      iniTextSet(text.data(), text.size(), flagsOf("samba"), "", "x:b", "2", &length, nullptr);
  ASSERT_NE(set, nullptr);
  const std::string result(set, length);
  std::free(set);
  EXPECT_EQ(show(result), show("x:b=2\n\xEF\xBB\xBF[s]\n[t]\nx:a = 1\n"));
  std::string missing;
  const auto command = owner_cases::ownerCommand("samba", &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of samba is not installed: " << missing;
  }
  OwnerFile file("samba");
  const Reading reading = owner_cases::ownerRead(command, file.write(result),
                                                 {{"global", "x:b"}, {"t", "x:a"}, {"s", "x:a"}});
  ASSERT_EQ(reading.outcome, Reading::read) << reading.message;
  EXPECT_EQ(reading.values.at({"global", "x:b"}), "2");
  EXPECT_EQ(reading.values.at({"t", "x:a"}), "1");
  EXPECT_EQ(reading.values.count({"s", "x:a"}), 0u);
}

// The names a text holds, each once, as the owner is asked for them.
std::vector<Query> distinct(const owner_cases::GeneratedText &made) {
  std::vector<Query> names;
  for (const auto &name : made.names) {
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

// The store's reader under a profile stores what the scan decodes: every
// property of the text, in order, its value decoded, joined and then trimmed.
struct Stored {
  std::string section, name, value;
  bool operator==(const Stored &other) const {
    return section == other.section && name == other.name && value == other.value;
  }
};

int scanned(const iniLine *line, void *context) {
  auto *into = static_cast<std::pair<std::vector<Stored> *, int> *>(context);
  if (line->kind != INI_LINE_PROPERTY && line->kind != INI_LINE_BARE_NAME &&
      line->kind != INI_LINE_CONTINUATION) {
    return 1;
  }
  const std::size_t length = iniLineDecode(line, into->second, nullptr, 0);
  std::string part(length, '\0');
  iniLineDecode(line, into->second, &part[0], length);
  if (line->kind == INI_LINE_CONTINUATION) {
    into->first->back().value += part;
  } else {
    into->first->push_back({std::string(line->section, line->sectionLength),
                            std::string(line->name, line->nameLength), part});
  }
  return 1;
}

class ProfileStore : public testing::TestWithParam<const char *> {};

TEST_P(ProfileStore, StoreHoldsTheDecodedValues) {
  const std::string profile = GetParam();
  const int flags = flagsOf(profile);
  std::mt19937 rng(24);
  for (int round = 0; round < 200; ++round) {
    const std::string text = owner_cases::generateText(profile, rng).text;
    std::vector<Stored> expected;
    std::pair<std::vector<Stored> *, int> context{&expected, flags};
    ASSERT_EQ(iniTextScan(text.data(), text.size(), flags, scanned, &context, nullptr), 1) << text;
    // The store trims every text, a section name that a header keeps with
    // white space too.
    for (Stored &entry : expected) {
      for (std::string *text : {&entry.section, &entry.value}) {
        text->erase(0, text->find_first_not_of(" \t\n\v\f\r"));
        text->erase(text->find_last_not_of(" \t\n\v\f\r") + 1);
      }
    }
    iniReadReport report{};
    iniFile *ini = iniFileParse(text.data(), text.size(), flags, &report);
    ASSERT_NE(ini, nullptr) << text;
    std::vector<Stored> stored;
    for (const iniSection *section = ini->firstSection; section != nullptr;
         section = section->next) {
      for (const iniProperty *property = section->firstProperty; property != nullptr;
           property = property->next) {
        stored.push_back({section->name, property->name, property->value});
      }
    }
    iniFileRelease(ini);
    ASSERT_EQ(stored.size(), expected.size()) << text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i].section + "|" + stored[i].name + "|" + show(stored[i].value),
                expected[i].section + "|" + expected[i].name + "|" + show(expected[i].value))
          << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileStore,
                         testing::Values("mysql", "php", "samba", "openssl", "desktop"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

// Each profile's files, as `auto` picks them.
TEST(ProfileNames, FindAndGuess) {
  for (const char *name : {"mysql", "php", "samba", "openssl", "desktop"}) {
    const int bits = iniDialectFind(name);
    ASSERT_GT(bits, 0) << name;
    EXPECT_STREQ(iniDialectName(bits), name);
  }
  const std::pair<const char *, const char *> guesses[] = {
      {"/etc/mysql/my.cnf", "mysql"},
      {"/home/u/.my.cnf", "mysql"},
      {"/etc/mysql/mariadb.conf.d/50-server.cnf", "mysql"},
      {"/etc/mariadb/x.cnf", "mysql"},
      {"/etc/php/8.2/cli/php.ini", "php"},
      {"/etc/php/8.2/mods-available/opcache.ini", "php"},
      {"php.ini", "php"},
      {"/etc/samba/smb.conf", "samba"},
      {"/etc/ssl/openssl.cnf", "openssl"},
      {"/usr/lib/ssl/x.cnf", "openssl"},
      {"openssl.cnf", "openssl"},
      {"/usr/share/applications/vim.desktop", "desktop"},
      {"/usr/share/desktop-directories/x.directory", "desktop"},
      {"/usr/share/icons/hicolor/index.theme", "desktop"},
      {"/usr/share/dbus-1/services/org.x.service", "desktop"},
      {"/lib/systemd/system/ssh.service", "systemd"},
      {"/etc/x.cnf", "plain"},
      {"/srv/app/settings.ini", "plain"},
      {"smb.conf.bak", "plain"},
  };
  for (const auto &guess : guesses) {
    EXPECT_STREQ(iniDialectName(iniDialectGuess(guess.first)), guess.second) << guess.first;
  }
}

// What the owner reads for a name that a section lacks: Samba takes a share's
// parameter from [global]; the library answers for the section asked only.
Found ownerFallback(const std::string &profile, const std::string &text, int flags,
                    const Query &name) {
  if (profile == "samba" && name.first != "global") {
    return lookUp(text, flags, "global", name.second);
  }
  return Found{};
}

class ProfileDifferential : public testing::TestWithParam<const char *> {};

TEST_P(ProfileDifferential, LibraryReadsAndEditsAsTheOwner) {
  const std::string profile = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << profile << " is not installed: " << missing;
  }
  const int flags = flagsOf(profile);
  // INISTORE_OWNER_ROUNDS and INISTORE_OWNER_SEED run it longer, or on other
  // texts.
  const char *roundsGiven = std::getenv("INISTORE_OWNER_ROUNDS");
  const char *seedGiven = std::getenv("INISTORE_OWNER_SEED");
  const int rounds = roundsGiven != nullptr ? std::atoi(roundsGiven) : 30;
  std::mt19937 rng(seedGiven != nullptr ? static_cast<unsigned>(std::atoi(seedGiven)) : 2026U);
  std::size_t compared = 0;
  std::size_t edits = 0;
  std::size_t refused = 0;
  OwnerFile file(profile);
  for (int round = 0; round < rounds; ++round) {
    const owner_cases::GeneratedText made = owner_cases::generateText(profile, rng);
    const std::vector<Query> names = distinct(made);
    const Reading before = owner_cases::ownerRead(command, file.write(made.text), names);
    ASSERT_EQ(before.outcome, Reading::read) << before.message << "\n" << made.text;
    for (const Query &name : names) {
      Found found = lookUp(made.text, flags, name.first, name.second);
      if (!found.found) {
        found = ownerFallback(profile, made.text, flags, name);
      }
      const auto owner = before.values.find(name);
      ASSERT_EQ(found.found, owner != before.values.end())
          << "[" << name.first << "] " << name.second << "\n"
          << made.text;
      if (found.found) {
        ASSERT_EQ(show(found.value), show(owner->second))
            << "[" << name.first << "] " << name.second << "\n"
            << made.text;
        ++compared;
      }
    }
    if (names.empty()) {
      continue;
    }
    // One set or del of a name the text holds, then the owner reads the
    // result: the new value (or none), every other value as before.
    const Query &target = names[owner_cases::texts::pick(rng, names.size())];
    const bool remove = owner_cases::texts::pick(rng, 3) == 0;
    const std::string value = owner_cases::generateValue(profile, rng);
    std::size_t length = 0;
    iniReadReport report{};
    char *bytes = remove
                      ? iniTextRemove(made.text.data(), made.text.size(), flags,
                                      target.first.c_str(), target.second.c_str(), &length, &report)
                      : iniTextSet(made.text.data(), made.text.size(), flags, target.first.c_str(),
                                   target.second.c_str(), value.c_str(), &length, &report);
    if (bytes == nullptr) {
      ASSERT_TRUE(!remove && errno == EINVAL)
          << "errno " << errno << " for " << target.second << "\n"
          << made.text;
      ++refused;
      continue;
    }
    const std::string after(bytes, length);
    std::free(bytes);
    ++edits;
    const Reading reading = owner_cases::ownerRead(command, file.write(after), names);
    ASSERT_EQ(reading.outcome, Reading::read) << reading.message << "\n" << after;
    for (const Query &name : names) {
      const auto now = reading.values.find(name);
      const bool edited = name == target;
      if (edited && remove) {
        const Found fallback = ownerFallback(profile, after, flags, name);
        EXPECT_EQ(now != reading.values.end(), fallback.found) << "del " << name.second << "\n"
                                                               << after;
        if (fallback.found && now != reading.values.end()) {
          EXPECT_EQ(show(now->second), show(fallback.value)) << "del " << name.second;
        }
      } else if (edited) {
        ASSERT_NE(now, reading.values.end()) << "set " << name.second << "\n" << after;
        EXPECT_EQ(show(now->second), show(value)) << "set " << name.second << "\n" << after;
      } else if (profile == "samba" && target.first == "global" && name.first != "global" &&
                 strcasecmp(name.second.c_str(), target.second.c_str()) == 0) {
        // A share without the parameter takes it from [global], which the
        // edit changed: the owner reads what the library has there now.
        Found expected = lookUp(after, flags, name.first, name.second);
        if (!expected.found) {
          expected = ownerFallback(profile, after, flags, name);
        }
        ASSERT_EQ(now != reading.values.end(), expected.found) << name.second << "\n" << after;
        if (expected.found) {
          EXPECT_EQ(show(now->second), show(expected.value)) << name.second << "\n" << after;
        }
      } else {
        const auto was = before.values.find(name);
        ASSERT_EQ(now != reading.values.end(), was != before.values.end())
            << name.second << " after " << (remove ? "del " : "set ") << target.second << "\n"
            << after;
        if (was != before.values.end()) {
          EXPECT_EQ(show(now->second), show(was->second))
              << name.second << " after " << (remove ? "del " : "set ") << target.second << "\n"
              << after;
        }
      }
    }
  }
  EXPECT_GT(compared, 30U);
  EXPECT_GT(edits, 10U) << refused << " edits were refused";
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileDifferential,
                         testing::Values("mysql", "php", "samba", "openssl", "desktop"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

// The three-way merge under php and samba, whose owners start a section
// anew at a repeated header (Samba but for [global]): the merge changes the
// part the owner reads, the last, and leaves the parts above it as they
// stand; the owner reads the result as the merge's rules say, and so does
// the library. Samba carries the plain names of an earlier part of a share
// over into the next (only parametric names like foo:bar go): such a name
// set only in an earlier part is the one the owner reads, and merged there.
struct MergeCase {
  const char *label;
  const char *profile;
  const char *ours, *base, *theirs;
  const char *expected;
  std::vector<std::pair<Query, const char *>> read;  // nullptr: the owner has no such name
};

void PrintTo(const MergeCase &c, std::ostream *out) { *out << c.label; }

const MergeCase kMerges[] = {
    {"PhpRepeatedSectionByItsLastPart",
     "php",
     "[PHP]\na = 1\nb = 2\n[X]\nq = 1\n[PHP]\nb = 3\nc = 4\n",
     "[PHP]\na = 1\nb = 2\n[X]\nq = 1\n[PHP]\nb = 3\nc = 4\n",
     "[PHP]\na = 8\nb = 2\n[X]\nq = 1\n[PHP]\nb = 5\nc = 4\nd = 6\n",
     "[PHP]\na = 1\nb = 2\n[X]\nq = 1\n[PHP]\nb = 5\nc = 4\nd = 6\n",
     {{{"PHP", "a"}, nullptr},
      {{"PHP", "b"}, "5"},
      {{"PHP", "c"}, "4"},
      {{"PHP", "d"}, "6"},
      {{"X", "q"}, "1"}}},
    {"PhpRemovedFromTheLastPartOnly",
     "php",
     "[PHP]\na = 1\n[PHP]\na = 2\nb = 3\n",
     "[PHP]\na = 1\n[PHP]\na = 2\nb = 3\n",
     "[PHP]\na = 1\n[PHP]\nb = 3\n",
     "[PHP]\na = 1\n[PHP]\nb = 3\n",
     {{{"PHP", "a"}, nullptr}, {{"PHP", "b"}, "3"}}},
    {"PhpAdministratorsValueInTheLastPartStays",
     "php",
     "[PHP]\na = 1\n[PHP]\na = 7\n",
     "[PHP]\na = 1\n[PHP]\na = 2\n",
     "[PHP]\na = 9\n[PHP]\na = 2\ne = 1\n",
     "[PHP]\na = 1\n[PHP]\na = 7\ne = 1\n",
     {{{"PHP", "a"}, "7"}, {{"PHP", "e"}, "1"}}},
    {"PhpNameOfAnEarlierPartAddedToTheLast",
     "php",
     "[PHP]\nk = 1\n[PHP]\nb = 2\n",
     "[PHP]\nk = 1\n[PHP]\nb = 2\n",
     "[PHP]\nk = 1\n[PHP]\nb = 2\nk = 3\n",
     "[PHP]\nk = 1\n[PHP]\nb = 2\nk = 3\n",
     {{{"PHP", "k"}, "3"}, {{"PHP", "b"}, "2"}}},
    {"SambaRepeatedShareByItsLastPart",
     "samba",
     "[share]\npath = /a\nfoo:bar = 1\n[other]\npath = /o\n[share]\npath = /b\ncomment = c\n",
     "[share]\npath = /a\nfoo:bar = 1\n[other]\npath = /o\n[share]\npath = /b\ncomment = c\n",
     "[share]\npath = /a\nfoo:bar = 2\n[other]\npath = /o\n[share]\npath = /c\ncomment = c\n",
     "[share]\npath = /a\nfoo:bar = 1\n[other]\npath = /o\n[share]\npath = /c\ncomment = c\n",
     {{{"share", "path"}, "/c"},
      {{"share", "foo:bar"}, nullptr},
      {{"share", "comment"}, "c"},
      {{"other", "path"}, "/o"}}},
    {"SambaParameterOfAnEarlierPartIsTheOneRead",
     "samba",
     "[share]\npath = /a\n[share]\nx:b = 1\n",
     "[share]\npath = /a\n[share]\nx:b = 1\n",
     "[share]\npath = /c\n[share]\nx:b = 1\n",
     "[share]\npath = /c\n[share]\nx:b = 1\n",
     {{{"share", "path"}, "/c"}, {{"share", "x:b"}, "1"}}},
    {"SambaGlobalIsOneSection",
     "samba",
     "[global]\nworkgroup = W\n[share]\npath = /x\n[global]\nserver string = S\n",
     "[global]\nworkgroup = W\n[share]\npath = /x\n[global]\nserver string = S\n",
     "[global]\nworkgroup = NEW\n[share]\npath = /x\n[global]\nserver string = S\n",
     "[global]\nworkgroup = NEW\n[share]\npath = /x\n[global]\nserver string = S\n",
     {{{"global", "workgroup"}, "NEW"}, {{"global", "server string"}, "S"}}},
    // The byte order mark is line 1's data: the line the merge brings to the
    // start gets none.
    {"SambaLineBroughtToTheStartGetsNoByteOrderMark",
     "samba",
     "\xEF\xBB\xBF[s]\nx:a = 1\n[t]\nx:b = 1\n",
     "\xEF\xBB\xBF[s]\nx:a = 1\n[t]\nx:b = 1\n",
     "x:z = 0\n[t]\nx:b = 1\n",
     "x:z = 0\n[t]\nx:b = 1\n",
     {{{"t", "x:b"}, "1"}, {{"s", "x:a"}, nullptr}}},
    {"SambaSectionBroughtToTheStartGetsNoByteOrderMark",
     "samba",
     "\xEF\xBB\xBF# c\n[s]\nx:a = 1\n",
     "\xEF\xBB\xBF# c\n[s]\nx:a = 1\n",
     "[t]\nx:b = 2\n\n[s]\nx:a = 1\n",
     "[t]\nx:b = 2\n\n[s]\nx:a = 1\n",
     {{{"t", "x:b"}, "2"}, {{"s", "x:a"}, "1"}}},
    // A `\` that ends OURS is data: what the vendor adds goes before its
    // property, and a new section before the section it stands in.
    {"SambaAdditionsGoBeforeALastBackslash",
     "samba",
     "[s]\nx:a = one\\",
     "[s]\nx:a = 1\n",
     "[s]\nx:a = 1\nx:b = 2\n[t]\nx:c = 3\n",
     "[t]\nx:c = 3\n\n[s]\nx:b = 2\nx:a = one\\",
     {{{"s", "x:a"}, "one\\"}, {{"s", "x:b"}, "2"}, {{"t", "x:c"}, "3"}}},
    // A `\` before a blank line or the text's end continues nothing: a line
    // added after it comes after a blank line, and THEIRS's last
    // continuation line loses such a `\` before a line of OURS.
    {"SambaAdditionAfterABackslashThatContinuesNothing",
     "samba",
     "[s]\nx:a = one\\\n",
     "[s]\nx:a = 1\n",
     "[s]\nx:a = 1\nx:b = 2\n",
     "[s]\nx:a = one\\\n\nx:b = 2\n",
     {{{"s", "x:a"}, "one"}, {{"s", "x:b"}, "2"}}},
    {"SambaTheirsBackslashThatContinuedNothingGoes",
     "samba",
     "[s]\nx:a = 1\nx:c = 1\n",
     "[s]\nx:a = 1\n",
     "[s]\nx:a = p\\\n  q \\\n",
     "[s]\nx:a = p\\\n  q\nx:c = 1\n",
     {{{"s", "x:a"}, "p q"}, {{"s", "x:c"}, "1"}}},
    // THEIRS's value of a last line whose `\` is data would continue the
    // line after it in OURS: a conflict, OURS's value stays.
    {"SambaTheirsLastBackslashIsAConflict",
     "samba",
     "[s]\nx:a = 1\nx:c = 3\n",
     "[s]\nx:a = 1\n",
     "[s]\nx:a = one\\",
     "[s]\nx:a = 1\nx:c = 3\n",
     {{{"s", "x:a"}, "1"}, {{"s", "x:c"}, "3"}}},
    {"OpensslAddedValueReadsAValueAbove",
     "openssl",
     "[ca]\ncerts = /srv/certs\n",
     "[ca]\ncerts = /srv/certs\n",
     "[ca]\ncerts = /srv/certs\nnew = $certs/new\n",
     "[ca]\ncerts = /srv/certs\nnew = $certs/new\n",
     {{{"ca", "certs"}, "/srv/certs"}, {{"ca", "new"}, "/srv/certs/new"}}},
};

class ProfileMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(ProfileMerge, OwnerReadsTheMergeAsItsRulesSay) {
  const MergeCase &c = GetParam();
  const int flags = flagsOf(c.profile);
  std::size_t length = 0;
  char *bytes = iniTextMerge(c.ours, std::strlen(c.ours), c.base, std::strlen(c.base), c.theirs,
                             std::strlen(c.theirs), flags, nullptr, nullptr, &length, nullptr);
  ASSERT_NE(bytes, nullptr) << "errno " << errno;
  const std::string merged(bytes, length);
  std::free(bytes);
  EXPECT_EQ(show(merged), show(c.expected));
  std::vector<Query> queries;
  for (const auto &read : c.read) {
    queries.push_back(read.first);
    const Found found = lookUp(merged, flags, read.first.first, read.first.second);
    EXPECT_EQ(found.found, read.second != nullptr) << "the library: " << read.first.second;
    if (found.found && read.second != nullptr) {
      EXPECT_EQ(found.value, read.second) << "the library: " << read.first.second;
    }
  }
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  OwnerFile file(c.profile);
  const Reading reading = owner_cases::ownerRead(command, file.write(merged), queries);
  ASSERT_EQ(reading.outcome, Reading::read) << reading.message;
  for (const auto &read : c.read) {
    const auto found = reading.values.find(read.first);
    if (read.second == nullptr) {
      EXPECT_EQ(found, reading.values.end()) << "the owner: " << read.first.second;
    } else {
      ASSERT_NE(found, reading.values.end()) << "the owner: " << read.first.second;
      EXPECT_EQ(found->second, read.second) << "the owner: " << read.first.second;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileMerge, testing::ValuesIn(kMerges),
                         [](const testing::TestParamInfo<MergeCase> &info) {
                           return std::string(info.param.label);
                         });

// A merge after which the owner would refuse the text, as an edit's: refused
// with the fault and its line in the text the merge would have made (which
// the owner refuses, naming that line), OURS named as the text at fault, no
// note handed over, no count, nothing given out.
struct RefusedMerge {
  const char *label;
  const char *profile;
  const char *ours, *base, *theirs;
  int fault;
  std::size_t line;
  const char *made;
};

void PrintTo(const RefusedMerge &c, std::ostream *out) { *out << c.label; }

const RefusedMerge kRefusedMerges[] = {
    {"OpensslVendorRemovedANameOursReads", "openssl", "dir = /srv\n[ca]\ncerts = $dir/certs\n",
     "dir = /srv\n[ca]\ncerts = /srv/certs\n", "[ca]\ncerts = /srv/certs\n", INI_FAULT_NO_VARIABLE,
     2, "[ca]\ncerts = $dir/certs\n"},
    {"OpensslVendorsValueReadsANameOursRemoved", "openssl", "[ca]\ncerts = /srv/certs\n",
     "dir = /srv\n[ca]\ncerts = /srv/certs\n", "dir = /srv\n[ca]\ncerts = $dir/certs\n",
     INI_FAULT_NO_VARIABLE, 2, "[ca]\ncerts = $dir/certs\n"},
};

int countNote(const iniMergeNote *, void *context) {
  ++*static_cast<int *>(context);
  return 1;
}

class ProfileRefusedMerge : public testing::TestWithParam<RefusedMerge> {};

TEST_P(ProfileRefusedMerge, MergeIsRefusedWithTheFault) {
  const RefusedMerge &c = GetParam();
  const int flags = flagsOf(c.profile);
  std::size_t length = 7;
  int notes = 0;
  iniMergeReport report{};
  errno = 0;
  EXPECT_EQ(iniTextMerge(c.ours, std::strlen(c.ours), c.base, std::strlen(c.base), c.theirs,
                         std::strlen(c.theirs), flags, countNote, &notes, &length, &report),
            nullptr);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.text, INI_MERGE_OURS);
  EXPECT_EQ(report.read.fault, c.fault) << iniFaultText(report.read.fault);
  EXPECT_EQ(report.read.line, c.line);
  for (const std::size_t count : report.counts) {
    EXPECT_EQ(count, 0u);
  }
  EXPECT_EQ(notes, 0);
  EXPECT_EQ(length, 7u);
  iniReadReport scanned{};
  EXPECT_EQ(iniTextScan(c.made, std::strlen(c.made), flags, nullptr, nullptr, &scanned), 0);
  EXPECT_EQ(scanned.fault, c.fault);
  EXPECT_EQ(scanned.line, c.line);
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  OwnerFile file(c.profile);
  ASSERT_EQ(owner_cases::ownerRead(command, file.write(c.ours), {}).outcome, Reading::read);
  const Reading reading = owner_cases::ownerRead(command, file.write(c.made), {});
  ASSERT_EQ(reading.outcome, Reading::refused) << "the owner reads:\n" << c.made;
  EXPECT_NE(reading.message.find("(line " + std::to_string(c.line) + ")"), std::string::npos)
      << reading.message;
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileRefusedMerge, testing::ValuesIn(kRefusedMerges),
                         [](const testing::TestParamInfo<RefusedMerge> &info) {
                           return std::string(info.param.label);
                         });

// A text the owner refuses whole: the scan, the look-up and the store's
// reader refuse it too, with a fault of that line.
class ProfileRefusedAtLine : public testing::TestWithParam<owner_cases::RefusedText> {};

TEST_P(ProfileRefusedAtLine, ScanFaultsAtTheOwnersLine) {
  const owner_cases::RefusedText &c = GetParam();
  const int flags = flagsOf(c.profile);
  const std::size_t length = std::strlen(c.text);
  iniReadReport report{};
  EXPECT_EQ(iniTextScan(c.text, length, flags, nullptr, nullptr, &report), 0);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_NE(report.fault, INI_FAULT_NONE);
  EXPECT_EQ(report.line, c.line);
  report = iniReadReport{};
  EXPECT_EQ(iniTextLookup(c.text, length, flags, "s", "a", nullptr, nullptr, &report), 0);
  EXPECT_EQ(report.line, c.line);
  report = iniReadReport{};
  iniFile *ini = iniFileParse(c.text, length, flags, &report);
  EXPECT_EQ(ini, nullptr);
  EXPECT_EQ(report.line, c.line);
  iniFileRelease(ini);
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileRefusedAtLine,
                         testing::ValuesIn(owner_cases::refusedTexts()),
                         [](const testing::TestParamInfo<owner_cases::RefusedText> &info) {
                           return std::string(info.param.label);
                         });

}  // namespace
