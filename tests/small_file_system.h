// A small tmpfs for the tests of saves on a full file system.
#ifndef INISTORE_TESTS_SMALL_FILE_SYSTEM_H
#define INISTORE_TESTS_SMALL_FILE_SYSTEM_H

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

// A tmpfs of 64 KiB mounted over the directory at (made first when missing),
// its root of the mode given, for as long as it lives; mounted() is false
// where mounting is not permitted, and error() then says why.
class SmallFileSystem {
 public:
  SmallFileSystem(std::string at, const std::string &mode) : at_(std::move(at)) {
    mounted_ = (mkdir(at_.c_str(), 0755) == 0 || errno == EEXIST) &&
               mount("tmpfs", at_.c_str(), "tmpfs", 0, ("size=64k,mode=" + mode).c_str()) == 0;
    error_ = errno;
  }
  ~SmallFileSystem() {
    if (mounted_) {
      umount2(at_.c_str(), MNT_DETACH);
    }
  }
  SmallFileSystem(const SmallFileSystem &) = delete;
  SmallFileSystem &operator=(const SmallFileSystem &) = delete;
  bool mounted() const { return mounted_; }
  int error() const { return error_; }

  // Fills the file system with one file until it has no room left.
  bool fill() const {
    const int fd = open((at_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    while (fd >= 0 && write(fd, block.data(), block.size()) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return fd >= 0 && full;
  }

 private:
  std::string at_;
  bool mounted_ = false;
  int error_ = 0;
};

#endif
