#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>

#include "alloc_hook.h"
#include "handle_contents.h"
#include "protected_symlinks.h"
#include "small_file_system.h"

namespace {

namespace fs = std::filesystem;

std::optional<std::string> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void putFile(const std::string &path, const std::string &bytes, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  ASSERT_EQ(close(fd), 0);
}

mode_t modeOf(const std::string &path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Everything under a directory: each entry's kind, mode, owner and bytes (or
// a link's text). Equal states show that a failed save left every file as it
// was and left no temporary file behind.
std::map<std::string, std::string> stateOf(const std::string &directory) {
  std::map<std::string, std::string> state;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(directory)) {
    const std::string path = entry.path().string();
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0);
    std::string description = std::to_string(status.st_mode) + " " + std::to_string(status.st_uid) +
                              ":" + std::to_string(status.st_gid);
    if (S_ISLNK(status.st_mode)) {
      description += " -> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(status.st_mode)) {
      description += " " + readFile(path).value_or("<unreadable>");
    }
    state[entry.path().lexically_relative(directory).string()] = description;
  }
  return state;
}

// A save made in a forked child, after prepare() (which may, for instance,
// drop root's rights); what the child saw comes back through a pipe.
struct Outcome {
  int result = -2;  // -1: prepare() failed
  int error = 0;
};

Outcome saveInChild(const std::function<bool()> &prepare, const iniFile *ini,
                    const std::string &path) {
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "pipe";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    Outcome seen;
    seen.result = prepare() ? iniFileWrite(ini, path.c_str()) : -1;
    seen.error = errno;
    const bool sent = write(channel[1], &seen, sizeof seen) == sizeof seen;
    _exit(sent ? 0 : 1);
  }
  close(channel[1]);
  Outcome seen;
  EXPECT_EQ(read(channel[0], &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
  close(channel[0]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  return seen;
}

constexpr uid_t kNobody = 65534;

bool dropToNobody() {
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

class WriteFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/inistore-write-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    // Others may pass through, for the tests that drop root's rights.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    target = dir + "/app.ini";
    ini = makeHandle({{"", {{"# saved by the tests", ""}}},
                      {"server", {{"host", "example.org"}, {"port", "8080"}}},
                      {"paths", {{"data", std::string(300, 'd')}}}});
    ASSERT_TRUE(ini);
    text = formatted(ini.get()).value_or("");
    ASSERT_FALSE(text.empty());
  }

  void TearDown() override {
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_symlink() && entry.is_directory()) {
        chmod(entry.path().c_str(), 0755);
      }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  std::string dir;
  std::string target;
  Handle ini;
  std::string text;
  const std::string oldText = "[old]\nkey=old value\n";
};

TEST_F(WriteFile, NewFileGetsTheTextAndMode0666LessTheUmask) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{027}, mode_t{0}}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const mode_t before = umask(mask);
    const int result = iniFileWrite(ini.get(), target.c_str());
    umask(before);
    ASSERT_EQ(result, 1);
    EXPECT_EQ(readFile(target), text);
    EXPECT_EQ(modeOf(target), 0666 & ~mask);
    EXPECT_EQ(stateOf(dir).size(), 1u);
    ASSERT_EQ(unlink(target.c_str()), 0);
  }
}

TEST_F(WriteFile, EmptyHandleGivesAnEmptyFile) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0640));
  Handle empty(iniFileCreate());
  ASSERT_EQ(iniFileWrite(empty.get(), target.c_str()), 1);
  EXPECT_EQ(readFile(target), "");
  EXPECT_EQ(modeOf(target), 0640u);
}

class WriteFileMode : public WriteFile, public ::testing::WithParamInterface<mode_t> {};

// The umask is cleared during the save: a mode taken from it would be 0666.
TEST_P(WriteFileMode, ReplacedFileKeepsItsMode) {
  const mode_t mode = GetParam();
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, mode));
  const mode_t before = umask(0);
  const int result = iniFileWrite(ini.get(), target.c_str());
  umask(before);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(readFile(target), text);
  EXPECT_EQ(modeOf(target), mode);
  EXPECT_EQ(stateOf(dir).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Modes, WriteFileMode, ::testing::Values(0600, 0644, 0640, 0660),
                         [](const auto &info) {
                           std::ostringstream name;
                           name << "Mode0" << std::oct << info.param;
                           return name.str();
                         });

TEST_F(WriteFile, ReplacedFileKeepsItsOwner) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "only root can make a file that belongs to another user";
  }
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0640));
  ASSERT_EQ(chown(target.c_str(), 4321, 4322), 0);
  ASSERT_EQ(iniFileWrite(ini.get(), target.c_str()), 1);
  struct stat status {};
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(readFile(target), text);
}

// A user who may replace a file in a directory of theirs, but not give the
// new file the old one's owner, does not save: the old file's mode would
// then apply to the saver's group.
TEST_F(WriteFile, RefusedWhenTheOwnerCannotBeKept) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a file that belongs to another user";
  }
  const std::string own = dir + "/nobody";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  ASSERT_EQ(chown(own.c_str(), kNobody, kNobody), 0);
  const std::string path = own + "/app.ini";
  ASSERT_NO_FATAL_FAILURE(putFile(path, oldText, 0666));
  const auto before = stateOf(dir);
  const Outcome seen = saveInChild(dropToNobody, ini.get(), path);
  EXPECT_EQ(seen.result, 0);
  EXPECT_EQ(seen.error, EPERM);
  EXPECT_EQ(stateOf(dir), before);
}

// Links relative and absolute, in a chain, into another directory: the file
// at the end is replaced and keeps its mode, every link stays as it was.
TEST_F(WriteFile, SymbolicLinksAreFollowedAndStay) {
  ASSERT_EQ(mkdir((dir + "/conf").c_str(), 0755), 0);
  const std::string real = dir + "/conf/real.ini";
  ASSERT_NO_FATAL_FAILURE(putFile(real, oldText, 0600));
  ASSERT_EQ(symlink("conf/real.ini", target.c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), (dir + "/absolute.ini").c_str()), 0);
  ASSERT_EQ(symlink("absolute.ini", (dir + "/chain.ini").c_str()), 0);

  ASSERT_EQ(iniFileWrite(ini.get(), (dir + "/chain.ini").c_str()), 1);
  EXPECT_EQ(readFile(real), text);
  EXPECT_EQ(modeOf(real), 0600u);
  EXPECT_EQ(fs::read_symlink(target), "conf/real.ini");
  EXPECT_EQ(fs::read_symlink(dir + "/absolute.ini"), target);
  EXPECT_EQ(fs::read_symlink(dir + "/chain.ini"), "absolute.ini");
  EXPECT_EQ(stateOf(dir).size(), 5u);
}

TEST_F(WriteFile, DanglingLinkMakesTheFileItNames) {
  ASSERT_EQ(symlink("named.ini", target.c_str()), 0);
  ASSERT_EQ(iniFileWrite(ini.get(), target.c_str()), 1);
  EXPECT_EQ(readFile(dir + "/named.ini"), text);
  EXPECT_EQ(fs::read_symlink(target), "named.ini");
  EXPECT_EQ(stateOf(dir).size(), 2u);
}

// Failures that need no other process: each leaves the directory's files as
// they were and no temporary file.
struct FailureCase {
  const char *label;
  std::function<std::string(const std::string &dir)> prepare;  // gives the path to save to
  int error;
};

void PrintTo(const FailureCase &c, std::ostream *os) { *os << c.label; }

class WriteFileFailure : public WriteFile, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriteFileFailure, LeavesEveryFileAsItWas) {
  const FailureCase &c = GetParam();
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0644));
  const std::string path = c.prepare(dir);
  const auto before = stateOf(dir);
  errno = 0;
  EXPECT_EQ(iniFileWrite(ini.get(), path.c_str()), 0);
  EXPECT_EQ(errno, c.error);
  EXPECT_EQ(stateOf(dir), before);
  EXPECT_EQ(readFile(target), oldText);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WriteFileFailure,
    ::testing::Values(
        FailureCase{"MissingDirectory",
                    [](const std::string &dir) { return dir + "/missing/app.ini"; }, ENOENT},
        FailureCase{"FileAsDirectory",
                    [](const std::string &dir) { return dir + "/app.ini/app.ini"; }, ENOTDIR},
        FailureCase{"Directory",
                    [](const std::string &dir) {
                      EXPECT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
                      return dir + "/sub";
                    },
                    EISDIR},
        FailureCase{"LinkToDirectory",
                    [](const std::string &dir) {
                      EXPECT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
                      EXPECT_EQ(symlink("sub", (dir + "/link").c_str()), 0);
                      return dir + "/link";
                    },
                    EISDIR},
        FailureCase{"TrailingSlash", [](const std::string &dir) { return dir + "/app.ini/"; },
                    EISDIR},
        FailureCase{"Fifo",
                    [](const std::string &dir) {
                      EXPECT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
                      return dir + "/fifo";
                    },
                    EINVAL},
        FailureCase{"LinkLoop",
                    [](const std::string &dir) {
                      EXPECT_EQ(symlink("b", (dir + "/a").c_str()), 0);
                      EXPECT_EQ(symlink("a", (dir + "/b").c_str()), 0);
                      return dir + "/a";
                    },
                    ELOOP},
        FailureCase{"EmptyPath", [](const std::string &) { return std::string(); }, ENOENT},
        FailureCase{"NameTooLong",
                    [](const std::string &dir) { return dir + "/" + std::string(300, 'n'); },
                    ENAMETOOLONG}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(WriteFile, RefusedHandleAndNullArgumentsTouchNoFile) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0644));
  const auto before = stateOf(dir);
  std::memcpy(ini->lastSection->firstProperty->name, "a=b", 4);
  for (const auto &[handle, path] :
       {std::pair<const iniFile *, const char *>{ini.get(), target.c_str()},
        {nullptr, target.c_str()},
        {ini.get(), nullptr}}) {
    errno = 0;
    EXPECT_EQ(iniFileWrite(handle, path), 0);
    EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(stateOf(dir), before);
}

TEST_F(WriteFile, ReadOnlyDirectory) {
  const std::string locked = dir + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const std::string path = locked + "/app.ini";
  ASSERT_NO_FATAL_FAILURE(putFile(path, oldText, 0666));
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const auto before = stateOf(dir);
  // Root writes anywhere: the save is made by a child that has dropped to an
  // unprivileged user.
  const Outcome seen = saveInChild(
      geteuid() == 0 ? dropToNobody : +[] { return true; }, ini.get(), path);
  EXPECT_EQ(seen.result, 0);
  EXPECT_EQ(seen.error, EACCES);
  EXPECT_EQ(stateOf(dir), before);
}

// A file its owner may not write is not replaced, though its directory may be
// written.
TEST_F(WriteFile, ReadOnlyFile) {
  const std::string own = dir + "/own";
  ASSERT_EQ(mkdir(own.c_str(), 0755), 0);
  const std::string path = own + "/app.ini";
  ASSERT_NO_FATAL_FAILURE(putFile(path, oldText, 0444));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(own.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
  }
  const auto before = stateOf(dir);
  const Outcome seen = saveInChild(
      root ? dropToNobody : +[] { return true; }, ini.get(), path);
  EXPECT_EQ(seen.result, 0);
  EXPECT_EQ(seen.error, EACCES);
  EXPECT_EQ(stateOf(dir), before);
}

TEST_F(WriteFile, FileSizeLimitBelowTheText) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0644));
  const auto before = stateOf(dir);
  const rlim_t limit = text.size() / 2;
  ASSERT_GT(limit, oldText.size());
  const Outcome seen = saveInChild(
      [limit] {
        const struct rlimit size = {limit, limit};
        return signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &size) == 0;
      },
      ini.get(), target);
  EXPECT_EQ(seen.result, 0);
  EXPECT_EQ(seen.error, EFBIG);
  EXPECT_EQ(stateOf(dir), before);
}

// Each allocation of the save fails in turn, until the save needs no more.
// The text is streamed into the temporary file, so the save takes nothing
// from the heap at all: its first run already meets no failure.
TEST_F(WriteFile, AllocationFailures) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0644));
  const auto before = stateOf(dir);
  std::size_t failAt = 0;
  for (;; ++failAt) {
    ASSERT_LT(failAt, 10u);
    alloc_hook::reset();
    alloc_hook::failAfter(failAt);
    errno = 0;
    const int result = iniFileWrite(ini.get(), target.c_str());
    const std::size_t failures = alloc_hook::failures();
    alloc_hook::cancelFailure();
    EXPECT_EQ(alloc_hook::live(), 0);
    if (failures == 0) {
      EXPECT_EQ(result, 1);
      break;
    }
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " failed");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(stateOf(dir), before);
  }
  EXPECT_EQ(failAt, 0u);
  EXPECT_EQ(readFile(target), text);
}

// A child saves two handles in turn, without end; it is killed with SIGKILL
// at random moments. After each kill the file holds one of the two texts
// whole, and at most the killed save's temporary file lies beside it, named
// after the target.
TEST_F(WriteFile, KilledSaveLeavesOneWholeText) {
  HandleContents big;
  for (int s = 0; s < 20; ++s) {
    big.push_back({"section " + std::to_string(s), {}});
    for (int p = 0; p < 20; ++p) {
      big.back().properties.emplace_back("key" + std::to_string(p), std::string(40, 'a' + s));
    }
  }
  const Handle other = makeHandle(big);
  ASSERT_TRUE(other);
  const std::string otherText = formatted(other.get()).value_or("");
  ASSERT_NE(otherText, text);
  ASSERT_NO_FATAL_FAILURE(putFile(target, text, 0644));

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<useconds_t> delay(0, 3000);
  for (int kill = 0; kill < 40; ++kill) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (bool first = true;; first = false) {
        if (iniFileWrite(other.get(), target.c_str()) != 1 ||
            (first && write(ready[1], "r", 1) != 1) ||
            iniFileWrite(ini.get(), target.c_str()) != 1) {
          _exit(1);
        }
      }
    }
    close(ready[1]);
    char byte = 0;
    EXPECT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(delay(random));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

    const std::optional<std::string> saved = readFile(target);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(*saved == text || *saved == otherText) << "kill " << kill << ": a mixed text";
    int leftovers = 0;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name != "app.ini") {
        EXPECT_EQ(name.rfind("app.ini.tmp-", 0), 0u) << name;
        ++leftovers;
        fs::remove(entry.path());
      }
    }
    EXPECT_LE(leftovers, 1);
    EXPECT_EQ(stateOf(dir).size(), 1u);
  }
}

TEST_F(WriteFile, BytesSaveSavesTheBytesAsGiven) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0640));
  const std::string bytes("no [ini] at all\0\r\n=", 19);
  ASSERT_EQ(iniBytesSave(bytes.data(), bytes.size(), target.c_str()), 1);
  EXPECT_EQ(readFile(target), bytes);
  EXPECT_EQ(modeOf(target), 0640u);
  ASSERT_EQ(iniBytesSave(nullptr, 0, target.c_str()), 1);
  EXPECT_EQ(readFile(target), "");
  const auto before = stateOf(dir);
  errno = 0;
  EXPECT_EQ(iniBytesSave(nullptr, 1, target.c_str()), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(iniBytesSave("x", 1, nullptr), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(stateOf(dir), before);
}

// Eight processes save one path 300 times each, at once: every save
// succeeds, the last rename winning, and the file always holds one of the
// texts whole.
TEST_F(WriteFile, ConcurrentSavesOfOnePathAllSucceed) {
  constexpr int kSavers = 8;
  constexpr int kSaves = 300;
  pid_t savers[kSavers];
  for (int i = 0; i < kSavers; ++i) {
    savers[i] = fork();
    ASSERT_GE(savers[i], 0);
    if (savers[i] == 0) {
      const std::string mine = "[saver]\nid=" + std::to_string(i) + "\n" + std::string(4000, 'x');
      int failed = 0;
      for (int save = 0; save < kSaves; ++save) {
        failed += iniBytesSave(mine.data(), mine.size(), target.c_str()) == 1 ? 0 : 1;
      }
      _exit(failed > 255 ? 255 : failed);
    }
  }
  int failed = 0;
  for (const pid_t saver : savers) {
    int status = 0;
    ASSERT_EQ(waitpid(saver, &status, 0), saver);
    ASSERT_TRUE(WIFEXITED(status));
    failed += WEXITSTATUS(status);
  }
  EXPECT_EQ(failed, 0);
  const std::string saved = readFile(target).value_or("");
  EXPECT_EQ(saved.size(), std::string("[saver]\nid=0\n").size() + 4000);
  EXPECT_EQ(saved.rfind("[saver]\nid=", 0), 0u);
  EXPECT_EQ(stateOf(dir).size(), 1u);
}

// Any name the system allows is saved: the temporary name is cut, not the
// target's.
TEST_F(WriteFile, NameOf250Bytes) {
  const std::string path = dir + "/" + std::string(246, 'n') + ".ini";
  ASSERT_EQ(iniFileWrite(ini.get(), path.c_str()), 1) << std::strerror(errno);
  EXPECT_EQ(readFile(path), text);
  ASSERT_EQ(iniFileWrite(ini.get(), path.c_str()), 1) << std::strerror(errno);
  EXPECT_EQ(stateOf(dir).size(), 1u);
}

// /dev/fd/N of a deleted file names no link to follow by hand: it is refused,
// and no file "app.ini (deleted)" is made.
TEST_F(WriteFile, DeletedFileThroughDevFdIsRefused) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0644));
  const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(unlink(target.c_str()), 0);
  errno = 0;
  EXPECT_EQ(iniFileWrite(ini.get(), ("/dev/fd/" + std::to_string(fd)).c_str()), 0);
  EXPECT_EQ(errno, ENOENT);
  close(fd);
  EXPECT_TRUE(stateOf(dir).empty());
}

TEST_F(WriteFile, BytesSaveAtRefusesANameThatNamesAnotherFile) {
  ASSERT_NO_FATAL_FAILURE(putFile(target, oldText, 0644));
  const int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int directory = -1;
  char name[256];
  ASSERT_EQ(iniDescriptorLocate(fd, &directory, name, sizeof name), 1);
  EXPECT_STREQ(name, "app.ini");
  errno = 0;
  EXPECT_EQ(iniDescriptorLocate(fd, &directory, name, 7), 0);
  EXPECT_EQ(errno, ENAMETOOLONG);
  // Another program puts a new file in its place.
  ASSERT_NO_FATAL_FAILURE(putFile(dir + "/other", "other", 0644));
  ASSERT_EQ(rename((dir + "/other").c_str(), target.c_str()), 0);
  const auto before = stateOf(dir);
  errno = 0;
  EXPECT_EQ(iniBytesSaveAt(directory, name, fd, "x", 1), 0);
  EXPECT_EQ(errno, ESTALE);
  EXPECT_EQ(iniBytesSaveAt(directory, "sub/app.ini", fd, "x", 1), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(stateOf(dir), before);
  errno = 0;
  EXPECT_EQ(iniDescriptorLocate(fd, &directory, name, sizeof name), 0);
  EXPECT_EQ(errno, ENOENT);
  close(fd);

  const int current = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(current, 0);
  EXPECT_EQ(iniBytesSaveAt(directory, name, current, "new", 3), 1);
  EXPECT_EQ(readFile(target), "new");
  close(current);
  close(directory);
}

// Runs body() as uid 65534 in a child; true when it returned true.
bool asNobody(const std::function<bool()> &body) {
  const pid_t child = fork();
  if (child == 0) {
    _exit(dropToNobody() && body() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// With fs.protected_symlinks set, a link that another user put in a sticky
// world-writable directory is not followed, even by root: neither to a file
// that exists nor to one that a dangling link names.
TEST_F(WriteFile, ProtectedLinkIsNotFollowed) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, and a user 65534 to place the links";
  }
  const ProtectedSymlinks protection;
  if (!protection.set()) {
    GTEST_SKIP() << "fs.protected_symlinks cannot be set here";
  }
  const std::string sticky = dir + "/sticky";
  const std::string victim = dir + "/victim";
  ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(mkdir(victim.c_str(), 0755), 0);
  ASSERT_NO_FATAL_FAILURE(putFile(victim + "/secret.ini", oldText, 0600));
  ASSERT_TRUE(asNobody([&] {
    return symlink((victim + "/secret.ini").c_str(), (sticky + "/evil.ini").c_str()) == 0 &&
           symlink((victim + "/new.ini").c_str(), (sticky + "/dangling.ini").c_str()) == 0;
  }));
  const auto before = stateOf(dir);
  for (const char *link : {"/evil.ini", "/dangling.ini"}) {
    SCOPED_TRACE(link);
    errno = 0;
    EXPECT_EQ(iniFileWrite(ini.get(), (sticky + link).c_str()), 0);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(iniBytesSave("x=1\n", 4, (sticky + link).c_str()), 0);
    EXPECT_EQ(errno, EACCES);
  }
  EXPECT_EQ(stateOf(dir), before);
}

// A dangling link makes the file it names; when the save fails then, that
// file goes again and the link stays.
TEST_F(WriteFile, DanglingLinkOnAFullFileSystemLeavesNoFile) {
  const SmallFileSystem small(dir + "/small", "0755");
  if (!small.mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  ASSERT_EQ(symlink("named.ini", (dir + "/small/link.ini").c_str()), 0);
  ASSERT_TRUE(small.fill());
  const auto before = stateOf(dir);
  errno = 0;
  EXPECT_EQ(iniFileWrite(ini.get(), (dir + "/small/link.ini").c_str()), 0);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(stateOf(dir), before);
}

}  // namespace
