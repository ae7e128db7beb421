// A full disk for a test: a small tmpfs of the test's own mounted on one
// of its folders (root may mount; elsewhere the test is skipped with the
// reason), filled up on request, and unmounted when it goes.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace velmora::test {

class SmallDisk {
 public:
  SmallDisk() = default;
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  ~SmallDisk() {
    if (!folder_.empty()) umount2(folder_.c_str(), MNT_DETACH);
  }

  // Mounts a tmpfs of the given size on folder (made when missing); false
  // with why when this machine does not let the test mount.
  bool Mount(const std::filesystem::path& folder, size_t bytes, std::string* why) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      *why = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + ")";
      return false;
    }
    folder_ = folder;
    return true;
  }

  // Writes the file "filler" until the file system takes no more bytes;
  // true when it ended full (ENOSPC).
  bool Fill() {
    const int fd = open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    static const char block[4096] = {};
    int error = 0;
    for (;;) {
      const ssize_t n = write(fd, block, sizeof block);
      if (n > 0) continue;
      error = n < 0 ? errno : ENOSPC;
      if (error != EINTR) break;
    }
    close(fd);
    return error == ENOSPC;
  }

  // Frees the room the filler took.
  void Empty() { std::filesystem::remove(folder_ / "filler"); }

 private:
  std::filesystem::path folder_;
};

}  // namespace velmora::test
