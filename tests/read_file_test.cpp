#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "alloc_hook.h"
#include "read_support.h"

namespace {

// A directory of its own for each test, removed with what it holds.
class ReadFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "inistore-read-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
    // Searchable by everyone, for the child that drops its privileges.
    ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
  }
  void TearDown() override {
    for (const std::string &path : made) {
      std::remove(path.c_str());
    }
    EXPECT_EQ(rmdir(directory.c_str()), 0);
  }

  std::string path(const char *name) {
    made.push_back(directory + "/" + name);
    return made.back();
  }

  std::string write(const char *name, const std::string &text) {
    const std::string file = path(name);
    std::FILE *stream = std::fopen(file.c_str(), "wb");
    EXPECT_NE(stream, nullptr);
    if (stream != nullptr) {
      EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), stream), text.size());
      EXPECT_EQ(std::fclose(stream), 0);
    }
    return file;
  }

  static Outcome readPath(const std::string &file, int flags = 0) {
    iniReadReport report{};
    return takeOutcome(iniFileRead(file.c_str(), flags, &report), report);
  }

  static Outcome parse(const std::string &text, int flags = 0) {
    iniReadReport report{};
    return takeOutcome(iniFileParse(text.data(), text.size(), flags, &report), report);
  }

  // Expects an INI_FAULT_IO refusal with the given errno.
  static void expectIoFault(const std::string &file, int error) {
    iniReadReport report{9, 9, 9, 9};
    alloc_hook::reset();
    errno = 0;
    EXPECT_EQ(iniFileRead(file.c_str(), 0, &report), nullptr);
    EXPECT_EQ(errno, error);
    EXPECT_EQ(report.fault, INI_FAULT_IO);
    EXPECT_EQ(report.line, 0u);
    EXPECT_EQ(report.cutTexts, 0u);
    EXPECT_EQ(alloc_hook::live(), 0);
  }

  std::string directory;
  std::vector<std::string> made;
};

// Lines of every kind, some longer than a read block, so that the blocks end
// inside names, values, headers and comments.
std::string manyLines() {
  std::string text = "\xEF\xBB\xBF; head\nlead=1\n";
  for (int i = 0; i < 3000; ++i) {
    const std::string n = std::to_string(i);
    text += "[s" + n + "] ; c" + n + "\r\nname" + n + " = value " + n + "\n";
    if (i % 500 == 0) {
      text += "long = " + std::string(70000 + i, 'x') + " \n";
    }
  }
  return text;
}

TEST_F(ReadFile, RegularFileReadsAsItsText) {
  const std::string text = manyLines();
  const std::string file = write("many.ini", text);
  for (const int flags : {0, INI_READ_COMMENTS}) {
    const Outcome expected = parse(text, flags);
    ASSERT_EQ(expected.fault, INI_FAULT_NONE);
    EXPECT_EQ(readPath(file, flags), expected);
  }
}

// A line of megabytes is read whole, and the read never asks the heap for
// more than the file's size (and a byte to see its end): not twice a line.
TEST_F(ReadFile, LongLineTakesNoMoreThanTheFile) {
  for (const std::size_t length : {std::size_t{3} << 20, (std::size_t{3} << 20) + 12345}) {
    const std::string text = "[a]\nk = " + std::string(length, 'v') + "\nlast = 1\n";
    const std::string file = write(("long" + std::to_string(length) + ".ini").c_str(), text);
    alloc_hook::reset();
    const Outcome outcome = readPath(file);
    EXPECT_LE(alloc_hook::largest(), text.size() + 1);
    EXPECT_EQ(outcome, parse(text));
    EXPECT_EQ(outcome.cutTexts, 1u);
  }
}

// Another program cutting the file short while it is read: the read ends
// with the shorter text, or with the fault of the line cut, never a signal.
TEST_F(ReadFile, FileShortenedWhileReadEndsCleanly) {
  std::string text;
  for (int i = 0; text.size() < (std::size_t{24} << 20); ++i) {
    text += "name" + std::to_string(i) + " = " +
            std::string(static_cast<std::size_t>(i % 3000), 'x') + "\n";
  }
  for (int round = 0; round < 3; ++round) {
    const std::string file = write("shrinking.ini", text);
    std::thread cutter([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(200 * (round + 1)));
      EXPECT_EQ(truncate(file.c_str(), static_cast<off_t>(1000 * round)), 0);
    });
    iniReadReport report{};
    iniFile *ini = iniFileRead(file.c_str(), 0, &report);
    cutter.join();
    if (ini != nullptr) {
      EXPECT_EQ(report.fault, INI_FAULT_NONE);
      iniFileRelease(ini);
    } else {
      EXPECT_EQ(report.fault, INI_FAULT_NO_EQUALS);
    }
  }
}

TEST_F(ReadFile, FaultLineIsCountedOverBlocks) {
  const std::string text = manyLines() + "\n\nno equals\n";
  const Outcome expected = parse(text);
  ASSERT_EQ(expected.fault, INI_FAULT_NO_EQUALS);
  EXPECT_EQ(readPath(write("fault.ini", text)), expected);
}

TEST_F(ReadFile, EmptyFileGivesAnEmptyHandle) {
  EXPECT_EQ(readPath(write("empty.ini", "")), Outcome{});
}

TEST_F(ReadFile, AllocationFailuresLeakNothing) {
  const std::string file = write("small.ini", "[a]\nk=v\n");
  const Outcome expected = parse("[a]\nk=v\n");
  // The handle, the read block, the section and the property.
  for (std::size_t after = 0; after < 4; ++after) {
    alloc_hook::reset();
    alloc_hook::failAfter(after);
    iniReadReport report{};
    errno = 0;
    EXPECT_EQ(iniFileRead(file.c_str(), 0, &report), nullptr);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(report.fault, INI_FAULT_NO_MEMORY);
    EXPECT_EQ(alloc_hook::live(), 0);
  }
  alloc_hook::reset();
  alloc_hook::failAfter(4);
  EXPECT_EQ(readPath(file), expected);
  alloc_hook::cancelFailure();
  EXPECT_EQ(alloc_hook::live(), 0);
}

TEST_F(ReadFile, MissingFile) { expectIoFault(directory + "/missing.ini", ENOENT); }

TEST_F(ReadFile, Directory) { expectIoFault(directory, EISDIR); }

// Root reads any file: the check runs in a child that has given up root.
TEST_F(ReadFile, UnreadableFile) {
  const std::string file = write("secret.ini", "[a]\nk=v\n");
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  if (geteuid() != 0) {
    expectIoFault(file, EACCES);
    return;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    if (setgid(nobody) != 0 || setuid(nobody) != 0) {
      _exit(2);
    }
    iniReadReport report{};
    const bool refused = iniFileRead(file.c_str(), 0, &report) == nullptr && errno == EACCES &&
                         report.fault == INI_FAULT_IO && report.line == 0;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) {
    GTEST_SKIP() << "cannot give up root here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReadFile, DevZeroStopsAtTheFirstNul) {
  iniReadReport report{};
  EXPECT_EQ(iniFileRead("/dev/zero", 0, &report), nullptr);
  EXPECT_EQ(report.fault, INI_FAULT_NUL);
  EXPECT_EQ(report.line, 1u);
  EXPECT_EQ(errno, EBADMSG);
}

TEST_F(ReadFile, InvalidArguments) {
  for (const int flags : {0, INI_READ_CONTINUATIONS, 8}) {
    iniReadReport report{9, 9, 9, 9};
    alloc_hook::reset();
    errno = 0;
    EXPECT_EQ(iniFileRead(flags == 0 ? nullptr : "/dev/null", flags, &report), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(report.fault, INI_FAULT_INVALID);
    EXPECT_EQ(report.line, 0u);
    EXPECT_EQ(alloc_hook::calls(), 0u);
  }
  EXPECT_EQ(iniFileRead(nullptr, 0, nullptr), nullptr);
}

// A named pipe written by another thread in pieces of `piece` bytes, each
// its own write().
Outcome readPipe(const std::string &fifo, const std::string &text, std::size_t piece, int flags) {
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo " << fifo;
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
    for (std::size_t at = 0; at < text.size(); at += piece) {
      const std::size_t size = std::min(piece, text.size() - at);
      if (::write(descriptor, text.data() + at, size) != static_cast<ssize_t>(size)) {
        break;
      }
    }
    close(descriptor);
  });
  iniReadReport report{};
  iniFile *ini = iniFileRead(fifo.c_str(), flags, &report);
  writer.join();
  return takeOutcome(ini, report);
}

TEST_F(ReadFile, PipeWrittenInTinyPieces) {
  const std::string text =
      "\xEF\xBB\xBF; c\r\nlead = 1\n[a] # note\nk = v=w ; x\n\n[b]\nn=" + std::string(1500, 'y') +
      "\nlast";
  for (const std::size_t piece : {1, 2, 3, 7}) {
    EXPECT_EQ(
        readPipe(path(("pipe" + std::to_string(piece)).c_str()), text, piece, INI_READ_COMMENTS),
        parse(text, INI_READ_COMMENTS))
        << "pieces of " << piece;
  }
}

TEST_F(ReadFile, PipeLongerThanABlock) {
  const std::string text = manyLines();
  EXPECT_EQ(readPipe(path("pipe"), text, 4093, 0), parse(text));
}

TEST_F(ReadFile, PipeWithAFault) {
  const std::string text = "[a]\nk=v\n[b] trailing\nnever=read\n";
  const Outcome outcome = readPipe(path("pipe"), text, 1, 0);
  EXPECT_EQ(outcome.fault, INI_FAULT_TEXT_AFTER_SECTION);
  EXPECT_EQ(outcome.line, 3u);
}

}  // namespace
