// inistore.hpp's File: reading with its outcome, typed get<T> telling absent
// from not a number and from out of range, fallbacks, iteration and the
// listings, edits on the property get() reads, the index dropped by edits and
// by handle(), the move-only handle, and look-ups that allocate nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
#if __cplusplus >= 202002L
#include <ranges>
#endif

#include "alloc_hook.h"
#include "inistore.hpp"

namespace {

static_assert(!std::is_copy_constructible_v<inistore::File>);
static_assert(std::is_nothrow_move_constructible_v<inistore::File>);
static_assert(std::is_nothrow_move_assignable_v<inistore::File>);

// What a Text is made from; 0 and nullptr are no texts (the compile-fail
// tests show the errors themselves).
static_assert(std::is_constructible_v<inistore::Text, std::string>);
static_assert(std::is_constructible_v<inistore::Text, std::string_view>);
static_assert(std::is_constructible_v<inistore::Text, std::filesystem::path>);
static_assert(!std::is_constructible_v<inistore::Text, int>);
static_assert(!std::is_constructible_v<inistore::Text, std::nullptr_t>);

using SectionIterator = decltype(std::declval<const inistore::File &>().begin());
using PropertyIterator = decltype(std::declval<const inistore::Section &>().begin());
static_assert(std::is_default_constructible_v<SectionIterator>);
static_assert(
    std::is_same_v<std::iterator_traits<PropertyIterator>::value_type, inistore::Property>);
#if __cplusplus >= 202002L
static_assert(std::forward_iterator<SectionIterator>);
static_assert(std::forward_iterator<PropertyIterator>);
static_assert(std::ranges::forward_range<const inistore::File &>);
static_assert(std::ranges::forward_range<inistore::Section>);
#endif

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

std::string largeText(int properties) {
  std::string text = "[big]\n";
  for (int i = 0; i < properties; ++i) {
    text += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  }
  return text;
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

// Fallbacks: the value when it converts, the fallback when it is absent or
// not of the type.
TEST(Cxx, Fallbacks) {
  const inistore::File file = parsed(kText);
  EXPECT_EQ(file.get("numbers", "small", 7), -128);
  EXPECT_EQ(file.get("numbers", "word", 7), 7);
  EXPECT_EQ(file.get("numbers", "none", 7L), 7L);
  EXPECT_EQ(file.get<std::int8_t>("numbers", "big", 3), 3);
  EXPECT_EQ(file.get("numbers", "on", false), true);
  EXPECT_EQ(file.get("numbers", "real", 1.0), 2.5e-3);
  EXPECT_EQ(file.get<int>("numbers", "word").value_or(-1), -1);
  EXPECT_EQ(file.get<int>("numbers", "octal").value_or(-1), 10);
  EXPECT_EQ(file.get("numbers", "word", "x"), "ten");
  EXPECT_EQ(file.get("numbers", "none", "x"), "x");
  EXPECT_EQ(inistore::File().get("numbers", "none", 5), 5);
}

// Texts of every kind find the same property; a temporary string moved into
// a Text lives as long as the Text (ASan would see it freed).
TEST(Cxx, TextsOfEveryKind) {
  const inistore::File file = parsed("[numbers]\nsmall = 1\n");
  const std::string section = "numbers";
  const std::string_view name = std::string_view("small-and-more").substr(0, 5);
  const inistore::Text held = std::string("small");
  const std::filesystem::path asPath = "numbers";
  EXPECT_EQ(file.get(section, name).value_or("?"), "1");
  EXPECT_EQ(file.get(asPath, held).value_or("?"), "1");
  EXPECT_EQ(file.get(std::string("numbers"), std::string("small")).value_or("?"), "1");
  EXPECT_TRUE(file.has("numbers", held));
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

  // A read whole with texts cut: the count and the first line, for a warning.
  inistore::Read cut = inistore::File::parse("[s]\na = 1\nb = " + std::string(1001, 'v') + "\n" +
                                             std::string(1200, 'n') + " = 2\n");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut.cutTexts, 2U);
  EXPECT_EQ(cut.firstCutLine, 3U);
  EXPECT_EQ(inistore::File::parse("[s]\na = 1\n").cutTexts, 0U);
}

// A default File holds nothing and refuses every edit with EINVAL.
TEST(Cxx, DefaultFileRefuses) {
  inistore::File file;
  errno = 0;
  EXPECT_FALSE(file.set("s", "n", "v"));
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_FALSE(file.remove("s", "n"));
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_FALSE(file.remove("s"));
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_FALSE(file.reindex());
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(file.has("s"));
  EXPECT_TRUE(file.sections().empty());
  EXPECT_TRUE(file.names("s").empty());
}

// One meaning of a name: set changes the property get reads, remove leaves
// nothing of it, in a file that repeats a section and a name.
TEST(Cxx, EditsActOnThePropertyGetReads) {
  inistore::File file = parsed("[s]\na = 1\n[t]\n[s]\na = 2\nb = 0\n");
  ASSERT_TRUE(file.set("s", "a", "3"));
  EXPECT_EQ(file.get("s", "a").value_or("?"), "3");
  EXPECT_EQ(inistore::Section(file.handle()->firstSection).begin()->value(), "1");
  ASSERT_TRUE(file.remove("s", "a"));
  EXPECT_FALSE(file.has("s", "a"));
  EXPECT_TRUE(file.has("s", "b"));
  ASSERT_TRUE(file.set("s", "c", "4"));  // into the last [s]
  EXPECT_EQ(file.names("s"), (std::vector<std::string_view>{"b", "c"}));
  ASSERT_TRUE(file.remove("S"));
  EXPECT_FALSE(file.has("s"));
  EXPECT_EQ(file.sections(), (std::vector<std::string_view>{"t"}));
  errno = 0;
  EXPECT_FALSE(file.remove("s"));
  EXPECT_EQ(errno, ENOENT);
}

// A File keeps the flags it was read with, through a move too, and its
// look-ups and edits compare names by their profile: git's subsections keep
// their case, through the index of a large file as through the walk.
TEST(Cxx, EditsCompareNamesByTheFilesProfile) {
  const int git = iniDialectFind("git");
  std::string text = "[remote \"Origin\"]\n\turl = a\n[remote \"origin\"]\n\turl = b\n";
  for (int i = 0; i < 70; ++i) {
    text += "[core]\n\tk" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  }
  inistore::Read read = inistore::File::parse(text, git);
  ASSERT_TRUE(read);
  inistore::File file = std::move(read.file);
  EXPECT_EQ(file.flags(), git);
  EXPECT_TRUE(file.indexed());
  EXPECT_EQ(file.get("REMOTE \"Origin\"", "URL").value_or("?"), "a");
  EXPECT_FALSE(file.get("remote \"ORIGIN\"", "url").has_value());
  ASSERT_TRUE(file.set("remote \"origin\"", "url", "c"));
  EXPECT_EQ(file.get("remote \"Origin\"", "url").value_or("?"), "a");
  EXPECT_EQ(file.get("remote \"origin\"", "url").value_or("?"), "c");
  ASSERT_TRUE(file.remove("remote \"Origin\"", "url"));
  EXPECT_FALSE(file.has("remote \"Origin\"", "url"));
  ASSERT_TRUE(file.remove("Remote \"origin\""));
  EXPECT_FALSE(file.has("remote \"origin\"", "url"));
  ASSERT_TRUE(file.reindex());
  EXPECT_EQ(file.get("CORE", "K69").value_or("?"), "69");
  EXPECT_EQ(inistore::File(iniFileCreate()).flags(), 0);
}

// The listings give each name once, as first spelt; iteration gives every
// record and tells comments from properties.
TEST(Cxx, ListingsAndKinds) {
  inistore::Read read = inistore::File::parse(
      "top = 0\n[a]\n; note\nx = 1\nX = 2\n[b]\ny = 3\n[A]\nz = 4\nx = 5\n", INI_READ_COMMENTS);
  ASSERT_TRUE(read);
  const inistore::File &file = read.file;
  EXPECT_EQ(file.sections(), (std::vector<std::string_view>{"", "a", "b"}));
  EXPECT_EQ(file.names("a"), (std::vector<std::string_view>{"x", "z"}));
  EXPECT_EQ(file.names(" A "), (std::vector<std::string_view>{"x", "z"}));
  EXPECT_TRUE(file.names("c").empty());
  EXPECT_TRUE(file.has(" B"));
  EXPECT_FALSE(file.has("c"));
  std::string kinds;
  for (const inistore::Section section : file) {
    for (const inistore::Property property : section) {
      kinds += property.kind() == inistore::Kind::comment ? 'c' : 'p';
    }
  }
  EXPECT_EQ(kinds, "pcppppp");
  // Standard algorithms on both ranges.
  const auto b = std::find_if(file.begin(), file.end(),
                              [](const inistore::Section &s) { return s.name() == "b"; });
  ASSERT_NE(b, file.end());
  EXPECT_EQ(b->name(), "b");
  EXPECT_EQ(std::distance(file.begin(), file.end()), 4);
#if __cplusplus >= 202002L
  const auto a = std::ranges::find_if(file, [](inistore::Section s) { return s.name() == "A"; });
  ASSERT_NE(a, file.end());
  EXPECT_EQ(std::ranges::count_if(*a, [](inistore::Property p) { return !p.comment(); }), 2);
#endif
}

// Iteration tells a kept comment by the profile's comment starts: PHP reads
// `#b =` as a name (parse_ini_file: '#a' => '1', '#b' => ''), NCONF_load()
// reads `;x =` as one (s: ;x, y), plain takes both for comments.
TEST(Cxx, IterationTellsCommentsByTheProfile) {
  const auto kinds = [](const char *text, int flags) {
    inistore::Read read = inistore::File::parse(text, flags | INI_READ_COMMENTS);
    EXPECT_TRUE(read) << read.reason();
    std::string kinds;
    for (const inistore::Section section : read.file) {
      for (const inistore::Property property : section) {
        kinds += property.comment() ? 'c' : 'p';
      }
    }
    return kinds;
  };
  EXPECT_EQ(kinds("[s]\n; note\n#a = 1\n#b =\nc = 2\n", INI_DIALECT_PHP), "cppp");
  EXPECT_EQ(kinds("[s]\n; note\n#a = 1\n#b =\nc = 2\n", 0), "cccp");
  EXPECT_EQ(kinds("[s]\n# note\n;x =\ny = 1\n", INI_DIALECT_OPENSSL), "cpp");
  EXPECT_EQ(kinds("[s]\n# note\n;x =\ny = 1\n", 0), "ccp");
  // A view made from a record alone tells as plain does.
  inistore::Read read = inistore::File::parse("[s]\n#b =\n", INI_DIALECT_PHP);
  ASSERT_TRUE(read);
  EXPECT_EQ(inistore::Property(read.file.handle()->firstSection->firstProperty).kind(),
            inistore::Kind::comment);
}

// The listings and has(section) under a profile answer as its owner reads
// the text, each answer taken from the owner's reader (git config --list,
// configparser's sections() and options(), testparm -s, my_print_defaults,
// PHP's parse_ini_file(), NCONF_load() through openssl_oracle), and as the
// Document over the same text answers.
enum class Member { has, sections, names };

struct ProfileNamesCase {
  const char *label;
  const char *profile;
  const char *text;
  Member member;
  const char *section;              // of has() and names()
  std::vector<std::string> listed;  // sections() and names(); for has(), {} is false
};

std::ostream &operator<<(std::ostream &out, const ProfileNamesCase &c) { return out << c.label; }

// git config --list: remote.Origin.url, remote.origin.url (twice),
// remote.origin.fetch, core.bare (twice), remote.origin.pushurl.
const char kGit[] =
    "[remote \"Origin\"]\n\turl = a\n[remote \"origin\"]\n\turl = b\n"
    "[Remote \"origin\"]\n\tURL = c\n\tfetch = f\n[core]\n\tBare = x\n[CORE]\n\tbare = y\n"
    "[remote.origin]\n\tpushurl = p\n";
// configparser: sections() ['a', 'A', 'b']; options('A') ['x', 'y'].
const char kPython[] = "[a]\nX = 1\n[A]\nx = 2\ny = 3\n[b]\nY = 4\n";
// testparm -s: one [Share One] with path, comment and browseable (read only
// = yes, the default, left out: `readonly` overrode `read only = no`).
const char kSamba[] =
    "[global]\n\tworkgroup = W\n[Share One]\n\tread only = no\n\tpath = /srv/a\n"
    "[share  one]\n\treadonly = yes\n\tcomment = c\n[SHARE ONE]\n\tBrowse Able = no\n";
// testparm -s: [Share One] and [Share<TAB>One] are two; [d] keeps x:two
// alone, its x:one forgotten when [D] starts it anew.
const char kSambaRestart[] =
    "[global]\n\tworkgroup = W\n[Share One]\n\tpath = /a\n[Share\tOne]\n\tcomment = t\n"
    "[d]\n\tpath = /d\n\tx:one = 1\n[e]\n\tpath = /e\n[D]\n\tx:two = 2\n";
// my_print_defaults mysqld and MYSQLD alike: --log-bin=a --log_bin=b
// --skip-name-resolve --port=1 (the server reads `-` and `_` alike).
const char kMysql[] =
    "[mysqld]\nlog-bin = a\nlog_bin = b\nskip-name-resolve\n[MYSQLD]\nport = 1\n"
    "[client]\nuser = u\n";
// parse_ini_file(..., true, INI_SCANNER_RAW): a => [X => 4, x => 5],
// b => [z => 3]; s => ['#a' => '1', '#b' => '', c => '2'].
const char kPhp[] = "[a]\nx = 1\ny = 2\n[b]\nz = 3\n[a]\nX = 4\nx = 5\n";
const char kPhpHash[] = "[s]\n; note\n#a = 1\n#b =\nc = 2\n";
// NCONF_load(): S: b; default: top, d; s: A, a, c.
const char kOpenssl[] = "top = 0\n[s]\nA = 1\na = 2\n[S]\nb = 3\n[default]\nd = 4\n[s]\nc = 5\n";

const ProfileNamesCase kProfileNames[] = {
    {"git_sections",
     "git",
     kGit,
     Member::sections,
     "",
     {"remote \"Origin\"", "remote \"origin\"", "core"}},
    {"git_names_fold_the_section",
     "git",
     kGit,
     Member::names,
     "REMOTE \"origin\"",
     {"url", "fetch", "pushurl"}},
    {"git_names_legacy_subsection",
     "git",
     kGit,
     Member::names,
     "remote.origin",
     {"url", "fetch", "pushurl"}},
    {"git_names_fold_names", "git", kGit, Member::names, "Core", {"Bare"}},
    {"git_has_keeps_subsection_case", "git", kGit, Member::has, "remote \"ORIGIN\"", {}},
    {"git_has_folds_section", "git", kGit, Member::has, "Remote \"Origin\"", {"1"}},
    {"python_sections_keep_case", "python", kPython, Member::sections, "", {"a", "A", "b"}},
    {"python_names_fold", "python", kPython, Member::names, "A", {"x", "y"}},
    {"python_has_keeps_case", "python", kPython, Member::has, "B", {}},
    {"samba_sections",
     "samba",
     kSambaRestart,
     Member::sections,
     "",
     {"global", "Share One", "Share\tOne", "d", "e"}},
    {"samba_names_without_space",
     "samba",
     kSamba,
     Member::names,
     "SHARE  ONE",
     {"read only", "path", "comment", "Browse Able"}},
    {"samba_names_after_restart", "samba", kSambaRestart, Member::names, "d", {"path", "x:two"}},
    {"samba_has_space_runs", "samba", kSamba, Member::has, "share one", {"1"}},
    {"samba_has_not_without_space", "samba", kSamba, Member::has, "shareone", {}},
    {"samba_has_not_tab_for_space", "samba", kSamba, Member::has, "Share\tOne", {}},
    {"mysql_sections_fold", "mysql", kMysql, Member::sections, "", {"mysqld", "client"}},
    {"mysql_names_dash_is_low_line",
     "mysql",
     kMysql,
     Member::names,
     "MySQLd",
     {"log-bin", "skip-name-resolve", "port"}},
    {"php_sections", "php", kPhp, Member::sections, "", {"a", "b"}},
    {"php_names_after_restart", "php", kPhp, Member::names, "a", {"X", "x"}},
    {"php_has_keeps_case", "php", kPhp, Member::has, "A", {}},
    {"php_hash_begins_a_name", "php", kPhpHash, Member::names, "s", {"#a", "#b", "c"}},
    {"openssl_sections", "openssl", kOpenssl, Member::sections, "", {"", "s", "S"}},
    {"openssl_names_keep_case", "openssl", kOpenssl, Member::names, "s", {"A", "a", "c"}},
    {"openssl_default_is_the_first_lines",
     "openssl",
     kOpenssl,
     Member::names,
     "default",
     {"top", "d"}},
    {"openssl_has_keeps_case", "openssl", kOpenssl, Member::has, "DEFAULT", {}},
};

class CxxProfileNames : public ::testing::TestWithParam<ProfileNamesCase> {};

template <typename Name>
std::vector<std::string> strings(const std::vector<Name> &names) {
  return std::vector<std::string>(names.begin(), names.end());
}

TEST_P(CxxProfileNames, AnswerAsTheOwner) {
  const ProfileNamesCase &c = GetParam();
  const int flags = iniDialectFind(c.profile) | INI_READ_COMMENTS | INI_READ_BARE_NAMES;
  inistore::Read read = inistore::File::parse(c.text, flags);
  ASSERT_TRUE(read) << read.reason() << " on line " << read.line;
  inistore::DocumentRead text = inistore::Document::parse(c.text, flags);
  ASSERT_TRUE(text) << text.reason() << " on line " << text.line;
  const inistore::File &file = read.file;
  const inistore::Document &doc = text.document;
  switch (c.member) {
    case Member::has:
      EXPECT_EQ(file.has(c.section), !c.listed.empty());
      EXPECT_EQ(doc.has(c.section), !c.listed.empty());
      break;
    case Member::sections:
      EXPECT_EQ(strings(file.sections()), c.listed);
      if (std::string_view(c.profile) != "openssl") {
        EXPECT_EQ(doc.sections(), c.listed);
      }
      break;
    case Member::names:
      EXPECT_EQ(strings(file.names(c.section)), c.listed);
      EXPECT_EQ(doc.names(c.section), c.listed);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CxxProfileNames, ::testing::ValuesIn(kProfileNames),
                         [](const auto &info) { return std::string(info.param.label); });

// Changing the records through the non-const handle() is allowed: the
// index goes first, so a look-up afterwards walks the records as they are.
TEST(Cxx, HandleDropsTheIndex) {
  inistore::File file = parsed(largeText(70));
  ASSERT_TRUE(file.indexed());
  const inistore::File &reader = file;
  EXPECT_NE(reader.handle(), nullptr);
  EXPECT_TRUE(file.indexed());  // the const handle() keeps it
  iniFile *ini = file.handle();
  EXPECT_FALSE(file.indexed());
  ASSERT_EQ(iniSectionFind(ini, "big"), 1);
  ASSERT_EQ(iniPropertyFind(ini, "k5"), 1);
  ASSERT_EQ(iniPropertyRemove(ini), 1);
  EXPECT_FALSE(file.has("big", "k5"));
  EXPECT_EQ(*file.get<int>("big", "k6"), 6);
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
  // A temporary path is held by the Text as long as the call.
  inistore::Read byPath = inistore::File::read(std::filesystem::path(dir) / "out.ini");
  ASSERT_TRUE(byPath);
  EXPECT_TRUE(byPath.file.has("s", "k"));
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
  errno = 0;
  EXPECT_FALSE(file.set("big", "k1", "x"));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(other.indexed());
  EXPECT_EQ(*other.get<int>("big", "k99"), 99);
  file = std::move(other);
  EXPECT_EQ(*file.get<int>("big", "k99"), 99);
}

// get() and get<T>() allocate nothing, with or without an index.
// Many names, each in two spellings that the profile takes for one (Samba's
// runs of white space and case, MySQL's `-` for `_`): each listed once, as
// first spelt, in the order first met, the index of a large file kept.
TEST(Cxx, ListingsOfManyNamesByTheProfile) {
  std::string samba;
  std::vector<std::string> shares;
  for (int i = 0; i < 150; ++i) {
    shares.push_back("Share " + std::to_string(i));
    samba += "[" + shares.back() + "]\npath = /" + std::to_string(i) + "\n";
  }
  for (int i = 149; i >= 0; --i) {
    samba += "[SHARE  " + std::to_string(i) + "]\nread only = no\n";
  }
  inistore::Read smb = inistore::File::parse(samba, INI_DIALECT_SAMBA);
  ASSERT_TRUE(smb);
  EXPECT_TRUE(smb.file.indexed());
  EXPECT_EQ(strings(smb.file.sections()), shares);
  EXPECT_EQ(smb.file.names("share 7"), (std::vector<std::string_view>{"path", "read only"}));
  std::string mysql = "[mysqld]\n";
  std::vector<std::string> options;
  for (int i = 0; i < 150; ++i) {
    options.push_back("opt-" + std::to_string(i) + "-x");
    mysql += options.back() + " = 1\n";
  }
  for (int i = 0; i < 150; ++i) {
    mysql += "OPT_" + std::to_string(i) + "_x = 2\n";
  }
  inistore::Read my = inistore::File::parse(mysql, INI_DIALECT_MYSQL);
  ASSERT_TRUE(my);
  EXPECT_EQ(strings(my.file.names("MySQLd")), options);
}

// The listings' C routines take a block for their table: when the heap
// gives none, the listing throws rather than give fewer names.
TEST(Cxx, ListingsWithoutMemoryThrow) {
  const inistore::File file = parsed("[a]\nx = 1\n[b]\ny = 2\n");
  alloc_hook::reset();
  alloc_hook::failAfter(0);
  EXPECT_THROW(static_cast<void>(file.sections()), std::bad_alloc);
  alloc_hook::failAfter(0);
  EXPECT_THROW(static_cast<void>(file.names("a")), std::bad_alloc);
  alloc_hook::cancelFailure();
  EXPECT_EQ(alloc_hook::live(), 0);
  EXPECT_EQ(file.names("a"), (std::vector<std::string_view>{"x"}));
}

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
