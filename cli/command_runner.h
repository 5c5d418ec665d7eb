// Runs the built inistore command (INISTORE_COMMAND) for the tests of its
// edits, saves and locks, in a scratch directory that is removed afterwards
// (however deep it grew).
#ifndef INISTORE_CLI_COMMAND_RUNNER_H
#define INISTORE_CLI_COMMAND_RUNNER_H

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Whether this build (and so the command) runs under AddressSanitizer or
// ThreadSanitizer.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define INISTORE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define INISTORE_SANITIZED 1
#endif
#endif
#ifndef INISTORE_SANITIZED
#define INISTORE_SANITIZED 0
#endif

namespace command {

inline std::optional<std::string> readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void writeFile(const std::string &path, const std::string &bytes, mode_t mode = 0644) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_EQ(fchmod(fd, mode), 0);
  ASSERT_EQ(close(fd), 0);
}

// Removes everything under the directory open at fd, relative to it, so
// that a tree deeper than PATH_MAX goes too.
inline void removeUnder(int fd) {
  DIR *entries = fdopendir(fd);
  if (entries == nullptr) {
    close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const struct dirent *entry = readdir(entries)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  const int at = dirfd(entries);
  for (const std::string &name : names) {
    struct stat status {};
    if (fstatat(at, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)) {
      fchmodat(at, name.c_str(), 0700, 0);
      const int sub = openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) {
        removeUnder(sub);
      }
      unlinkat(at, name.c_str(), AT_REMOVEDIR);
    } else {
      unlinkat(at, name.c_str(), 0);
    }
  }
  closedir(entries);
}

struct Result {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

// How a command is started.
struct Start {
  std::string directory;        // its working directory; the scratch one when empty
  int directoryFd = -1;         // or this one, when not -1 (fchdir)
  std::optional<mode_t> umask;  // its umask, when given
  std::string input = "/dev/null";
  std::function<void()> prepare;  // runs in the child just before exec
};

// A scratch directory "work" (mode 0755, so that uid 65534 may pass) with
// "io" beside it for the commands' output.
class Scratch {
 public:
  Scratch() {
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/inistore-edit-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
      return;
    }
    root_ = pattern;
    chmod(root_.c_str(), 0755);
    work_ = root_ + "/work";
    io_ = root_ + "/io";
    EXPECT_EQ(mkdir(work_.c_str(), 0755), 0);
    EXPECT_EQ(mkdir(io_.c_str(), 0700), 0);
  }
  ~Scratch() {
    if (!root_.empty()) {
      const int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd >= 0) {
        removeUnder(fd);
      }
      rmdir(root_.c_str());
    }
  }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  const std::string &work() const { return work_; }
  std::string path(const std::string &name) const { return work_ + "/" + name; }
  void put(const std::string &name, const std::string &bytes, mode_t mode = 0644) const {
    writeFile(path(name), bytes, mode);
  }

  // The names of a directory of the scratch ("" for work) with the bytes of
  // regular files, "<dir>", "-> target" for a link, or "<other>".
  std::map<std::string, std::string> listing(const std::string &sub = "") const {
    std::map<std::string, std::string> names;
    const std::string directory = sub.empty() ? work_ : path(sub);
    DIR *entries = opendir(directory.c_str());
    if (entries == nullptr) {
      return names;
    }
    while (const struct dirent *entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") {
        continue;
      }
      const std::string full = directory + "/" + name;
      struct stat status {};
      lstat(full.c_str(), &status);
      if (S_ISREG(status.st_mode)) {
        names[name] = readFile(full).value_or("<unreadable>");
      } else if (S_ISDIR(status.st_mode)) {
        names[name] = "<dir>";
      } else if (S_ISLNK(status.st_mode)) {
        char target[4096];
        const ssize_t length = readlink(full.c_str(), target, sizeof target);
        names[name] =
            "-> " + std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0);
      } else {
        names[name] = "<other>";
      }
    }
    closedir(entries);
    return names;
  }

  // Starts the command with args; slot names its output files.
  pid_t start(const std::vector<std::string> &args, int slot = 0, const Start &how = {}) const {
    std::vector<std::string> words{INISTORE_COMMAND};
    words.insert(words.end(), args.begin(), args.end());
    return spawn(words, slot, how);
  }

  // Starts any program, as start() does.
  pid_t spawn(std::vector<std::string> words, int slot, const Start &how) const {
    std::vector<char *> argv;
    for (std::string &word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const std::string out = outPath(slot);
    const std::string err = errPath(slot);
    const pid_t child = fork();
    if (child == 0) {
      const int in = open(how.input.c_str(), O_RDONLY | O_CLOEXEC);
      const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) {
        _exit(126);
      }
      if (how.directoryFd >= 0
              ? fchdir(how.directoryFd) != 0
              : chdir((how.directory.empty() ? work_ : how.directory).c_str()) != 0) {
        _exit(126);
      }
      if (how.umask) {
        umask(*how.umask);
      }
      for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        ::signal(signal, SIG_DFL);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      if (how.prepare) {
        how.prepare();
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    EXPECT_GT(child, 0) << std::strerror(errno);
    return child;
  }

  // The result of a started command, once it ended; it is killed after
  // seconds (a test that hangs then fails instead of hanging).
  Result finish(pid_t child, int slot = 0, int seconds = 60) const {
    Result result;
    int status = 0;
    for (int waited = 0;; ++waited) {
      const pid_t done = waitpid(child, &status, WNOHANG);
      if (done == child) {
        break;
      }
      if (waited >= seconds * 100) {
        ADD_FAILURE() << "the command did not end in " << seconds << " s";
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        break;
      }
      usleep(10000);
    }
    if (WIFEXITED(status)) {
      result.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result.signal = WTERMSIG(status);
    }
    result.out = readFile(outPath(slot)).value_or("");
    result.err = readFile(errPath(slot)).value_or("");
    return result;
  }

  Result run(const std::vector<std::string> &args, const Start &how = {}) const {
    return finish(start(args, 0, how), 0);
  }

 private:
  std::string outPath(int slot) const { return io_ + "/out" + std::to_string(slot); }
  std::string errPath(int slot) const { return io_ + "/err" + std::to_string(slot); }

  std::string root_;
  std::string work_;
  std::string io_;
};

using Listing = std::map<std::string, std::string>;

// A text of about bytes, so that an edit of it takes a while.
inline std::string bigText(std::size_t bytes) {
  std::string text = "[s]\n";
  for (int i = 0; text.size() < bytes; ++i) {
    text += "key" + std::to_string(i) + "=" + std::string(60, 'v') + "\n";
  }
  return text;
}

}  // namespace command

#endif
