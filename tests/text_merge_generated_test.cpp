// iniTextMerge() on generated cases: a random vendor's file (BASE), an
// administrator's edit of it (OURS) and a vendor's new version (THEIRS):
// changed, added, removed and moved properties, reworded comments, comment
// blocks that stand free and commented-out defaults, respaced lines, added,
// removed and repeated sections (a section over several headers). The merge
// must give every property the value the rules give it (the model below, on
// the values readers take of the three texts), keep every line of OURS that
// no applied change touches, in order, carry over the free blocks the vendor
// reworded where OURS has them as BASE, and report exactly the model's
// conflicts. The cases are made under plain; under php, whose repeated
// sections start anew; and under plain with names without a value and
// deeper continuation lines, where lines indented after a name without a
// value stay lines of their own when it goes. On the same cases
// `git merge-file --diff3` is asked too, and the cases where it finds a
// conflict that the property merge does not have are counted and printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "inistore.h"

namespace {

struct Item {
  // fallback: a commented-out default; bare: a name without a value
  enum Kind { property, fallback, bare } kind;
  std::string name;
  std::string value;
  std::vector<std::string> comments;  // the comment lines directly above
  bool spaced = false;                // "name   =   value"
  std::vector<std::string> block{};   // a block above those, a blank line after it
  bool indented = false;              // deeper than the lines around it
};

// What a run of cases is made and read under.
struct Profile {
  const char *label;
  int flags;
  char comment;   // the comment lines' first byte
  bool restarts;  // a repeated header starts its section anew
  bool bare;      // names without a value, indented lines after them
};

struct Section {
  std::string name;
  std::vector<std::string> comments;  // above its header
  std::vector<Item> items;
  bool repeated = false;  // its second half under a second header at the end
};

using File = std::vector<Section>;
using Key = std::pair<std::string, std::string>;
using Values = std::map<Key, std::string>;

// The comment's text under the profile: its `#` given as the profile's.
std::string commented(const Profile &profile, const std::string &line) {
  return std::string(1, profile.comment) + line.substr(1);
}

std::string render(const File &file, const Profile &profile) {
  std::string text;
  std::string tail;
  for (const Section &section : file) {
    std::string *to = &text;
    if (!to->empty()) {
      *to += "\n";
    }
    for (const std::string &comment : section.comments) {
      *to += commented(profile, comment) + "\n";
    }
    *to += "[" + section.name + "]\n";
    for (std::size_t i = 0; i < section.items.size(); ++i) {
      if (section.repeated && i == section.items.size() / 2) {
        to = &tail;
        *to += "\n[" + section.name + "]\n";
      }
      const Item &item = section.items[i];
      for (const std::string &comment : item.block) {
        *to += commented(profile, comment) + "\n";
      }
      if (!item.block.empty()) {
        *to += "\n";
      }
      for (const std::string &comment : item.comments) {
        *to += commented(profile, comment) + "\n";
      }
      const std::string indent = item.indented ? "  " : "";
      if (item.kind == Item::fallback) {
        *to += std::string(1, profile.comment) + item.name + " = " + item.value + "\n";
      } else if (item.kind == Item::bare) {
        *to += indent + item.name + "\n";
      } else {
        *to += indent + item.name + (item.spaced ? "   =   " : " = ") + item.value + "\n";
      }
    }
  }
  return text + tail;
}

// The values readers take of a text under the profile: the last occurrence
// of each name in a section's parts (under php, in its last part); a name
// without a value reads as a value of its own kind.
struct Reader {
  Values values;
  bool restarts;
  std::map<std::string, bool> seen;  // the sections given so far
  Key open;                          // the property a continuation goes on with
};

int readLine(const iniLine *line, void *context) {
  auto *reader = static_cast<Reader *>(context);
  const std::string section(line->section, line->sectionLength);
  const std::string name(line->name, line->nameLength);
  switch (line->kind) {
    case INI_LINE_SECTION:
      if (reader->restarts && reader->seen[section]) {
        for (auto at = reader->values.begin(); at != reader->values.end();) {
          at = at->first.first == section ? reader->values.erase(at) : std::next(at);
        }
      }
      reader->seen[section] = true;
      break;
    case INI_LINE_PROPERTY:
      reader->open = {section, name};
      reader->values[reader->open] = std::string(line->value, line->valueLength);
      break;
    case INI_LINE_BARE_NAME:
      reader->values[{section, name}] = "\x01(no value)";
      break;
    case INI_LINE_CONTINUATION:
      reader->values[reader->open] += "\n" + std::string(line->value, line->valueLength);
      break;
    default:
      break;
  }
  return 1;
}

Values valuesOf(const std::string &text, const Profile &profile) {
  Reader reader{{}, profile.restarts, {}, {}};
  iniReadReport report{};
  EXPECT_EQ(iniTextScan(text.data(), text.size(), profile.flags, readLine, &reader, &report), 1)
      << "fault " << report.fault << " on line " << report.line << "\n"
      << text;
  return reader.values;
}

// Whether a block's first line follows a line that is no comment and no
// blank line in the text: then it is the one block above its item.
bool standsAlone(const std::string &text, const Profile &profile,
                 const std::vector<std::string> &block) {
  const std::size_t at = text.find("\n" + commented(profile, block[0]) + "\n");
  if (at == std::string::npos || at == 0) {
    return false;
  }
  const std::size_t line = text.rfind('\n', at - 1);
  const char first = text[line == std::string::npos ? 0 : line + 1];
  return first != '\n' && first != profile.comment;
}

// The blocks above the items readers take, by key.
std::map<Key, std::vector<std::string>> blocksOf(const File &file, const Profile &profile) {
  std::map<Key, std::vector<std::string>> blocks;
  for (const Section &section : file) {
    for (std::size_t i = 0; i < section.items.size(); ++i) {
      const Item &item = section.items[i];
      if (item.kind == Item::property && !item.block.empty() &&
          !(profile.restarts && section.repeated && i < section.items.size() / 2)) {
        blocks[{section.name, item.name}] = item.block;
      }
    }
  }
  return blocks;
}

class Editor {
 public:
  Editor(std::mt19937 &random, std::string tag, bool bare = false)
      : random_(random), tag_(std::move(tag)), bare_(bare) {}

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
  std::string fresh() { return tag_ + std::to_string(counter_++); }

  Item *anyItem(File &file, Item::Kind kind, Section **in = nullptr) {
    std::vector<std::pair<Section *, Item *>> items;
    for (Section &section : file) {
      for (Item &item : section.items) {
        if (item.kind == kind) {
          items.emplace_back(&section, &item);
        }
      }
    }
    if (items.empty()) {
      return nullptr;
    }
    const auto &chosen = items[pick(items.size())];
    if (in != nullptr) {
      *in = chosen.first;
    }
    return chosen.second;
  }

  void edit(File &file, bool vendor) {
    const std::size_t edits = 1 + pick(5);
    for (std::size_t e = 0; e < edits; ++e) {
      Section *section = nullptr;
      switch (pick(vendor ? 9 : 7)) {
        case 0:
        case 1:
          if (Item *item = anyItem(file, Item::property)) {
            item->value = fresh();
          }
          break;
        case 2: {
          Section &into = file[pick(file.size())];
          Item item{Item::property, fresh(), fresh(), {}};
          if (chance(40)) {
            item.comments.push_back("# " + tag_ + " says " + fresh());
          }
          into.items.insert(into.items.begin() + static_cast<long>(pick(into.items.size() + 1)),
                            item);
          break;
        }
        case 3:
          if (Item *item =
                  anyItem(file, bare_ && chance(60) ? Item::bare : Item::property, &section)) {
            section->items.erase(section->items.begin() + (item - section->items.data()));
          }
          break;
        case 4:
          if (Item *item = anyItem(file, Item::property, &section)) {
            const Item moved = *item;
            section->items.erase(section->items.begin() + (item - section->items.data()));
            section->items.insert(
                section->items.begin() + static_cast<long>(pick(section->items.size() + 1)), moved);
          }
          break;
        case 5:
          if (Item *item = anyItem(file, Item::property)) {
            if (!item->block.empty() && chance(60)) {
              item->block[0] = "# " + tag_ + " reworded the block " + fresh();
            } else if (item->comments.empty()) {
              item->comments.push_back("# " + tag_ + " wrote " + fresh());
            } else {
              item->comments[0] = "# " + tag_ + " reworded " + fresh();
            }
          }
          break;
        case 6:
          if (vendor) {
            if (Item *item = anyItem(file, Item::fallback)) {
              item->value = fresh();
            }
          } else if (Item *item = anyItem(file, Item::property)) {
            item->spaced = !item->spaced;
          }
          break;
        case 7:
          if (chance(50)) {
            Section added{"new" + fresh(), {}, {}};
            if (chance(50)) {
              added.comments.push_back("# the section " + added.name);
            }
            for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i) {
              added.items.push_back({Item::property, fresh(), fresh(), {}});
            }
            file.insert(file.begin() + static_cast<long>(pick(file.size() + 1)), added);
          } else if (file.size() > 1) {
            file.erase(file.begin() + static_cast<long>(pick(file.size())));
          }
          break;
        default:
          file[pick(file.size())].repeated ^= true;
          break;
      }
    }
  }

 private:
  std::mt19937 &random_;
  std::string tag_;
  bool bare_;
  std::size_t counter_ = 0;
};

File generate(std::mt19937 &random, const Profile &profile) {
  Editor vendor(random, "b");
  File file;
  for (std::size_t s = 0, sections = 1 + vendor.pick(4); s < sections; ++s) {
    Section section{"s" + std::to_string(s), {}, {}};
    if (vendor.chance(30)) {
      section.comments.push_back("# about s" + std::to_string(s));
    }
    for (std::size_t i = 0, n = 1 + vendor.pick(6); i < n; ++i) {
      Item item{vendor.chance(15) ? Item::fallback : Item::property,
                "k" + std::to_string(i),
                vendor.fresh(),
                {}};
      if (profile.bare && item.kind == Item::property && vendor.chance(35)) {
        item.kind = Item::bare;
      }
      // Deeper after a name without a value: a line of its own.
      item.indented = profile.bare && !section.items.empty() &&
                      section.items.back().kind == Item::bare && vendor.chance(70);
      // A comment line would end the value above: names without a value and
      // the lines after them go without, so that removing one matters.
      if (item.kind != Item::bare && !item.indented && vendor.chance(35)) {
        item.comments.push_back("# what k" + std::to_string(i) + " does");
      }
      if (vendor.chance(12)) {
        item.block.push_back("# the block of " + section.name + " k" + std::to_string(i));
        if (vendor.chance(50)) {
          item.block.push_back("# in two lines");
        }
      }
      section.items.push_back(item);
    }
    section.repeated = vendor.chance(15);
    file.push_back(section);
  }
  return file;
}

std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// Runs git merge-file on the three texts: the number of conflicts it
// reports, or -1 when git cannot be run.
int diff3Conflicts(const std::string &dir, const std::string &ours, const std::string &base,
                   const std::string &theirs) {
  const std::string names[3] = {dir + "/ours", dir + "/base", dir + "/theirs"};
  const std::string *texts[3] = {&ours, &base, &theirs};
  for (int i = 0; i < 3; ++i) {
    std::ofstream(names[i], std::ios::binary) << *texts[i];
  }
  const pid_t child = fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("git", "git", "merge-file", "-p", "--diff3", names[0].c_str(), names[1].c_str(),
           names[2].c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 127 || WEXITSTATUS(status) > 126) {
    return -1;
  }
  return WEXITSTATUS(status);
}

// The lines of OURS that readers take as property lines, with their values
// (their continuation lines joined): the lines a merge that keeps the value
// keeps.
struct OursLine {
  std::string text;
  Key key;
  std::string value;
  bool property;  // else a header or a comment line
};

struct LineReader {
  std::vector<OursLine> lines;
};

int collectLine(const iniLine *line, void *context) {
  auto *reader = static_cast<LineReader *>(context);
  const std::string text(line->start, line->length);
  const Key key{std::string(line->section, line->sectionLength),
                std::string(line->name, line->nameLength)};
  switch (line->kind) {
    case INI_LINE_PROPERTY:
      reader->lines.push_back({text, key, std::string(line->value, line->valueLength), true});
      break;
    case INI_LINE_BARE_NAME:
      reader->lines.push_back({text, key, "\x01(no value)", true});
      break;
    case INI_LINE_CONTINUATION:
      if (!reader->lines.empty() && reader->lines.back().property) {
        reader->lines.back().value += "\n" + std::string(line->value, line->valueLength);
      }
      break;
    case INI_LINE_SECTION:
    case INI_LINE_COMMENT:
      reader->lines.push_back({text, key, "", false});
      break;
    default:
      break;
  }
  return 1;
}

const Profile kProfiles[] = {
    {"Plain", INI_READ_COMMENTS, '#', false, false},
#ifdef INI_DIALECT_MASK
    {"PhpRepeatedSectionsStartAnew", INI_DIALECT_PHP | INI_READ_COMMENTS, ';', true, false},
#endif
    {"BareNamesAndContinuations", INI_READ_COMMENTS | INI_READ_BARE_NAMES | INI_READ_CONTINUATIONS,
     '#', false, true},
};

void PrintTo(const Profile &profile, std::ostream *out) { *out << profile.label; }

class TextMergeGenerated : public ::testing::TestWithParam<Profile> {};

TEST_P(TextMergeGenerated, FollowsThePropertyModelAndKeepsOursLines) {
  const Profile &profile = GetParam();
  const int flags = profile.flags;
  const char *seedText = std::getenv("INISTORE_MERGE_SEED");
  const unsigned seed =
      seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261225U;
  std::mt19937 random(seed);
  char dirTemplate[] = "/tmp/inistore-merge-XXXXXX";
  const char *dir = mkdtemp(dirTemplate);
  ASSERT_NE(dir, nullptr);
  const int cases = 400;
  int diff3Only = 0;
  int diff3Any = 0;
  int mergeAny = 0;
  int blocksCarried = 0;
  bool gitRuns = true;
  for (int n = 0; n < cases; ++n) {
    const File base = generate(random, profile);
    File ours = base;
    File theirs = base;
    Editor admin(random, "a", profile.bare);
    Editor vendor(random, "v", profile.bare);
    admin.edit(ours, false);
    vendor.edit(theirs, true);
    const std::string o = render(ours, profile);
    const std::string b = render(base, profile);
    const std::string t = render(theirs, profile);
    SCOPED_TRACE("case " + std::to_string(n) + " of seed " + std::to_string(seed) + "\n--- ours\n" +
                 o + "--- base\n" + b + "--- theirs\n" + t);
    iniMergeReport report;
    std::size_t length = 0;
    char *merged = iniTextMerge(o.data(), o.size(), b.data(), b.size(), t.data(), t.size(), flags,
                                nullptr, nullptr, &length, &report);
    ASSERT_NE(merged, nullptr);
    const std::string result(merged, length);
    std::free(merged);
    SCOPED_TRACE("--- merged\n" + result);

    // The model: per key, THEIRS's value where OURS is as BASE, else OURS's.
    const Values ov = valuesOf(o, profile);
    const Values bv = valuesOf(b, profile);
    const Values tv = valuesOf(t, profile);

    // A vendor who changed nothing changes nothing, byte for byte; a vendor
    // who made the administrator's very edit conflicts with nothing.
    {
      std::size_t same = 0;
      char *unchanged = iniTextMerge(o.data(), o.size(), b.data(), b.size(), b.data(), b.size(),
                                     flags, nullptr, nullptr, &same, nullptr);
      ASSERT_NE(unchanged, nullptr);
      EXPECT_EQ(std::string(unchanged, same), o);
      std::free(unchanged);
      iniMergeReport alike;
      char *twice = iniTextMerge(o.data(), o.size(), b.data(), b.size(), o.data(), o.size(), flags,
                                 nullptr, nullptr, &same, &alike);
      ASSERT_NE(twice, nullptr);
      EXPECT_EQ(alike.counts[INI_MERGE_CONFLICT], 0U);
      EXPECT_EQ(valuesOf(std::string(twice, same), profile), ov);
      std::free(twice);
    }

    std::map<Key, bool> keys;
    for (const Values *values : {&ov, &bv, &tv}) {
      for (const auto &entry : *values) {
        keys[entry.first] = true;
      }
    }
    const auto at = [](const Values &values, const Key &key) -> std::optional<std::string> {
      const auto found = values.find(key);
      return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    Values expected;
    std::size_t conflicts = 0;
    for (const auto &entry : keys) {
      const auto ov1 = at(ov, entry.first);
      const auto bv1 = at(bv, entry.first);
      const auto tv1 = at(tv, entry.first);
      const auto value = ov1 == bv1 ? tv1 : ov1;
      // A property the vendor removed and the administrator changed is kept,
      // which is no conflict.
      conflicts += ov1 != bv1 && tv1 != bv1 && ov1 != tv1 && !(bv1 && !tv1);
      if (value) {
        expected[entry.first] = *value;
      }
    }
    EXPECT_EQ(valuesOf(result, profile), expected);
    EXPECT_EQ(report.counts[INI_MERGE_CONFLICT], conflicts);

    // OURS's lines that no applied change touches, in order: its property
    // lines whose value stays, the administrator's comments, and the headers
    // of sections the vendor kept.
    std::vector<std::string> kept;
    std::map<std::string, bool> vendorSections;
    for (const Section &section : theirs) {
      vendorSections[section.name] = true;
    }
    LineReader lines;
    ASSERT_EQ(iniTextScan(o.data(), o.size(), flags, collectLine, &lines, nullptr), 1);
    const std::string mine = commented(profile, "# a ");
    for (const OursLine &line : lines.lines) {
      if (line.property) {
        const auto now = at(expected, line.key);
        if (now && *now == line.value) {
          kept.push_back(line.text);
        }
      } else if (line.text[0] == '[') {
        const std::string name = line.text.substr(1, line.text.size() - 2);
        bool inBase = false;
        for (const Section &section : base) {
          inBase = inBase || section.name == name;
        }
        if (vendorSections.count(name) > 0 || !inBase) {
          kept.push_back(line.text);
        }
      } else if (line.text.find(mine) == 0) {
        kept.push_back(line.text);
      }
    }
    const std::vector<std::string> resultLines = linesOf(result);
    std::size_t next = 0;
    for (const std::string &line : resultLines) {
      if (next < kept.size() && line == kept[next]) {
        ++next;
      }
    }
    EXPECT_EQ(next, kept.size()) << "OURS's line lost or moved: "
                                 << (next < kept.size() ? kept[next] : "");

    // A free block the vendor reworded, above a property of all three whose
    // block OURS has as BASE had it, is THEIRS's in the result.
    const auto ob = blocksOf(ours, profile);
    const auto bb = blocksOf(base, profile);
    const auto tb = blocksOf(theirs, profile);
    for (const auto &entry : bb) {
      const auto inOurs = ob.find(entry.first);
      const auto inTheirs = tb.find(entry.first);
      if (inOurs == ob.end() || inTheirs == tb.end() || inOurs->second != entry.second ||
          inTheirs->second == entry.second || !standsAlone(o, profile, inOurs->second) ||
          !standsAlone(b, profile, entry.second) || !standsAlone(t, profile, inTheirs->second)) {
        continue;
      }
      ++blocksCarried;
      for (const std::string &line : inTheirs->second) {
        EXPECT_NE(result.find(commented(profile, line) + "\n"), std::string::npos)
            << "the vendor's block above " << entry.first.second << " is not carried over";
      }
    }

    if (gitRuns) {
      const int diff3 = diff3Conflicts(dir, o, b, t);
      if (diff3 < 0) {
        gitRuns = false;
      } else {
        diff3Any += diff3 > 0;
        diff3Only += diff3 > 0 && conflicts == 0;
      }
    }
    mergeAny += conflicts > 0;
  }
  for (const char *name : {"ours", "base", "theirs"}) {
    std::remove((std::string(dir) + "/" + name).c_str());
  }
  rmdir(dir);
  std::printf(
      "%s: %d cases (seed %u): the property merge reports conflicts in %d; git merge-file --diff3 "
      "in %s, and in %s where the property merge has none; %d reworded free blocks carried over\n",
      profile.label, cases, seed, mergeAny,
      gitRuns ? std::to_string(diff3Any).c_str() : "(git not run)",
      gitRuns ? std::to_string(diff3Only).c_str() : "-", blocksCarried);
  RecordProperty("diff3_conflicts", diff3Any);
  RecordProperty("diff3_only_conflicts", diff3Only);
  RecordProperty("merge_conflicts", mergeAny);
}

INSTANTIATE_TEST_SUITE_P(Profiles, TextMergeGenerated, ::testing::ValuesIn(kProfiles),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
