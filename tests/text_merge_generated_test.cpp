// iniTextMerge() on generated cases: a random vendor's file (BASE), an
// administrator's edit of it (OURS) and a vendor's new version (THEIRS):
// changed, added, removed and moved properties, reworded comments and
// commented-out defaults, respaced lines, added, removed and repeated
// sections. The merge must give every property the value the rules give it
// (the model below), keep every line of OURS that no applied change touches,
// in order, and report exactly the model's conflicts. On the same cases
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
  enum Kind { property, fallback } kind;  // fallback: a commented-out default
  std::string name;
  std::string value;
  std::vector<std::string> comments;  // the comment lines directly above
  bool spaced = false;                // "name   =   value"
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

std::string render(const File &file) {
  std::string text;
  std::string tail;
  for (const Section &section : file) {
    std::string *to = &text;
    if (!to->empty()) {
      *to += "\n";
    }
    for (const std::string &comment : section.comments) {
      *to += comment + "\n";
    }
    *to += "[" + section.name + "]\n";
    for (std::size_t i = 0; i < section.items.size(); ++i) {
      if (section.repeated && i == section.items.size() / 2) {
        to = &tail;
        *to += "\n[" + section.name + "]\n";
      }
      const Item &item = section.items[i];
      for (const std::string &comment : item.comments) {
        *to += comment + "\n";
      }
      if (item.kind == Item::fallback) {
        *to += "#" + item.name + " = " + item.value + "\n";
      } else {
        *to += item.name + (item.spaced ? "   =   " : " = ") + item.value + "\n";
      }
    }
  }
  return text + tail;
}

Values valuesOf(const File &file) {
  Values values;
  for (const Section &section : file) {
    for (const Item &item : section.items) {
      if (item.kind == Item::property) {
        values[{section.name, item.name}] = item.value;
      }
    }
  }
  return values;
}

// The values a text gives readers, through the store.
Values valuesOf(const std::string &text) {
  Values values;
  iniFile *ini = iniFileParse(text.data(), text.size(), 0, nullptr);
  EXPECT_NE(ini, nullptr) << text;
  if (ini == nullptr) {
    return values;
  }
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
      values[{s->name, p->name}] = p->value;
    }
  }
  iniFileRelease(ini);
  return values;
}

class Editor {
 public:
  Editor(std::mt19937 &random, std::string tag) : random_(random), tag_(std::move(tag)) {}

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
          if (Item *item = anyItem(file, Item::property, &section)) {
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
            if (item->comments.empty()) {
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
  std::size_t counter_ = 0;
};

File generate(std::mt19937 &random) {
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
      if (vendor.chance(35)) {
        item.comments.push_back("# what k" + std::to_string(i) + " does");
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

TEST(TextMergeGenerated, FollowsThePropertyModelAndKeepsOursLines) {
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
  bool gitRuns = true;
  for (int n = 0; n < cases; ++n) {
    const File base = generate(random);
    File ours = base;
    File theirs = base;
    Editor admin(random, "a");
    Editor vendor(random, "v");
    admin.edit(ours, false);
    vendor.edit(theirs, true);
    const std::string o = render(ours);
    const std::string b = render(base);
    const std::string t = render(theirs);
    SCOPED_TRACE("case " + std::to_string(n) + " of seed " + std::to_string(seed) + "\n--- ours\n" +
                 o + "--- base\n" + b + "--- theirs\n" + t);
    iniMergeReport report;
    std::size_t length = 0;
    char *merged = iniTextMerge(o.data(), o.size(), b.data(), b.size(), t.data(), t.size(),
                                INI_READ_COMMENTS, nullptr, nullptr, &length, &report);
    ASSERT_NE(merged, nullptr);
    const std::string result(merged, length);
    std::free(merged);
    SCOPED_TRACE("--- merged\n" + result);

    // A vendor who changed nothing changes nothing, byte for byte; a vendor
    // who made the administrator's very edit conflicts with nothing.
    {
      std::size_t same = 0;
      char *unchanged = iniTextMerge(o.data(), o.size(), b.data(), b.size(), b.data(), b.size(),
                                     INI_READ_COMMENTS, nullptr, nullptr, &same, nullptr);
      ASSERT_NE(unchanged, nullptr);
      EXPECT_EQ(std::string(unchanged, same), o);
      std::free(unchanged);
      iniMergeReport alike;
      char *twice = iniTextMerge(o.data(), o.size(), b.data(), b.size(), o.data(), o.size(),
                                 INI_READ_COMMENTS, nullptr, nullptr, &same, &alike);
      ASSERT_NE(twice, nullptr);
      EXPECT_EQ(alike.counts[INI_MERGE_CONFLICT], 0U);
      EXPECT_EQ(valuesOf(std::string(twice, same)), valuesOf(ours));
      std::free(twice);
    }

    // The model: per key, THEIRS's value where OURS is as BASE, else OURS's.
    const Values ov = valuesOf(ours);
    const Values bv = valuesOf(base);
    const Values tv = valuesOf(theirs);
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
    EXPECT_EQ(valuesOf(result), expected);
    EXPECT_EQ(report.counts[INI_MERGE_CONFLICT], conflicts);

    // OURS's lines that no applied change touches, in order: its property
    // lines whose value stays, the administrator's comments, and the headers
    // of sections the vendor kept.
    std::vector<std::string> kept;
    std::map<std::string, bool> vendorSections;
    for (const Section &section : theirs) {
      vendorSections[section.name] = true;
    }
    for (const std::string &line : linesOf(o)) {
      if (line.empty()) {
        continue;
      }
      if (line[0] == '[') {
        const std::string name = line.substr(1, line.size() - 2);
        bool inBase = false;
        for (const Section &section : base) {
          inBase = inBase || section.name == name;
        }
        if (vendorSections.count(name) > 0 || !inBase) {
          kept.push_back(line);
        }
      } else if (line[0] == '#') {
        if (line.find("# a ") == 0) {
          kept.push_back(line);
        }
      } else {
        const std::size_t equals = line.find('=');
        std::string name = line.substr(0, equals);
        name.erase(name.find_last_not_of(' ') + 1);
        std::string value = line.substr(line.find_first_not_of(' ', equals + 1));
        std::string section;
        for (const std::string &before : linesOf(o.substr(0, o.find(line + "\n")))) {
          if (!before.empty() && before[0] == '[') {
            section = before.substr(1, before.size() - 2);
          }
        }
        const auto now = at(expected, {section, name});
        if (now && *now == value) {
          kept.push_back(line);
        }
      }
    }
    const std::vector<std::string> lines = linesOf(result);
    std::size_t next = 0;
    for (const std::string &line : lines) {
      if (next < kept.size() && line == kept[next]) {
        ++next;
      }
    }
    EXPECT_EQ(next, kept.size()) << "OURS's line lost or moved: "
                                 << (next < kept.size() ? kept[next] : "");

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
      "%d cases (seed %u): the property merge reports conflicts in %d; git merge-file --diff3 "
      "in %s, and in %s where the property merge has none\n",
      cases, seed, mergeAny, gitRuns ? std::to_string(diff3Any).c_str() : "(git not run)",
      gitRuns ? std::to_string(diff3Only).c_str() : "-");
  RecordProperty("diff3_conflicts", diff3Any);
  RecordProperty("diff3_only_conflicts", diff3Only);
  RecordProperty("merge_conflicts", mergeAny);
}

}  // namespace
