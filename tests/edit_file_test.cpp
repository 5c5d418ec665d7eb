// The edit of a file under the lock: iniEditBegin, iniEditRead, iniEditCommit
// and iniEditRelease.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "inistore.h"

namespace {

namespace fs = std::filesystem;

// unique_ptr runs its deleter only on a pointer that is not null, so a refused iniEditBegin is
// held as an empty Edit. An ASSERT that leaves a test early still releases the edit.
struct EditRelease {
  void operator()(iniEdit *edit) const { iniEditRelease(edit); }
};
using Edit = std::unique_ptr<iniEdit, EditRelease>;

std::optional<std::string> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream bytes;
  // An empty file makes this insertion set failbit on bytes, but str() still returns the empty
  // string; nullopt is left to mean that the file could not be opened.
  bytes << in.rdbuf();
  return bytes.str();
}

// Gives each test a directory of its own, so that a test can compare the whole listing and notice
// a stray lock or temporary file, not just wrong bytes in app.ini.
class EditFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/inistore-edit-XXXXXX";
    // mkdtemp overwrites the six X in place, so it needs a writable buffer; afterwards pattern
    // holds the directory's real name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    target = dir + "/app.ini";
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // An ASSERT in here returns from put alone, which is why the tests wrap each call in
  // ASSERT_NO_FATAL_FAILURE.
  void put(const std::string &name, const std::string &bytes, mode_t mode = 0644) const {
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The umask can strip bits from the mode given to open, and open ignores that mode for a file
    // that exists; fchmod sets it exactly.
    ASSERT_EQ(fchmod(fd, mode), 0);
    ASSERT_EQ(close(fd), 0);
  }

  // The names in the directory with the bytes of regular files ("<other>"
  // for anything else).
  std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> names;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
      // Only regular files are opened: opening a FIFO for reading would block until a writer came.
      names[entry.path().filename().string()] =
          entry.is_regular_file() ? readFile(entry.path().string()).value_or("<unreadable>")
                                  : "<other>";
    }
    return names;
  }

  std::string dir;
  std::string target;
};

using Listing = std::map<std::string, std::string>;

TEST_F(EditFile, ReadsCommitsAndLeavesOnlyTheFile) {
  // The length is spelled out because the text holds a NUL: 4 bytes of header line, 3 of x=1, the
  // NUL and 2 for the last line make 10, where a plain C string would end after 7.
  ASSERT_NO_FATAL_FAILURE(put("app.ini", std::string("[a]\nx=1\0y\n", 10), 0640));
  iniEditReport report{};
  Edit edit(iniEditBegin(target.c_str(), 0, 0, &report));
  ASSERT_TRUE(edit) << std::strerror(errno);
  size_t length = 0;
  const char *text = iniEditRead(edit.get(), &length);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text, length), std::string("[a]\nx=1\0y\n", 10));
  EXPECT_EQ(text[length], '\0');
  EXPECT_EQ(iniEditRead(edit.get(), nullptr), text);  // read once
  ASSERT_EQ(iniEditCommit(edit.get(), "[a]\nx=2\n", 8, &report), 1);
  errno = 0;
  EXPECT_EQ(iniEditCommit(edit.get(), "[a]\nx=3\n", 8, nullptr), 0);  // committed already
  EXPECT_EQ(errno, EINVAL);
  edit.reset();
  EXPECT_EQ(listing(), (Listing{{"app.ini", "[a]\nx=2\n"}}));
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  // The mask drops the file type and keeps the permission bits; 0640 differs from the default of
  // put and must survive the commit.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// The bytes read given back: nothing is written, the file is the same inode
// with the same time stamps.
TEST_F(EditFile, UnchangedCommitWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(put("app.ini", "[a]\nx=1\n"));
  // Access and modification time are set far in the past, so a write during the commit would
  // visibly move st_mtim to the present.
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(target.c_str(), &before), 0);
  Edit edit(iniEditBegin(target.c_str(), 0, 0, nullptr));
  ASSERT_TRUE(edit);
  size_t length = 0;
  const char *text = iniEditRead(edit.get(), &length);
  ASSERT_NE(text, nullptr);
  const std::string same(text, length);
  ASSERT_EQ(iniEditCommit(edit.get(), same.data(), same.size(), nullptr), 1);
  edit.reset();
  struct stat after {};
  ASSERT_EQ(stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(listing(), (Listing{{"app.ini", "[a]\nx=1\n"}}));
}

// A missing file is edited as empty with INI_EDIT_CREATE, and is left only
// when the commit succeeded; without the flag it is refused.
TEST_F(EditFile, MissingFileIsLeftOnlyWhenCommitted) {
  iniEditReport report{};
  errno = 0;
  EXPECT_EQ(iniEditBegin(target.c_str(), 0, 0, &report), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(report.part, INI_EDIT_AT_FILE);
  EXPECT_EQ(listing(), Listing{});

  Edit edit(iniEditBegin(target.c_str(), INI_EDIT_CREATE, 0, &report));
  ASSERT_TRUE(edit) << std::strerror(errno);
  // Starts at 1, so the 0 expected below must have been written by the read.
  size_t length = 1;
  ASSERT_NE(iniEditRead(edit.get(), &length), nullptr);
  EXPECT_EQ(length, 0u);
  edit.reset();
  EXPECT_EQ(listing(), Listing{});

  // reset evaluates iniEditBegin before it lets go of the pointer it holds, so the separate reset
  // above has to come first; otherwise the old edit would still hold the lock and this one, with a
  // wait of 0, would be refused.
  edit.reset(iniEditBegin(target.c_str(), INI_EDIT_CREATE, 0, &report));
  ASSERT_TRUE(edit);
  ASSERT_EQ(iniEditCommit(edit.get(), "[a]\n", 4, &report), 1);
  edit.reset();
  EXPECT_EQ(listing(), (Listing{{"app.ini", "[a]\n"}}));
}

// While one edit holds the lock, another gives up at its time (EWOULDBLOCK,
// naming the lock), or waits and then reads what the first committed.
TEST_F(EditFile, SecondEditWaitsForTheFirst) {
  ASSERT_NO_FATAL_FAILURE(put("app.ini", "n=0\n"));
  Edit first(iniEditBegin(target.c_str(), 0, 0, nullptr));
  ASSERT_TRUE(first);
  iniEditReport report{};
  errno = 0;
  // The holder is this very thread, so the lock has to exclude a second edit within one process
  // too. The wait is 50 ms.
  EXPECT_EQ(iniEditBegin(target.c_str(), 0, 50, &report), nullptr);
  EXPECT_EQ(errno, EWOULDBLOCK);
  EXPECT_EQ(report.part, INI_EDIT_AT_BUSY);
  EXPECT_STREQ(report.name, "app.ini.inistore-lock");

  std::string seen;
  // seen is written in the thread and read only after join, which orders the two. A failed begin
  // leaves it empty, which fails the comparison in the main thread.
  std::thread waiter([&] {
    Edit second(iniEditBegin(target.c_str(), 0, 10000, nullptr));
    if (second) {
      const char *text = iniEditRead(second.get(), nullptr);
      seen = text != nullptr ? text : "<unread>";
    }
  });
  // Gives the waiter time to reach the lock. A slower waiter changes nothing: whenever it gets the
  // lock, the commit has already been made.
  usleep(100000);
  ASSERT_EQ(iniEditCommit(first.get(), "n=1\n", 4, nullptr), 1);
  first.reset();
  waiter.join();
  EXPECT_EQ(seen, "n=1\n");
}

// Processes that each read a counter, add one and commit, at once: no
// increment is lost.
TEST_F(EditFile, ConcurrentEditsLoseNothing) {
  ASSERT_NO_FATAL_FAILURE(put("app.ini", "0"));
  constexpr int kProcesses = 6;
  constexpr int kEdits = 40;
  pid_t children[kProcesses];
  for (pid_t &child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit: returning from the test would run TearDown in the child
    // and remove the directory its siblings still use.
    if (child == 0) {
      for (int i = 0; i < kEdits; ++i) {
        iniEditReport report{};
        iniEdit *edit = iniEditBegin(target.c_str(), 0, 30000, &report);
        if (edit == nullptr) {
          std::fprintf(stderr, "begin %d: part %d %s\n", i, report.part, std::strerror(errno));
        }
        const char *text = edit != nullptr ? iniEditRead(edit, nullptr) : nullptr;
        const std::string next = text != nullptr ? std::to_string(std::atol(text) + 1) : "";
        if (text == nullptr || iniEditCommit(edit, next.data(), next.size(), nullptr) != 1) {
          std::fprintf(stderr, "edit %d: %s\n", i, std::strerror(errno));
          _exit(1);
        }
        iniEditRelease(edit);
      }
      _exit(0);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Starting from 0, 6 times 40 increments give 240; two processes that read the same number would
  // write the same successor and the sum would end lower.
  EXPECT_EQ(listing(), (Listing{{"app.ini", std::to_string(kProcesses * kEdits)}}));
}

// Another program renames a file over the name during the edit: the commit
// is refused and the other program's file stays.
TEST_F(EditFile, CommitAfterTheFileWasReplacedIsRefused) {
  ASSERT_NO_FATAL_FAILURE(put("app.ini", "old"));
  Edit edit(iniEditBegin(target.c_str(), 0, 0, nullptr));
  ASSERT_TRUE(edit);
  ASSERT_NO_FATAL_FAILURE(put("other", "theirs"));
  // rename puts another inode under the unchanged name and uses up the name other, so the final
  // listing has a single entry.
  ASSERT_EQ(rename((dir + "/other").c_str(), target.c_str()), 0);
  iniEditReport report{};
  errno = 0;
  EXPECT_EQ(iniEditCommit(edit.get(), "mine", 4, &report), 0);
  EXPECT_EQ(errno, ESTALE);
  EXPECT_EQ(report.part, INI_EDIT_AT_NAME);
  edit.reset();
  EXPECT_EQ(listing(), (Listing{{"app.ini", "theirs"}}));
}

TEST_F(EditFile, RefusalsLeaveEverythingAsItWas) {
  ASSERT_NO_FATAL_FAILURE(put("app.ini", "x=1\n"));
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
  const Listing before = listing();
  iniEditReport report{};
  const std::string sub = dir + "/sub";
  const std::string fifo = dir + "/fifo";
  // Rows hold path, flags, wait and the expected errno. The FIFO has no writer, so an ordinary
  // blocking open for reading would hang the test instead of returning EINVAL.
  const struct {
    const char *path;
    int flags;
    long milliseconds;
    int error;
  } cases[] = {
      {nullptr, 0, 0, EINVAL},     {target.c_str(), 2, 0, EINVAL}, {target.c_str(), 0, -1, EINVAL},
      {sub.c_str(), 0, 0, EISDIR}, {fifo.c_str(), 0, 0, EINVAL},
  };
  for (const auto &refused : cases) {
    SCOPED_TRACE(refused.path != nullptr ? refused.path : "NULL");
    errno = 0;
    EXPECT_EQ(iniEditBegin(refused.path, refused.flags, refused.milliseconds, &report), nullptr);
    EXPECT_EQ(errno, refused.error);
    EXPECT_EQ(report.part, INI_EDIT_AT_FILE);
  }
  EXPECT_EQ(listing(), before);

  Edit edit(iniEditBegin(target.c_str(), 0, 0, nullptr));
  ASSERT_TRUE(edit);
  errno = 0;
  EXPECT_EQ(iniEditCommit(edit.get(), nullptr, 1, nullptr), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(iniEditCommit(nullptr, "x", 1, nullptr), 0);
  EXPECT_EQ(iniEditRead(nullptr, nullptr), nullptr);
  edit.reset();
  iniEditRelease(nullptr);
  EXPECT_EQ(listing(), before);
}

// A file at the lock's name that no edit made stops the edit, which names it,
// and stays.
TEST_F(EditFile, ForeignFileAtTheLockIsRefusedAndKept) {
  ASSERT_NO_FATAL_FAILURE(put("app.ini", "x=1\n"));
  ASSERT_NO_FATAL_FAILURE(put("app.ini.inistore-lock", "notes", 0600));
  const Listing before = listing();
  iniEditReport report{};
  errno = 0;
  EXPECT_EQ(iniEditBegin(target.c_str(), 0, 0, &report), nullptr);
  // A lock held by another edit gives EWOULDBLOCK and INI_EDIT_AT_BUSY instead, so a caller can
  // tell a lock worth waiting for from a file that is in the way.
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(report.part, INI_EDIT_AT_LOCK);
  EXPECT_STREQ(report.name, "app.ini.inistore-lock");
  EXPECT_EQ(listing(), before);
}

}  // namespace
