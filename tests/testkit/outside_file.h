// A file outside every answer folder that a candidate's links point at, and
// what the tests compare after a marking: its bytes, its mode, its DOS
// attribute and whether anything read it (its access time, set far in the
// past, moves on a read where the file system keeps access times).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

class OutsideFile {
 public:
  struct State {
    std::string bytes;
    unsigned mode = 0;
    std::string dosAttrib;
    bool operator==(const State&) const = default;
  };

  // Read-only by default; a writable one shows what a write through a link
  // would have changed.
  OutsideFile(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0400) : path_(path) {
    WriteFile(path_, bytes);
    setxattr(path_.c_str(), "user.DOSATTRIB", "0x2", 4, 0);  // hidden, where the file system keeps it
    chmod(path_.c_str(), mode);
    before_ = Now();
    // Whether a read shows: read once and look.
    Age();
    { std::ifstream in(path_, std::ios::binary); in.get(); }
    tracksReads_ = AccessTime() != kPast;
    Age();
  }

  const std::filesystem::path& path() const { return path_; }
  const State& before() const { return before_; }

  // The file as it is now (reading it leaves its access time as it was).
  State Now() const {
    State s;
    struct stat st {};
    lstat(path_.c_str(), &st);
    {
      std::ifstream in(path_, std::ios::binary);
      s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    struct timespec times[2] = {st.st_atim, {0, UTIME_OMIT}};
    utimensat(AT_FDCWD, path_.c_str(), times, 0);
    s.mode = st.st_mode & 07777;
    char buf[64] = {};
    ssize_t n = getxattr(path_.c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
    if (n > 0) s.dosAttrib.assign(buf, static_cast<size_t>(n));
    return s;
  }
  // Unchanged since it was made.
  bool Unchanged() const { return Now() == before_; }
  // True when something read the file since it was made (false where the
  // file system keeps no access times).
  bool WasRead() const { return tracksReads_ && AccessTime() != kPast; }
  bool tracksReads() const { return tracksReads_; }

 private:
  static constexpr time_t kPast = 946684800;  // 2000-01-01, older than any relatime window
  void Age() {
    struct timespec times[2] = {{kPast, 0}, {kPast + 1, 0}};  // accessed before its last change
    utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }
  time_t AccessTime() const {
    struct stat st {};
    stat(path_.c_str(), &st);
    return st.st_atim.tv_sec;
  }

  std::filesystem::path path_;
  State before_;
  bool tracksReads_ = false;
};

}  // namespace velmora::test
