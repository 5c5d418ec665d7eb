// The tables of owner_cases.h against the owners' own readers: each text reads
// as its table says, and the bytes each edit should leave read back as the
// edit asked, every other value as before. A refused edit is checked the other
// way round: the plain spellings of its value do not read back as the value.
// An owner that is not installed skips its cases, with a message.

#include <gtest/gtest.h>
#include <unistd.h>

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
class OwnerRefusedText : public testing::TestWithParam<RefusedText> {};

TEST_P(OwnerRefusedText, OwnerRefusesTheFileAtTheLine) {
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

INSTANTIATE_TEST_SUITE_P(Profiles, OwnerRefusedText, testing::ValuesIn(owner_cases::refusedTexts()),
                         [](const testing::TestParamInfo<RefusedText> &info) {
                           return std::string(info.param.label);
                         });
