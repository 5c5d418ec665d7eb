// The command's edits against a second user (uid 65534, in a forked child
// that edits through the library, which takes the same lock), in other PID
// and mount namespaces: tests that need root, labelled "privileged".
#include <grp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>

#include <random>

#include "command_runner.h"
#include "inistore.h"

namespace {

using command::bigText;
using command::Listing;
using command::readFile;
using command::Result;
using command::Scratch;
using command::Start;

constexpr uid_t kNobody = 65534;

bool becomeNobody() {
  return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

// Runs body in a forked child as uid 65534; true when it returned true.
bool asNobody(const std::function<bool()> &body) {
  const pid_t child = fork();
  if (child == 0) {
    _exit(becomeNobody() && body() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// One edit through the library: name=value set in section s, waiting at
// most milliseconds for the lock.
bool libraryEdit(const std::string &path, const std::string &name, const std::string &value,
                 long milliseconds) {
  iniEditReport report{};
  iniEdit *edit = iniEditBegin(path.c_str(), INI_EDIT_CREATE, milliseconds, &report);
  if (edit == nullptr) {
    std::fprintf(stderr, "begin: part %d: %s\n", report.part, std::strerror(errno));
    return false;
  }
  size_t length = 0;
  const char *text = iniEditRead(edit, &length);
  size_t newLength = 0;
  char *edited = text == nullptr ? nullptr
                                 : iniTextSet(text, length, 0, "s", name.c_str(), value.c_str(),
                                              &newLength, nullptr);
  const bool done = edited != nullptr && iniEditCommit(edit, edited, newLength, &report) == 1;
  if (!done) {
    std::fprintf(stderr, "edit: %s\n", std::strerror(errno));
  }
  std::free(edited);
  iniEditRelease(edit);
  return done;
}

class Privileged : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) {
      GTEST_SKIP() << "needs root, to edit as uid 65534 too";
    }
  }
};

// A directory and file of uid 65534 that root edits too.
void putHome(const Scratch &scratch, const std::string &text) {
  ASSERT_EQ(mkdir(scratch.path("home").c_str(), 0755), 0);
  ASSERT_EQ(chown(scratch.path("home").c_str(), kNobody, kNobody), 0);
  scratch.put("home/app.ini", text);
  ASSERT_EQ(chown(scratch.path("home/app.ini").c_str(), kNobody, kNobody), 0);
}

class PrivilegedKill : public Privileged, public ::testing::WithParamInterface<int> {};

// Root's edit of another user's file ended by any signal, KILL included,
// blocks neither that user's next edit nor root's; and the reverse.
TEST_P(PrivilegedKill, KilledEditOfEitherUserBlocksNoOne) {
  Scratch scratch;
  ASSERT_NO_FATAL_FAILURE(putHome(scratch, bigText(8 << 20)));
  const std::string path = scratch.path("home/app.ini");
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<useconds_t> delay(0, 60000);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const pid_t set = scratch.start({"set", "home/app.ini", "s", "root", std::to_string(round)});
    usleep(delay(random));
    kill(set, GetParam());
    scratch.finish(set);
    EXPECT_TRUE(asNobody([&] { return libraryEdit(path, "nobody", std::to_string(round), 0); }));
    EXPECT_EQ(scratch.run({"--wait", "0", "set", "home/app.ini", "s", "root", "x"}).status, 0);
  }
  // The other user's edit killed while it holds the lock.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    iniEdit *edit = becomeNobody() ? iniEditBegin(path.c_str(), 0, 0, nullptr) : nullptr;
    if (edit == nullptr || write(ready[1], "y", 1) != 1) {
      _exit(1);
    }
    pause();
    _exit(0);
  }
  close(ready[1]);
  char said = 'n';
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  close(ready[0]);
  kill(holder, GetParam());
  waitpid(holder, nullptr, 0);
  const Result result = scratch.run({"--wait", "0", "set", "home/app.ini", "s", "after", "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(asNobody([&] { return libraryEdit(path, "nobody", "last", 0); }));
  for (const auto &[name, bytes] : scratch.listing("home")) {
    EXPECT_EQ(name, "app.ini") << "left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(EachSignal, PrivilegedKill,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGKILL),
                         [](const auto &info) { return std::string(sigabbrev_np(info.param)); });

// Root's commands and the other user's library edits of one file, all at
// once, wait for each other: every one lands.
TEST_F(Privileged, TwoUsersEditsAtOnceAllLand) {
  Scratch scratch;
  ASSERT_NO_FATAL_FAILURE(putHome(scratch, "[s]\n"));
  const std::string path = scratch.path("home/app.ini");
  constexpr int kEach = 15;
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    bool all = becomeNobody();
    for (int i = 0; all && i < kEach; ++i) {
      all = libraryEdit(path, "n" + std::to_string(i), "1", 20000);
    }
    _exit(all ? 0 : 1);
  }
  std::vector<pid_t> sets;
  for (int i = 0; i < kEach; ++i) {
    sets.push_back(scratch.start(
        {"--wait", "20", "set", "home/app.ini", "s", "r" + std::to_string(i), "1"}, i));
  }
  for (int i = 0; i < kEach; ++i) {
    const Result result = scratch.finish(sets[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(result.status, 0) << result.err;
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string text = readFile(path).value_or("");
  for (int i = 0; i < kEach; ++i) {
    EXPECT_NE(text.find("\nr" + std::to_string(i) + "=1\n"), std::string::npos) << i;
    EXPECT_NE(text.find("\nn" + std::to_string(i) + "=1\n"), std::string::npos) << i;
  }
  EXPECT_EQ(scratch.listing("home").size(), 1u);
}

// While the other user's edit holds the lock, root's set waits (--wait) and
// then edits the text that edit saved.
TEST_F(Privileged, SetWaitsForTheOtherUsersEdit) {
  Scratch scratch;
  ASSERT_NO_FATAL_FAILURE(putHome(scratch, "[s]\n"));
  const std::string path = scratch.path("home/app.ini");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    iniEdit *edit = becomeNobody() ? iniEditBegin(path.c_str(), 0, 0, nullptr) : nullptr;
    if (edit == nullptr || write(ready[1], "y", 1) != 1) {
      _exit(1);
    }
    usleep(400000);
    const bool done = iniEditCommit(edit, "[s]\nn=1\n", 8, nullptr) == 1;
    iniEditRelease(edit);
    _exit(done ? 0 : 1);
  }
  close(ready[1]);
  char said = 'n';
  ASSERT_EQ(read(ready[0], &said, 1), 1);
  close(ready[0]);
  const Result result = scratch.run({"--wait", "20", "set", "home/app.ini", "s", "r", "1"});
  EXPECT_EQ(result.status, 0) << result.err;
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readFile(path), "[s]\nn=1\nr=1\n");
}

// The clean-up removes a leftover of a killed save of the file, and no
// other file: not another user's, not one of another form, mode or link
// count, not a directory or a link, not one a live save holds.
TEST_F(Privileged, CleanUpRemovesOnlyLeftovers) {
  Scratch scratch;
  ASSERT_EQ(mkdir(scratch.path("sticky").c_str(), 01777), 0);
  ASSERT_EQ(chmod(scratch.path("sticky").c_str(), 01777), 0);
  scratch.put("sticky/app.ini", "[a]\nx=1\n");
  const std::string sticky = scratch.path("sticky") + "/";
  ASSERT_TRUE(asNobody([&] {
    const auto plant = [&](const std::string &name, mode_t mode) {
      const int fd = open((sticky + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
      return fd >= 0 && write(fd, "notes\n", 6) == 6 && fchmod(fd, mode) == 0 && close(fd) == 0;
    };
    return plant("app.ini.tmp-20240101.backup", 0644) &&
           plant("app.ini.tmp-inistore.abcdefgh", 0600);
  }));
  scratch.put("sticky/app.ini.tmp-99999.orig01", "a root file\n", 0644);
  scratch.put("sticky/app.ini.tmp-inistore.mode0640", "another mode\n", 0640);
  scratch.put("sticky/app.ini.tmp-inistore.linkedXX", "linked\n", 0600);
  ASSERT_EQ(
      link((sticky + "app.ini.tmp-inistore.linkedXX").c_str(), (sticky + "keep.link").c_str()), 0);
  scratch.put("sticky/app.ini.tmp-inistore.heldXXXX", "held by a live save\n", 0600);
  const int held = open((sticky + "app.ini.tmp-inistore.heldXXXX").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ASSERT_EQ(mkdir((sticky + "app.ini.tmp-inistore.dirXXXXX").c_str(), 0700), 0);
  ASSERT_EQ(symlink("app.ini", (sticky + "app.ini.tmp-inistore.linkXXXX").c_str()), 0);
  scratch.put("sticky/app.ini.tmp-inistore.deadXXXX", "left by a killed save\n", 0600);
  Listing expected = scratch.listing("sticky");
  expected.erase("app.ini.tmp-inistore.deadXXXX");
  expected["app.ini"] = "[a]\nx=1\ny=3\n";
  const Result result = scratch.run({"set", "sticky/app.ini", "a", "y", "3"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(scratch.listing("sticky"), expected);
  close(held);
}

// A save in another PID namespace, whose process ID there is free on the
// host, keeps its temporary file while the host's sets clean up: both
// succeed.
TEST_F(Privileged, LiveSaveInAnotherPidNamespaceSurvivesTheCleanUp) {
  Scratch scratch;
  scratch.put("app.ini", "[s]\n");
  pid_t free = 0;
  for (pid_t pid = 2; pid < 400 && free == 0; ++pid) {
    free = kill(pid, 0) != 0 && errno == ESRCH ? pid : 0;
  }
  ASSERT_NE(free, 0);
  const std::string path = scratch.path("app.ini");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t outer = fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    close(ready[0]);
    if (unshare(CLONE_NEWPID) != 0) {
      _exit(3);
    }
    // The namespace's processes get IDs from 1 on: its first process makes
    // and ends children until one gets the ID that is free on the host.
    const pid_t first = fork();
    if (first == 0) {
      for (;;) {
        const pid_t child = fork();
        if (child == 0) {
          if (getpid() != free) {
            _exit(0);
          }
          const std::string text = "[s]\n" + std::string(64 << 20, 'x') + "\n";
          const char go = 'g';
          if (write(ready[1], &go, 1) != 1) {
            _exit(5);
          }
          _exit(iniBytesSave(text.data(), text.size(), path.c_str()) == 1 ? 0 : 6);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) {
          _exit(7);
        }
        if (child >= free) {
          _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 8);
        }
      }
    }
    int status = 0;
    _exit(first > 0 && waitpid(first, &status, 0) == first && WIFEXITED(status)
              ? WEXITSTATUS(status)
              : 9);
  }
  close(ready[1]);
  char go = 0;
  const bool started = read(ready[0], &go, 1) == 1;
  close(ready[0]);
  int sets = 0;
  int status = 0;
  while (started && waitpid(outer, &status, WNOHANG) == 0) {
    const Result result = scratch.run({"set", "app.ini", "s", "k", std::to_string(sets)});
    EXPECT_TRUE(result.status == 0 || result.status == 2) << result.err;
    ++sets;
  }
  if (!started) {
    waitpid(outer, &status, 0);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
    GTEST_SKIP() << "cannot make a PID namespace here";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  RecordProperty("sets", sets);
  for (const auto &[name, bytes] : scratch.listing()) {
    EXPECT_EQ(name, "app.ini");
  }
}

// Without /proc (a mount namespace with an empty file system over it), set
// and del work, and a refused set of a missing file makes none.
TEST_F(Privileged, EditsWorkWithoutProc) {
  if (INISTORE_SANITIZED) {
    GTEST_SKIP() << "the sanitizers' runtime reads its options and ends its leak check in /proc";
  }
  Scratch scratch;
  scratch.put("f.ini", "[a]\nx=1\n");
  Start noProc;
  noProc.prepare = [] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("none", "/proc", "tmpfs", 0, "size=64k") != 0) {
      _exit(99);
    }
  };
  Result result = scratch.run({"set", "new.ini", "a", "b", "c"}, noProc);
  if (result.status == 99) {
    GTEST_SKIP() << "cannot hide /proc here";
  }
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"set", "f.ini", "a", "x", "2"}, noProc);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"del", "f.ini", "a", "x"}, noProc);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"set", "f.ini", "a", "y", "1"}, noProc);
  EXPECT_EQ(result.status, 0) << result.err;
  result = scratch.run({"del", "gone.ini", "a"}, noProc);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(scratch.listing(), (Listing{{"f.ini", "[a]\ny=1\n"}, {"new.ini", "[a]\nb=c\n"}}));
}

struct Planted {
  const char *label;
  std::function<bool(const std::string &)> plant;  // as uid 65534, given the lock's path
  std::string says;
};

class PrivilegedLock : public Privileged, public ::testing::WithParamInterface<Planted> {};

// A file that another user planted at the lock's name stops root's edit,
// and the message names that file and why; the file is left alone.
TEST_P(PrivilegedLock, PlantedLockIsNamed) {
  Scratch scratch;
  ASSERT_EQ(mkdir(scratch.path("sticky").c_str(), 01777), 0);
  ASSERT_EQ(chmod(scratch.path("sticky").c_str(), 01777), 0);
  scratch.put("sticky/app.ini", "[a]\nx=1\n");
  const std::string lock = scratch.path("sticky/app.ini.inistore-lock");
  ASSERT_TRUE(asNobody([&] { return GetParam().plant(lock); }));
  const Listing before = scratch.listing("sticky");
  const Result result = scratch.run({"set", "sticky/app.ini", "a", "x", "2"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "inistore: sticky/app.ini: app.ini.inistore-lock " + GetParam().says + "\n");
  EXPECT_EQ(scratch.listing("sticky"), before);
}

INSTANTIATE_TEST_SUITE_P(
    ByAnotherUser, PrivilegedLock,
    ::testing::Values(
        Planted{"SymbolicLink",
                [](const std::string &lock) { return symlink("/etc/passwd", lock.c_str()) == 0; },
                "is a symbolic link, not a lock file of inistore; the file is left alone"},
        Planted{"Directory", [](const std::string &lock) { return mkdir(lock.c_str(), 0700) == 0; },
                "is a directory, not a lock file of inistore; the file is left alone"},
        Planted{"FileOfTheirs",
                [](const std::string &lock) {
                  const int fd = open(lock.c_str(), O_WRONLY | O_CREAT, 0600);
                  return fd >= 0 && close(fd) == 0;
                },
                "is not a lock file of inistore (an empty file of mode 0600 with one link, owned "
                "by the file's owner); the file is left alone"}),
    [](const auto &info) { return std::string(info.param.label); });

// A member of the file's group who may write the file and its directory
// cannot give the new file root's ownership: the message says so.
TEST_F(Privileged, GroupMemberIsToldWhyTheEditIsRefused) {
  Scratch scratch;
  ASSERT_EQ(mkdir(scratch.path("shared").c_str(), 0775), 0);
  ASSERT_EQ(chown(scratch.path("shared").c_str(), 0, kNobody), 0);
  ASSERT_EQ(chmod(scratch.path("shared").c_str(), 0775), 0);
  scratch.put("shared/app.ini", "[a]\nx=1\n", 0664);
  ASSERT_EQ(chown(scratch.path("shared/app.ini").c_str(), 0, kNobody), 0);
  Start member;
  member.prepare = [] {
    const gid_t group = kNobody;
    if (setgroups(1, &group) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(98);
    }
  };
  const Result result = scratch.run({"set", "shared/app.ini", "a", "x", "2"}, member);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "inistore: shared/app.ini: the new file cannot be given the owner and group of the old "
            "one (Operation not permitted): only its owner or root can edit it\n");
  EXPECT_EQ(scratch.listing("shared"), (Listing{{"app.ini", "[a]\nx=1\n"}}));
}

}  // namespace
