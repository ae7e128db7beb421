// For tests: a file that no removal can take, whoever runs the test. As
// root (who removes past any rights) the file is marked immutable; as an
// ordinary user its folder is made read-only. Undone on destruction.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace velmora::test {

class Unremovable {
 public:
  explicit Unremovable(std::filesystem::path file) : file_(std::move(file)) { ok_ = SetImmutable(true) || Lock(true); }
  Unremovable(const Unremovable&) = delete;
  Unremovable& operator=(const Unremovable&) = delete;
  ~Unremovable() {
    if (immutable_) SetImmutable(false);
    if (locked_) Lock(false);
  }
  bool ok() const { return ok_; }

 private:
  bool SetImmutable(bool on) {
    if (geteuid() != 0) return false;
    const int fd = open(file_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    if (on) immutable_ = done;
    return done;
  }
  bool Lock(bool on) {
    namespace sfs = std::filesystem;
    std::error_code ec;
    sfs::permissions(file_.parent_path(), on ? sfs::perms::owner_read | sfs::perms::owner_exec : sfs::perms::owner_all,
                     ec);
    if (on) locked_ = !ec;
    return !ec;
  }

  std::filesystem::path file_;
  bool ok_ = false, immutable_ = false, locked_ = false;
};

}  // namespace velmora::test
