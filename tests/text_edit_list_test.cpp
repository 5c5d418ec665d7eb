// iniTextEdit(): its bytes against the changes made one after the other with
// iniTextSet(), iniTextSectionSet(), iniTextBareSet() and iniTextRemove(), on
// random texts and random lists of changes, and the cases where a later
// change depends on an earlier one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "inistore.h"

namespace {

constexpr int kAll = INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS;

struct Outcome {
  bool made;
  std::string text;
  int error;
  std::size_t missed;
};

// The changes one after the other through the single routines.
Outcome inTurn(const std::string &text, int flags, const std::vector<iniTextChange> &changes) {
  std::string current = text;
  std::size_t missed = 0;
  for (const iniTextChange &change : changes) {
    std::size_t length = 0;
    char *next = nullptr;
    if (change.kind == INI_CHANGE_REMOVE) {
      next = iniTextRemove(current.data(), current.size(), flags, change.section, change.name,
                           &length, nullptr);
      if (next == nullptr && errno == ENOENT) {
        ++missed;
        continue;
      }
    } else if (change.name == nullptr) {
      next = iniTextSectionSet(current.data(), current.size(), flags, change.section, &length,
                               nullptr);
    } else if (change.value == nullptr) {
      next = iniTextBareSet(current.data(), current.size(), flags, change.section, change.name,
                            &length, nullptr);
    } else {
      next = iniTextSet(current.data(), current.size(), flags, change.section, change.name,
                        change.value, &length, nullptr);
    }
    if (next == nullptr) {
      return {false, "", errno, 0};
    }
    current.assign(next, length);
    std::free(next);
  }
  return {true, current, 0, missed};
}

Outcome atOnce(const std::string &text, int flags, const std::vector<iniTextChange> &changes) {
  std::size_t length = 0;
  std::size_t missed = 99;
  char *edited = iniTextEdit(text.data(), text.size(), flags, changes.data(), changes.size(),
                             &missed, &length, nullptr);
  if (edited == nullptr) {
    return {false, "", errno, 0};
  }
  Outcome outcome{true, std::string(edited, length), 0, missed};
  EXPECT_EQ(edited[length], '\0');
  std::free(edited);
  return outcome;
}

void expectSame(const std::string &text, int flags, const std::vector<iniTextChange> &changes) {
  const Outcome expected = inTurn(text, flags, changes);
  const Outcome got = atOnce(text, flags, changes);
  std::string list;
  for (const iniTextChange &change : changes) {
    list += (change.kind == INI_CHANGE_SET ? "set [" : "remove [") + std::string(change.section) +
            "] " + (change.name != nullptr ? change.name : "(section)") + " " +
            (change.value != nullptr ? change.value : "(none)") + "\n";
  }
  ASSERT_EQ(got.made, expected.made) << "text:\n" << text << "\nchanges:\n" << list;
  if (expected.made) {
    ASSERT_EQ(got.text, expected.text) << "text:\n" << text << "\nchanges:\n" << list;
    ASSERT_EQ(got.missed, expected.missed) << "text:\n" << text << "\nchanges:\n" << list;
  } else {
    ASSERT_EQ(got.error, expected.error) << "text:\n" << text << "\nchanges:\n" << list;
  }
}

// Texts of a few sections and names that repeat, in every line kind the
// dialects have, with mixed line ends, a missing last line end and a byte
// order mark now and then.
std::string randomText(std::mt19937 &random) {
  static const char *const lines[] = {
      "[a]",     "[b]",
      "[ A ]",   "[]",
      "[c d]",   "x=1",
      "x = 2",   "  y = 3",
      "y=",      "X =",
      "z",       "  z",
      "w :4",    "; note",
      "# note",  "",
      "   more", "\tdeeper",
      "x=a=b",   "k = v ;",
      "  [a]",   "\xEF\xBB\xBFx=5",
      "=v",
  };
  static const char *const ends[] = {"\n", "\n", "\n", "\r\n"};
  std::string text = random() % 10 == 0 ? "\xEF\xBB\xBF" : "";
  const std::size_t count = random() % 12;
  for (std::size_t i = 0; i < count; ++i) {
    text += lines[random() % (sizeof lines / sizeof *lines)];
    if (i + 1 < count || random() % 5 != 0) {
      text += ends[random() % 4];
    }
  }
  return text;
}

std::vector<iniTextChange> randomChanges(std::mt19937 &random, int mode) {
  static const char *const sections[] = {"a", "b", "A", "", " c d ", "new", "New", "other"};
  static const char *const names[] = {"x", "y", "X", "z", "w", "k", "fresh", " y ", ""};
  static const char *const values[] = {"1", "two words", "", " padded ", "a=b", "9"};
  std::vector<iniTextChange> changes(1 + random() % 6);
  for (iniTextChange &change : changes) {
    // mode 0: sets of names with values; 1: removals of names; 2: anything.
    const unsigned pick = mode == 2 ? random() % 5 : mode == 0 ? (random() % 6 == 0 ? 1 : 0) : 3;
    change.section = sections[random() % (sizeof sections / sizeof *sections)];
    change.name = names[random() % (sizeof names / sizeof *names)];
    change.value = values[random() % (sizeof values / sizeof *values)];
    change.kind = pick >= 3 ? INI_CHANGE_REMOVE : INI_CHANGE_SET;
    if (pick == 1 || pick == 4) {
      change.name = nullptr;  // a section alone
    }
    if (pick == 1 || pick >= 3) {
      change.value = nullptr;
    }
    if (pick == 2) {
      change.value = nullptr;  // a bare name
    }
  }
  return changes;
}

TEST(TextEditList, RandomListsGiveTheBytesOfTheChangesInTurn) {
  std::mt19937 random(20261225);
  const int dialects[] = {0, INI_READ_COMMENTS, INI_READ_BARE_NAMES, INI_READ_CONTINUATIONS, kAll};
  for (int round = 0; round < 30000; ++round) {
    const std::string text = randomText(random);
    const int flags = dialects[random() % 5];
    const std::vector<iniTextChange> changes = randomChanges(random, round % 3);
    expectSame(text, flags, changes);
    if (HasFatalFailure()) {
      return;
    }
  }
}

struct Dependent {
  const char *label;
  std::string text;
  std::vector<iniTextChange> changes;
  std::string expected;
};

void PrintTo(const Dependent &dependent, std::ostream *out) { *out << dependent.label; }

class TextEditListDependent : public testing::TestWithParam<Dependent> {};

TEST_P(TextEditListDependent, MakesTheChangesInTheirOrder) {
  const Dependent &dependent = GetParam();
  const Outcome got = atOnce(dependent.text, kAll, dependent.changes);
  ASSERT_TRUE(got.made);
  EXPECT_EQ(got.text, dependent.expected);
  expectSame(dependent.text, kAll, dependent.changes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextEditListDependent,
    testing::Values(
        Dependent{"SetTwiceKeepsTheLast",
                  "[s]\nx = 1\n",
                  {{INI_CHANGE_SET, "s", "x", "2"}, {INI_CHANGE_SET, "s", "x", "3"}},
                  "[s]\nx = 3\n"},
        Dependent{"SetThenRemoveItsSection",
                  "[s]\nx = 1\n[t]\ny = 2\n",
                  {{INI_CHANGE_SET, "s", "z", "9"}, {INI_CHANGE_REMOVE, "s", nullptr, nullptr}},
                  "[t]\ny = 2\n"},
        Dependent{"RemoveThenSetAgain",
                  "[s]\nx = 1\ny = 2\n",
                  {{INI_CHANGE_REMOVE, "s", "x", nullptr}, {INI_CHANGE_SET, "s", "x", "3"}},
                  "[s]\ny = 2\nx = 3\n"},
        Dependent{"NewSectionsInTheirOrderAndTheirNamesTogether",
                  "[s]\nx = 1\n",
                  {{INI_CHANGE_SET, "n", "a", "1"},
                   {INI_CHANGE_SET, "m", "b", "2"},
                   {INI_CHANGE_SET, "N", "c", "3"},
                   {INI_CHANGE_SET, "s", "d", "4"}},
                  "[s]\nx = 1\nd = 4\n\n[n]\na = 1\nc = 3\n\n[m]\nb = 2\n"},
        Dependent{"LastOccurrenceInARepeatedSection",
                  "[s]\nx=1\n[t]\n[s]\nx = 2\n",
                  {{INI_CHANGE_SET, "s", "x", "3"}, {INI_CHANGE_SET, "s", "y", "4"}},
                  "[s]\nx=1\n[t]\n[s]\nx = 3\ny = 4\n"},
        Dependent{"RemovalsOfEveryOccurrenceAndOneMissing",
                  "[s]\nx=1\ny=2\n  more\n[s]\nx=3\n",
                  {{INI_CHANGE_REMOVE, "s", "x", nullptr},
                   {INI_CHANGE_REMOVE, "s", "y", nullptr},
                   {INI_CHANGE_REMOVE, "s", "absent", nullptr}},
                  "[s]\n[s]\n"}),
    [](const testing::TestParamInfo<Dependent> &info) { return info.param.label; });

TEST(TextEditList, CountsTheRemovalsThatFoundNothing) {
  const std::string text = "[s]\nx=1\n";
  const std::vector<iniTextChange> changes = {{INI_CHANGE_REMOVE, "s", "x", nullptr},
                                              {INI_CHANGE_REMOVE, "s", "x", nullptr},
                                              {INI_CHANGE_REMOVE, "t", nullptr, nullptr}};
  const Outcome got = atOnce(text, kAll, changes);
  ASSERT_TRUE(got.made);
  EXPECT_EQ(got.text, "[s]\n");
  EXPECT_EQ(got.missed, 2u);
}

TEST(TextEditList, RefusesWholeWithTheErrorOfTheFirstRefusedChange) {
  const std::string text = "[s]\nx=1\n";
  struct Refused {
    std::vector<iniTextChange> changes;
    int error;
  };
  const Refused cases[] = {
      {{{INI_CHANGE_SET, "s", "y", "1"}, {INI_CHANGE_SET, "s", "a=b", "2"}}, EINVAL},
      {{{INI_CHANGE_SET, "s", "y", "1"}, {INI_CHANGE_SET, nullptr, "y", "2"}}, EINVAL},
      {{{INI_CHANGE_REMOVE, "s", "x", "value"}}, EINVAL},
      {{{7, "s", "x", "1"}}, EINVAL},
  };
  for (const Refused &refused : cases) {
    std::size_t missed = 42;
    std::size_t length = 42;
    errno = 0;
    EXPECT_EQ(iniTextEdit(text.data(), text.size(), kAll, refused.changes.data(),
                          refused.changes.size(), &missed, &length, nullptr),
              nullptr);
    EXPECT_EQ(errno, refused.error);
    EXPECT_EQ(missed, 42u);
    EXPECT_EQ(length, 42u);
  }
  iniReadReport report{};
  const std::string faulty = "[s]\nx=1\n[broken\n";
  const iniTextChange set = {INI_CHANGE_SET, "s", "y", "1"};
  EXPECT_EQ(iniTextEdit(faulty.data(), faulty.size(), kAll, &set, 1, nullptr, nullptr, &report),
            nullptr);
  EXPECT_EQ(errno, EBADMSG);
  EXPECT_EQ(report.line, 3u);
  EXPECT_EQ(iniTextEdit(text.data(), text.size(), kAll, nullptr, 1, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST(TextEditList, NoChangesGiveACopy) {
  std::size_t length = 0;
  std::size_t missed = 5;
  char *copy = iniTextEdit("[s]\n", 4, kAll, nullptr, 0, &missed, &length, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy, length), "[s]\n");
  EXPECT_EQ(missed, 0u);
  std::free(copy);
  copy = iniTextEdit(nullptr, 0, kAll, nullptr, 0, nullptr, &length, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(length, 0u);
  std::free(copy);
}

}  // namespace
