// A guard that sets fs.protected_symlinks for the tests of the save and of
// the command that need the kernel's link protection.
#ifndef INISTORE_TESTS_PROTECTED_SYMLINKS_H
#define INISTORE_TESTS_PROTECTED_SYMLINKS_H

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

// fs.protected_symlinks set to 1 while it lives, then put back. The tests
// that set it hold a lock of their own meanwhile, so that two of them at once
// cannot take each other's value for the old one: a lock file in the
// temporary directory (TMPDIR, else /tmp). set() is false where it cannot be
// set.
class ProtectedSymlinks {
 public:
  ProtectedSymlinks() {
    const char *tmp = std::getenv("TMPDIR");
    const std::string lock = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                             "/inistore-protected-symlinks.lock";
    guard_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (guard_ < 0 || flock(guard_, LOCK_EX) != 0) {
      return;
    }
    old_ = knob();
    set_ = !old_.empty() && write("1") && knob() == "1";
  }
  ~ProtectedSymlinks() {
    if (!old_.empty()) {
      write(old_);
    }
    if (guard_ >= 0) {
      close(guard_);
    }
  }
  ProtectedSymlinks(const ProtectedSymlinks &) = delete;
  ProtectedSymlinks &operator=(const ProtectedSymlinks &) = delete;
  bool set() const { return set_; }

 private:
  static constexpr const char *kKnob = "/proc/sys/fs/protected_symlinks";
  static std::string knob() {
    std::ifstream in(kKnob);
    std::string value;
    in >> value;
    return value;
  }
  static bool write(const std::string &value) {
    std::ofstream out(kKnob);
    out << value << "\n";
    out.flush();
    return static_cast<bool>(out);
  }

  int guard_ = -1;
  std::string old_;
  bool set_ = false;
};

#endif
