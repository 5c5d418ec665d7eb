// The tables of owner_cases.h against the owners' own readers: each text reads
// as its table says, and the bytes each edit should leave read back as the
// edit asked, every other value as before. A refused edit is checked the other
// way round: the plain spellings of its value do not read back as the value.
// An owner that is not installed skips its cases, with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>

#include "owner_cases.h"
#include "owner_reader.h"
#include "owner_texts.h"

namespace {

using owner_cases::DecodeCase;
using owner_cases::EditCase;
using owner_cases::Query;
using owner_cases::Reading;
using owner_cases::RefusedText;
using owner_cases::Value;

class OwnerFile {
 public:
  explicit OwnerFile(const std::string &profile) {
    char pattern[] = "/tmp/inistore-owner-XXXXXX";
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

// Reads `text` with the owner of `profile`, asking for each of `values`, and
// checks that it reads each as given. Skips when the owner is missing.
void expectOwnerReads(const std::string &profile, const std::string &text,
                      const std::vector<Value> &values) {
  std::string missing;
  const auto command = owner_cases::ownerCommand(profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << profile << " is not installed: " << missing;
  }
  std::vector<Query> queries;
  for (const Value &value : values) {
    queries.emplace_back(value.section, value.name);
  }
  OwnerFile file(profile);
  const Reading reading = owner_cases::ownerRead(command, file.write(text), queries);
  if (reading.outcome == Reading::missing) {
    // Installed but unable to run here (systemd --test without a user to run as).
    GTEST_SKIP() << "the owner of " << profile << " cannot run: " << reading.message;
  }
  ASSERT_EQ(reading.outcome, Reading::read) << reading.message << "\ntext:\n" << text;
  for (const Value &value : values) {
    const auto found = reading.values.find({value.section, value.name});
    if (value.value == nullptr) {
      EXPECT_EQ(found, reading.values.end())
          << "[" << value.section << "] " << value.name << " reads as " << found->second;
    } else if (found == reading.values.end()) {
      ADD_FAILURE() << "[" << value.section << "] " << value.name << " is not read";
    } else {
      EXPECT_EQ(found->second, value.value) << "[" << value.section << "] " << value.name;
    }
  }
}

class OwnerDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(OwnerDecode, OwnerReadsTheTableValues) {
  const DecodeCase &c = GetParam();
  expectOwnerReads(c.profile, c.text, c.values);
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerDecode, testing::ValuesIn(owner_cases::decodeCases()),
                         [](const testing::TestParamInfo<DecodeCase> &info) {
                           return std::string(info.param.label);
                         });

const auto editName = [](const testing::TestParamInfo<EditCase> &info) {
  return std::string(info.param.label);
};

class OwnerEdit : public testing::TestWithParam<EditCase> {};

TEST_P(OwnerEdit, OwnerReadsTheEditedBytesAsAsked) {
  const EditCase &c = GetParam();
  std::vector<Value> values = c.others;
  values.push_back({c.section, c.name, c.value});
  expectOwnerReads(c.profile, c.expected, values);
}

// The texts of refusedCases(): the owner refuses each.
class OwnerRefusedText : public testing::TestWithParam<owner_cases::RefusedCase> {};

TEST_P(OwnerRefusedText, OwnerRefusesTheText) {
  const owner_cases::RefusedCase &c = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  OwnerFile file(c.profile);
  // my_print_defaults reads the file for the group asked for.
  const Reading reading = owner_cases::ownerRead(command, file.write(c.text), {{"G", "a"}});
  EXPECT_EQ(reading.outcome, Reading::refused) << "the owner reads:\n" << c.text;
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerRefusedText, testing::ValuesIn(owner_cases::refusedCases()),
                         [](const testing::TestParamInfo<owner_cases::RefusedCase> &info) {
                           return std::string(info.param.label);
                         });

// For a refused edit: the value written bare, and written in double quotes,
// does not read back as the value, so the refusal loses no spelling the owner
// offers in those forms.
class OwnerRefusedEdit : public testing::TestWithParam<EditCase> {};

TEST_P(OwnerRefusedEdit, ValueHasNoPlainSpelling) {
  const EditCase &c = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  for (const std::string &spelling : {std::string(c.value), std::string("\"") + c.value + "\""}) {
    OwnerFile file(c.profile);
    const std::string text =
        std::string("[") + c.section + "]\n" + c.name + " = " + spelling + "\nafter = 1\n";
    const Reading reading =
        owner_cases::ownerRead(command, file.write(text), {{c.section, c.name}});
    if (reading.outcome != Reading::read) {
      continue;
    }
    const auto found = reading.values.find({c.section, c.name});
    EXPECT_TRUE(found == reading.values.end() || found->second != c.value)
        << "the owner reads " << spelling << " back as the value";
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerEdit, testing::ValuesIn(owner_cases::madeEdits()),
                         editName);
INSTANTIATE_TEST_SUITE_P(Profiles, OwnerRefusedEdit, testing::ValuesIn(owner_cases::refusedEdits()),
                         editName);

// A removal the profile refuses: the owner reads the text, and refuses the
// text the removal would have made, naming the table's line (OpenSSL), or
// reads it otherwise, as the table says (configparser).
class OwnerSpoilingEdit : public testing::TestWithParam<owner_cases::SpoilingEdit> {};

TEST_P(OwnerSpoilingEdit, OwnerReadsTheMadeTextOtherwise) {
  const owner_cases::SpoilingEdit &c = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  std::vector<Query> queries;
  for (const Value &value : c.madeReads) {
    queries.emplace_back(value.section, value.name);
  }
  OwnerFile file(c.profile);
  const Reading before = owner_cases::ownerRead(command, file.write(c.text), queries);
  ASSERT_EQ(before.outcome, Reading::read) << before.message;
  if (c.madeReads.empty()) {
    const Reading after = owner_cases::ownerRead(command, file.write(c.made), {});
    ASSERT_EQ(after.outcome, Reading::refused) << "the owner reads:\n" << c.made;
    EXPECT_NE(after.message.find("(line " + std::to_string(c.line) + ")"), std::string::npos)
        << after.message;
    return;
  }
  expectOwnerReads(c.profile, c.made, c.madeReads);
  // The text as it was reads them otherwise: a name the made text lacks is
  // there, and some value differs.
  for (const Value &value : c.madeReads) {
    if (value.value == nullptr) {
      EXPECT_EQ(before.values.count({value.section, value.name}), 1u)
          << "[" << value.section << "] " << value.name;
    }
  }
  EXPECT_NE(before.values, owner_cases::ownerRead(command, file.write(c.made), queries).values);
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerSpoilingEdit,
                         testing::ValuesIn(owner_cases::spoilingEdits()),
                         [](const testing::TestParamInfo<owner_cases::SpoilingEdit> &info) {
                           return std::string(info.param.label);
                         });

// The names the owner lists for the section, with their values: in order for
// PHP, as a set of case-folded names for Samba (see ListCase).
std::vector<std::pair<std::string, std::string>> ownerListing(const std::string &profile,
                                                              const Reading &reading) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const auto &record : reading.records) {
    names.emplace_back(record.first.second, record.second);
  }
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

class OwnerList : public testing::TestWithParam<owner_cases::ListCase> {};

TEST_P(OwnerList, OwnerListsTheTableNames) {
  const owner_cases::ListCase &c = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  OwnerFile file(c.profile);
  const Reading reading = owner_cases::ownerRead(command, file.write(c.text), {{c.section, ""}});
  ASSERT_EQ(reading.outcome, Reading::read) << reading.message;
  Reading expected;
  for (const auto &name : c.names) {
    expected.records.push_back({{c.section, name.first}, name.second});
  }
  EXPECT_EQ(ownerListing(c.profile, reading), ownerListing(c.profile, expected));
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerList, testing::ValuesIn(owner_cases::listCases()),
                         [](const testing::TestParamInfo<owner_cases::ListCase> &info) {
                           return std::string(info.param.label);
                         });

class OwnerFault : public testing::TestWithParam<owner_cases::FaultCase> {};

TEST_P(OwnerFault, OwnerRefusesTheText) {
  const owner_cases::FaultCase &c = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  OwnerFile file(c.profile);
  const Reading reading = owner_cases::ownerRead(command, file.write(c.text), {});
  EXPECT_EQ(reading.outcome, Reading::refused) << c.text;
  // PHP names the line it stops at.
  EXPECT_NE(reading.message.find("on line " + std::to_string(c.line)), std::string::npos)
      << reading.message;
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerFault, testing::ValuesIn(owner_cases::faultCases()),
                         [](const testing::TestParamInfo<owner_cases::FaultCase> &info) {
                           return std::string(info.param.label);
                         });

}  // namespace

// The texts the differential tests make are texts the owner reads: a
// generator that made texts the owner refuses would test nothing.
class OwnerGenerated : public testing::TestWithParam<const char *> {};

TEST_P(OwnerGenerated, OwnerReadsEveryGeneratedText) {
  const std::string profile = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << profile << " is not installed: " << missing;
  }
  std::mt19937 rng(20);
  std::size_t read = 0;
  for (int round = 0; round < 40; ++round) {
    const owner_cases::GeneratedText made = owner_cases::generateText(profile, rng);
    std::vector<Query> queries(made.names.begin(), made.names.end());
    OwnerFile file(profile);
    const Reading reading = owner_cases::ownerRead(command, file.write(made.text), queries);
    ASSERT_EQ(reading.outcome, Reading::read) << reading.message << "\ntext:\n" << made.text;
    read += reading.values.size();
  }
  EXPECT_GT(read, 40U) << "the owner read almost none of the names";
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerGenerated,
                         testing::Values("mysql", "php", "samba", "openssl", "desktop"),
                         [](const testing::TestParamInfo<const char *> &info) {
                           return std::string(info.param);
                         });

// A text the owner refuses: it refuses it, naming the table's line.
class OwnerRefusedAtLine : public testing::TestWithParam<RefusedText> {};

TEST_P(OwnerRefusedAtLine, OwnerRefusesTheFileAtTheLine) {
  const RefusedText &c = GetParam();
  std::string missing;
  const auto command = owner_cases::ownerCommand(c.profile, &missing);
  if (command.empty()) {
    GTEST_SKIP() << "the owner of " << c.profile << " is not installed: " << missing;
  }
  OwnerFile file(c.profile);
  const Reading reading = owner_cases::ownerRead(command, file.write(c.text), {});
  ASSERT_EQ(reading.outcome, Reading::refused) << "the owner reads it";
  EXPECT_NE(reading.message.find("(line " + std::to_string(c.line) + ")"), std::string::npos)
      << reading.message;
}

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerRefusedAtLine,
                         testing::ValuesIn(owner_cases::refusedTexts()),
                         [](const testing::TestParamInfo<RefusedText> &info) {
                           return std::string(info.param.label);
                         });
