// inistore.hpp: reading with its outcome, typed get<T> telling absent from not
// a number and from out of range, iteration, edits that drop the index, the
// move-only handle, and look-ups that allocate nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "alloc_hook.h"
#include "inistore.hpp"

namespace {

static_assert(!std::is_copy_constructible_v<inistore::File>);
static_assert(std::is_nothrow_move_constructible_v<inistore::File>);
static_assert(std::is_nothrow_move_assignable_v<inistore::File>);

const char kText[] =
    "[numbers]\n"
    "small = -128\n"
    "big = 18446744073709551615\n"
    "past = 18446744073709551616\n"
    "minus = -1\n"
    "word = ten\n"
    "real = 2.5e-3\n"
    "huge = 1e300\n"
    "on = Yes\n"
    "octal = 010\n";

inistore::File parsed(const std::string &text) {
  inistore::Read read = inistore::File::parse(text);
  EXPECT_TRUE(read) << read.reason();
  return std::move(read.file);
}

TEST(Cxx, TypedValuesTellAbsentInvalidAndRange) {
  const inistore::File file = parsed(kText);
  EXPECT_EQ(*file.get<signed char>("numbers", "small"), -128);
  EXPECT_EQ(file.get<std::int8_t>("numbers", "big").error, ERANGE);
  EXPECT_EQ(*file.get<unsigned long long>("numbers", "big"), UINT64_MAX);
  EXPECT_EQ(file.get<unsigned long long>("numbers", "past").error, ERANGE);
  EXPECT_EQ(file.get<unsigned>("numbers", "minus").error, ERANGE);
  EXPECT_EQ(file.get<unsigned long long>("numbers", "minus").error, ERANGE);
  EXPECT_EQ(*file.get<int>("numbers", "octal"), 10);
  EXPECT_EQ(file.get<long>("numbers", "word").error, EINVAL);
  EXPECT_FALSE(file.get<long>("numbers", "word").absent());
  EXPECT_TRUE(file.get<long>("numbers", "nothing").absent());
  EXPECT_TRUE(file.get<long>("elsewhere", "small").absent());
  EXPECT_EQ(*file.get<double>("numbers", "real"), 2.5e-3);
  EXPECT_EQ(*file.get<double>("numbers", "huge"), 1e300);
  EXPECT_EQ(file.get<float>("numbers", "huge").error, ERANGE);
  EXPECT_EQ(file.get<double>("numbers", "word").error, EINVAL);
  EXPECT_TRUE(*file.get<bool>("numbers", "on"));
  EXPECT_EQ(file.get<bool>("numbers", "small").error, EINVAL);
  EXPECT_EQ(file.get("numbers", "word").value_or("?"), "ten");
  EXPECT_FALSE(file.get("numbers", "none").has_value());
}

TEST(Cxx, ReadOutcomes) {
  inistore::Read bad = inistore::File::parse("[a]\nok = 1\nbroken\n");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(bad.line, 3u);
  EXPECT_EQ(bad.error, EBADMSG);
  EXPECT_STREQ(bad.reason(), "property line without '='");
  EXPECT_FALSE(bad.file.get("a", "ok").has_value());

  inistore::Read missing = inistore::File::read("/nonexistent/inistore.ini");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.fault, INI_FAULT_IO);
  EXPECT_EQ(missing.error, ENOENT);

  inistore::Read empty = inistore::File::parse("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.file.begin(), empty.file.end());
}

TEST(Cxx, IterationInOrder) {
  const inistore::File file = parsed("top = 0\n[a]\nx = 1\ny = 2\n[b]\n[a]\nz = 3\n");
  std::string seen;
  for (const inistore::Section section : file) {
    seen += "[" + std::string(section.name()) + "]" + std::to_string(section.size());
    for (const inistore::Property property : section) {
      seen += std::string(property.name()) + "=" + std::string(property.value()) + ";";
    }
  }
  EXPECT_EQ(seen, "[]1top=0;[a]2x=1;y=2;[b]0[a]1z=3;");
}

std::string largeText(int properties) {
  std::string text = "[big]\n";
  for (int i = 0; i < properties; ++i) {
    text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  }
  return text;
}

// A large file keeps an index; an edit drops it, the look-ups then walk and
// see the edit, and reindex() makes the index again.
TEST(Cxx, EditsDropTheIndex) {
  inistore::File file = parsed(largeText(static_cast<int>(inistore::File::kIndexFrom)));
  EXPECT_TRUE(file.indexed());
  EXPECT_EQ(*file.get<int>("big", "k5"), 5);
  ASSERT_TRUE(file.set("big", "k5", "55"));
  EXPECT_FALSE(file.indexed());
  EXPECT_EQ(*file.get<int>("big", "k5"), 55);
  ASSERT_TRUE(file.set("new", "n", "1"));
  EXPECT_EQ(*file.get<int>("new", "n"), 1);
  ASSERT_TRUE(file.reindex());
  EXPECT_EQ(*file.get<int>("new", "n"), 1);
  ASSERT_TRUE(file.remove("big", "k5"));
  EXPECT_FALSE(file.indexed());
  EXPECT_TRUE(file.get<int>("big", "k5").absent());
  EXPECT_FALSE(file.remove("big", "k5"));
  ASSERT_TRUE(file.reindex());
  ASSERT_TRUE(file.remove("new"));
  EXPECT_FALSE(file.get("new", "n").has_value());
  EXPECT_FALSE(file.remove("new"));

  EXPECT_FALSE(parsed(largeText(static_cast<int>(inistore::File::kIndexFrom) - 1)).indexed());
}

TEST(Cxx, SaveAndReadBack) {
  char dir[] = "/tmp/inistore-cxx-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/out.ini";
  inistore::File file = inistore::File::create();
  ASSERT_TRUE(file.set("s", "k", " v "));
  ASSERT_TRUE(file.save(path));
  inistore::Read back = inistore::File::read(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back.file.get("S", "K").value_or("?"), "v");
  EXPECT_FALSE(inistore::File().save(path));
  EXPECT_EQ(errno, EINVAL);
  unlink(path.c_str());
  rmdir(dir);
}

TEST(Cxx, MovedFromFileIsEmpty) {
  inistore::File file = parsed(largeText(100));
  inistore::File other = std::move(file);
  EXPECT_FALSE(file);  // NOLINT(bugprone-use-after-move): the moved-from state is the contract
  EXPECT_FALSE(file.get("big", "k1").has_value());
  EXPECT_FALSE(file.set("big", "k1", "x"));
  EXPECT_TRUE(other.indexed());
  EXPECT_EQ(*other.get<int>("big", "k99"), 99);
  file = std::move(other);
  EXPECT_EQ(*file.get<int>("big", "k99"), 99);
}

// get() and get<T>() allocate nothing, with or without an index.
TEST(Cxx, LookUpsAllocateNothing) {
  for (int size : {10, 1000}) {
    const inistore::File file = parsed(largeText(size));
    alloc_hook::reset();
    EXPECT_TRUE(file.get("big", "k7").has_value());
    EXPECT_EQ(*file.get<long long>("big", "k7"), 7);
    EXPECT_TRUE(file.get<double>("big", "none").absent());
    EXPECT_EQ(alloc_hook::calls(), 0u) << size;
  }
}

}  // namespace
