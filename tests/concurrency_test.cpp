#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "alloc_hook.h"
#include "test_support.h"

namespace {

constexpr int kThreads = 8;
constexpr int kSections = 3;
constexpr int kProperties = 3000;

// What thread t inserts as its i-th property, and into which section. Every
// 97th value is one long text that all threads read at once, longer than the
// fields, so the cut and the trim run in all threads at once too.
const std::string kSharedValue(INI_TEXT_MAX + 50, 'x');
int sectionOf(int i) { return (i * 7) % kSections; }
std::string nameOf(int t, int i) { return " t" + std::to_string(t) + ".k" + std::to_string(i); }
const char *valueOf(int t, int i, std::string &buffer) {
  if (i % 97 == 0) {
    return kSharedValue.c_str();
  }
  buffer = "v" + std::to_string(t) + "." + std::to_string(i) + "\t";
  return buffer.c_str();
}
std::string trimmed(const std::string &text) {
  const std::string kept = text.substr(0, INI_TEXT_MAX);
  const auto first = kept.find_first_not_of(" \t\n\v\f\r");
  return first == std::string::npos
             ? ""
             : kept.substr(first, kept.find_last_not_of(" \t\n\v\f\r") - first + 1);
}

// Waits until every thread has arrived.
class Barrier {
 public:
  explicit Barrier(int count) : waiting(count) {}
  void arriveAndWait() {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) {
      std::this_thread::yield();
    }
  }

 private:
  std::atomic<int> waiting;
};

struct Outcome {
  iniFile *ini = nullptr;
  std::size_t allocations = 0;
  std::ptrdiff_t liveAfterRelease = -1;
};

// Checks the handle that thread t filled against what it inserted.
void expectThreadHandle(int t, const Outcome &outcome) {
  SCOPED_TRACE("thread " + std::to_string(t));
  const iniFile *ini = outcome.ini;
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(outcome.allocations, 1u + kSections + kProperties);
  ASSERT_EQ(ini->sectionCount, kSections);
  std::vector<Pairs> expected(kSections);
  for (int i = 0; i < kProperties; ++i) {
    std::string value;
    expected[sectionOf(i)].emplace_back(trimmed(nameOf(t, i)), trimmed(valueOf(t, i, value)));
  }
  const iniSection *section = ini->firstSection;
  for (int s = 0; s < kSections; ++s, section = section->next) {
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(std::string(section->name), "t" + std::to_string(t) + ".s" + std::to_string(s));
    expectSection(section, expected[s]);
  }
  EXPECT_EQ(section, nullptr);
  EXPECT_EQ(ini->currentProperty, ini->currentSection->lastProperty);
}

// Each thread fills a handle of its own while the others fill theirs; only
// when all have finished does the main thread look at the handles, so a
// property that landed in another thread's list, or a list broken by a race,
// shows there. Each thread then releases its handle, which must give back
// every block that thread took.
TEST(Concurrency, ThreadsFillTheirOwnHandlesAtOnce) {
  std::vector<Outcome> outcomes(kThreads);
  Barrier start(kThreads), inserted(kThreads + 1), checked(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Outcome &outcome = outcomes[t];
      alloc_hook::reset();
      iniFile *ini = iniFileCreate();
      outcome.ini = ini;
      std::vector<iniSection *> sections;
      for (int s = 0; ini != nullptr && s < kSections; ++s) {
        if (iniSectionInsert(ini, ("t" + std::to_string(t) + ".s" + std::to_string(s)).c_str())) {
          sections.push_back(ini->currentSection);
        }
      }
      const bool ready = sections.size() == kSections;
      start.arriveAndWait();
      std::string value;
      for (int i = 0; ready && i < kProperties; ++i) {
        ini->currentSection = sections[sectionOf(i)];
        if (!iniPropertyInsert(ini, nameOf(t, i).c_str(), valueOf(t, i, value))) {
          break;
        }
      }
      outcome.allocations = alloc_hook::calls();
      inserted.arriveAndWait();
      checked.arriveAndWait();
      iniFileRelease(ini);
      outcome.liveAfterRelease = alloc_hook::live();
    });
  }

  inserted.arriveAndWait();
  for (int t = 0; t < kThreads; ++t) {
    expectThreadHandle(t, outcomes[t]);
  }
  checked.arriveAndWait();
  for (std::thread &thread : threads) {
    thread.join();
  }
  for (const Outcome &o : outcomes) {
    EXPECT_EQ(o.liveAfterRelease, 0);
  }
}

}  // namespace
