// What a read gave, as a value that can be compared and printed: the report
// and the sections with their properties. Shared by the tests of the reader.
#ifndef INISTORE_TESTS_READ_SUPPORT_H
#define INISTORE_TESTS_READ_SUPPORT_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "inistore.h"
#include "read_outcome.h"
#include "test_support.h"

// Printable bytes: control characters and bytes above 0x7e as \xNN.
inline std::string visible(const std::string &text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += c;
    } else {
      const char *digits = "0123456789abcdef";
      out += "\\x";
      out += digits[byte >> 4];
      out += digits[byte & 15];
    }
  }
  return out;
}

inline void PrintTo(const Outcome &o, std::ostream *os) {
  *os << "fault " << o.fault << " line " << o.line << " cut " << o.cutTexts << " first cut "
      << o.firstCutLine;
  for (const auto &[name, pairs] : o.sections) {
    *os << " [" << visible(name) << "]";
    for (const auto &[key, value] : pairs) {
      *os << " " << visible(key) << "=" << visible(value);
    }
  }
}

// The outcome of a read that returned ini (NULL or a handle) with report,
// checking on the way the invariants every handle from a read must keep: the
// lists of each section walked both ways, the current section the last one and
// the current property the last of it.
inline Outcome observe(const iniFile *ini, const iniReadReport &report) {
  Outcome outcome{report.fault, report.line, report.cutTexts, report.firstCutLine, {}};
  EXPECT_EQ(ini == nullptr, report.fault != INI_FAULT_NONE);
  if (ini == nullptr) {
    return outcome;
  }
  EXPECT_EQ(report.line, 0u);
  const iniSection *previous = nullptr;
  for (const iniSection *s = ini->firstSection; s != nullptr; s = s->next) {
    EXPECT_EQ(s->prev, previous);
    Pairs pairs;
    for (const iniProperty *p = s->firstProperty; p != nullptr; p = p->next) {
      pairs.emplace_back(p->name, p->value);
    }
    expectSection(s, pairs);
    outcome.sections.emplace_back(s->name, std::move(pairs));
    previous = s;
  }
  EXPECT_EQ(ini->lastSection, previous);
  EXPECT_EQ(ini->sectionCount, static_cast<int32_t>(outcome.sections.size()));
  EXPECT_EQ(ini->currentSection, ini->lastSection);
  EXPECT_EQ(ini->currentProperty,
            ini->lastSection != nullptr ? ini->lastSection->lastProperty : nullptr);
  return outcome;
}

// The number of records in an outcome: the blocks a successful read allocates
// beside the handle.
inline std::size_t records(const Outcome &outcome) {
  std::size_t count = outcome.sections.size();
  for (const auto &section : outcome.sections) {
    count += section.second.size();
  }
  return count;
}

// Reads the handle a read returned and releases it.
inline Outcome takeOutcome(iniFile *ini, const iniReadReport &report) {
  Outcome outcome = observe(ini, report);
  if (ini != nullptr) {
    EXPECT_EQ(iniFileRelease(ini), 1);
  }
  return outcome;
}

// The text written to a named pipe in pieces that end at the given offsets
// (ascending), then the rest, and read from it by iniFileRead(). A piece is
// written only once the reader has taken every byte before it, so that no
// read returns bytes of two pieces: each split is one the reader must carry a
// line over.
inline Outcome readInPieces(const std::string &text, int flags,
                            const std::vector<std::size_t> &cuts) {
  const char *base = std::getenv("TMPDIR");
  std::string directory =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/inistore-pieces-XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << directory;
    return {};
  }
  const std::string fifo = directory + "/pipe";
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo " << fifo;
    rmdir(directory.c_str());
    return {};
  }
  std::thread writer([&] {
    // A reader that stops early closes the pipe: the write then fails with
    // EPIPE instead of raising SIGPIPE, which stays blocked in this thread.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const int descriptor = open(fifo.c_str(), O_WRONLY);
    if (descriptor < 0) {
      return;
    }
    std::vector<std::size_t> ends = cuts;
    ends.push_back(text.size());
    std::size_t from = 0;
    for (const std::size_t to : ends) {
      if (to > from &&
          ::write(descriptor, text.data() + from, to - from) != static_cast<ssize_t>(to - from)) {
        break;
      }
      from = to > from ? to : from;
      // Waits for the reader to empty the pipe, or to have closed it.
      int waiting = 0;
      bool closed = false;
      while (!closed && ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting > 0) {
        pollfd state{descriptor, 0, 0};
        closed = poll(&state, 1, 0) == 1 && (state.revents & POLLERR) != 0;
        sched_yield();
      }
      if (closed) {
        break;
      }
    }
    close(descriptor);
  });
  iniReadReport report{};
  iniFile *ini = iniFileRead(fifo.c_str(), flags, &report);
  writer.join();
  unlink(fifo.c_str());
  rmdir(directory.c_str());
  return takeOutcome(ini, report);
}

#endif
