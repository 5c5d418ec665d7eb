#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "alloc_hook.h"
#include "file_image.h"
#include "test_support.h"

namespace {

// A text handed to the library in a writable buffer, to show that it was only
// read; null stands for a NULL argument.
struct Text {
  Text(const char *text) : isNull(text == nullptr), bytes(text != nullptr ? text : "") {}
  Text(std::string text) : isNull(false), bytes(std::move(text)) {}

  char *get() { return isNull ? nullptr : bytes.data(); }

  bool isNull;
  std::string bytes;
};

// One run of a scenario that uses every routine, with the failAt-th malloc()
// made to fail (0 for none). A call that may allocate goes through attempt():
// when the failure fell inside it, the call must have refused and left the
// handle, the caller's texts and the heap as they were; it is then made again,
// so the scenario always runs to its end and must end with the same contents.
class Scenario {
 public:
  explicit Scenario(std::size_t failAt) : failAt(failAt) {}

  void run() {
    alloc_hook::reset();
    if (failAt != 0) {
      alloc_hook::failAfter(failAt - 1);
    }
    ASSERT_NO_FATAL_FAILURE(create());

    ASSERT_NO_FATAL_FAILURE(refusedProperty("early", "no section yet"));
    ASSERT_NO_FATAL_FAILURE(section("  alpha ", "alpha"));
    ASSERT_NO_FATAL_FAILURE(property(" host ", " example.org ", "host", "example.org"));
    ASSERT_NO_FATAL_FAILURE(property("port", "8080", "port", "8080"));
    ASSERT_NO_FATAL_FAILURE(property("flag", nullptr, "flag", ""));
    ASSERT_NO_FATAL_FAILURE(refusedProperty(nullptr, "no name"));
    ASSERT_NO_FATAL_FAILURE(refusedSection(nullptr));

    ASSERT_NO_FATAL_FAILURE(
        section("  " + std::string(1200, 'b'), std::string(INI_TEXT_MAX - 2, 'b')));
    ASSERT_NO_FATAL_FAILURE(property(std::string(5000, 'n'), std::string(1500, 'v') + "  ",
                                     std::string(INI_TEXT_MAX, 'n'),
                                     std::string(INI_TEXT_MAX, 'v')));
    ASSERT_NO_FATAL_FAILURE(property("", " \t ", "", ""));

    ASSERT_NO_FATAL_FAILURE(section("gamma", "gamma"));
    iniSection *gamma = ini->currentSection;
    ini->currentSection = nullptr;
    ASSERT_NO_FATAL_FAILURE(refusedProperty("x", "no current section"));
    ini->currentSection = ini->firstSection;
    ASSERT_NO_FATAL_FAILURE(property("port", "8081", "port", "8081"));
    ini->currentSection = gamma;
    for (int i = 0; i < 4; ++i) {
      const std::string n = "k" + std::to_string(i);
      ASSERT_NO_FATAL_FAILURE(property("\t" + n + "\t", n, n, n));
    }

    ASSERT_NO_FATAL_FAILURE(edits(gamma));
    ASSERT_NO_FATAL_FAILURE(expectContents());
    ASSERT_EQ(iniFileRelease(nullptr), 0);
    allocations = alloc_hook::calls();
    ASSERT_EQ(iniFileRelease(ini), 1);
    EXPECT_EQ(alloc_hook::calls(), allocations);
    EXPECT_EQ(alloc_hook::live(), 0);
    EXPECT_EQ(alloc_hook::frees(), alloc_hook::calls() - alloc_hook::failures());
    EXPECT_EQ(alloc_hook::failures(), failureSeen ? 1u : 0u);
  }

  std::size_t failAt;
  bool failureSeen = false;
  std::size_t allocations = 0;  // malloc() calls before the release

 private:
  void create() {
    ini = iniFileCreate();
    if (alloc_hook::failures() != 0) {
      failureSeen = true;
      EXPECT_EQ(ini, nullptr);
      EXPECT_EQ(alloc_hook::live(), 0);
      ini = iniFileCreate();
    }
    ASSERT_NE(ini, nullptr);
  }

  void section(Text name, const std::string &stored) {
    ASSERT_EQ(attempt([&] { return iniSectionInsert(ini, name.get()); }, name, Text("")), 1);
    sections.push_back({ini->currentSection, {}});
    EXPECT_EQ(std::string(ini->currentSection->name), stored);
  }

  void property(Text name, Text value, const std::string &storedName,
                const std::string &storedValue) {
    ASSERT_EQ(attempt([&] { return iniPropertyInsert(ini, name.get(), value.get()); }, name, value),
              1);
    for (auto &[record, pairs] : sections) {
      if (record == ini->currentSection) {
        pairs.emplace_back(storedName, storedValue);
      }
    }
  }

  // Finds, sets, removals and their refusals, ending with an append to gamma.
  void edits(iniSection *gamma) {
    iniSection *alpha = ini->firstSection;
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniSectionFind(ini, " ALPHA "); }, 1));
    EXPECT_EQ(ini->currentSection, alpha);
    EXPECT_EQ(ini->currentProperty, nullptr);
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertyFind(ini, "PORT"); }, 1));
    EXPECT_EQ(ini->currentProperty, alpha->firstProperty->next);
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertyFind(ini, "k1"); }, 0));
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertySet(ini, "Port", " 9090 "); }, 1));
    pairsOf(alpha)[1].second = "9090";
    ASSERT_NO_FATAL_FAILURE(setNew(" new ", " n ", "new", "n"));

    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertyFind(ini, "host"); }, 1));
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertyRemove(ini); }, 1));
    pairsOf(alpha).erase(pairsOf(alpha).begin());
    EXPECT_EQ(ini->currentProperty, alpha->firstProperty);
    ini->currentProperty = gamma->firstProperty->next;
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertyRemove(ini); }, 0));

    ASSERT_NO_FATAL_FAILURE(unallocated(
        [&] { return iniSectionFind(ini, ("\t\t" + std::string(1100, 'B')).c_str()); }, 1));
    const iniSection *removed = ini->currentSection;
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniSectionRemove(ini); }, 1));
    sections.erase(sections.begin() + 1);
    EXPECT_EQ(sections[1].first, gamma);
    EXPECT_NE(removed, gamma);
    ini->currentSection = gamma;
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniSectionRemove(ini); }, 1));
    sections.pop_back();
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniSectionRemove(ini); }, 0));

    ASSERT_NO_FATAL_FAILURE(section("delta", "delta"));
    ASSERT_NO_FATAL_FAILURE(setNew("k", "1", "k", "1"));
    ASSERT_NO_FATAL_FAILURE(unallocated([&] { return iniPropertySet(ini, "K", "2"); }, 1));
    pairsOf(ini->currentSection)[0].second = "2";
    ASSERT_NO_FATAL_FAILURE(setNew("tail", nullptr, "tail", ""));
  }

  // A call that must make no allocation, and leave everything as it was when
  // it refuses.
  template <typename Call>
  void unallocated(Call call, int expected) {
    const FileImage before(ini);
    const std::size_t calls = alloc_hook::calls();
    const std::size_t frees = alloc_hook::frees();
    EXPECT_EQ(call(), expected);
    EXPECT_EQ(alloc_hook::calls(), calls);
    if (expected == 0) {
      EXPECT_TRUE(before.unchanged());
      EXPECT_EQ(alloc_hook::frees(), frees);
    }
  }

  // An iniPropertySet() that appends.
  void setNew(Text name, Text value, const std::string &storedName,
              const std::string &storedValue) {
    ASSERT_EQ(attempt([&] { return iniPropertySet(ini, name.get(), value.get()); }, name, value),
              1);
    pairsOf(ini->currentSection).emplace_back(storedName, storedValue);
    EXPECT_EQ(ini->currentProperty, ini->currentSection->lastProperty);
  }

  Pairs &pairsOf(const iniSection *record) {
    for (auto &[s, pairs] : sections) {
      if (s == record) {
        return pairs;
      }
    }
    ADD_FAILURE() << "no such section";
    return sections.front().second;
  }

  // A call refused for its arguments: it must not even try to allocate.
  void refusedProperty(Text name, Text value) {
    const FileImage before(ini);
    const std::size_t calls = alloc_hook::calls();
    EXPECT_EQ(iniPropertyInsert(ini, name.get(), value.get()), 0);
    EXPECT_EQ(alloc_hook::calls(), calls);
    EXPECT_TRUE(before.unchanged());
  }

  void refusedSection(Text name) {
    const FileImage before(ini);
    const std::size_t calls = alloc_hook::calls();
    EXPECT_EQ(iniSectionInsert(ini, name.get()), 0);
    EXPECT_EQ(alloc_hook::calls(), calls);
    EXPECT_TRUE(before.unchanged());
  }

  template <typename Call>
  int attempt(Call call, const Text &name, const Text &value) {
    const FileImage before(ini);
    const std::string nameBefore = name.bytes, valueBefore = value.bytes;
    const std::size_t failures = alloc_hook::failures();
    const std::ptrdiff_t live = alloc_hook::live();
    int result = call();
    if (alloc_hook::failures() != failures) {
      failureSeen = true;
      EXPECT_EQ(result, 0);
      EXPECT_TRUE(before.unchanged());
      EXPECT_EQ(alloc_hook::live(), live);
      EXPECT_EQ(name.bytes, nameBefore);
      EXPECT_EQ(value.bytes, valueBefore);
      result = call();
    }
    EXPECT_EQ(name.bytes, nameBefore);
    EXPECT_EQ(value.bytes, valueBefore);
    return result;
  }

  void expectContents() {
    ASSERT_EQ(ini->sectionCount, static_cast<int32_t>(sections.size()));
    const iniSection *s = ini->firstSection;
    for (const auto &[record, pairs] : sections) {
      ASSERT_EQ(s, record);
      ASSERT_NO_FATAL_FAILURE(expectSection(s, pairs));
      s = s->next;
    }
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(ini->lastSection, sections.back().first);
    EXPECT_EQ(ini->currentProperty, ini->currentSection->lastProperty);
  }

  iniFile *ini = nullptr;
  std::vector<std::pair<const iniSection *, Pairs>> sections;
};

// Fails the first allocation of the scenario, then the second, and so on,
// until a run meets no failure.
TEST(AllocationFailureSweep, EveryAllocationFailsInTurn) {
  // The last run leaves its failure pending; later tests must not meet it.
  struct ClearHook {
    ~ClearHook() { alloc_hook::reset(); }
  } clearHook;

  Scenario reference(0);
  ASSERT_NO_FATAL_FAILURE(reference.run());
  ASSERT_FALSE(reference.failureSeen);
  const std::size_t total = reference.allocations;
  ASSERT_GT(total, 0u);

  std::size_t failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " fails");
    Scenario run(failAt);
    ASSERT_NO_FATAL_FAILURE(run.run());
    if (!run.failureSeen) {
      EXPECT_EQ(run.allocations, total);
      break;
    }
    // The refused call is made again once.
    EXPECT_EQ(run.allocations, total + 1);
  }
  EXPECT_EQ(failAt - 1, total);
  RecordProperty("allocationsFailed", static_cast<int>(total));
  std::printf("allocation-failure sweep: %zu allocations failed in turn\n", total);
}

}  // namespace
