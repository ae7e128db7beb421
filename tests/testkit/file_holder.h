// Another program that holds a file open (as an editor a candidate left
// open does): Python reading it, started and waited for until the file
// shows among its open files (by device and inode, as a path past
// PATH_MAX cannot be compared).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "tests/testkit/deep_tree.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::test {

// The holder started with arguments, once it shows holding the file
// identity among its open files; none when it did not start or never did.
inline std::optional<platform::process::Process> HolderOf(std::vector<std::string> arguments,
                                                           const platform::process::FileIdentity& file) {
  auto holder = platform::process::Start(arguments);
  if (!holder) return std::nullopt;
  const bool holds = WaitFor([&] {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(holder->pid()) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      struct stat st {};
      if (stat(it->path().c_str(), &st) == 0 && st.st_dev == file.first && st.st_ino == file.second) return true;
    }
    return false;
  });
  if (!holds) {
    holder->Terminate();
    return std::nullopt;
  }
  return holder;
}

// The holder, or none when it did not start or never opened the file.
inline std::optional<platform::process::Process> HoldOpen(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0) return std::nullopt;
  return HolderOf({Python(), "-c", "import sys,time\nf=open(sys.argv[1],'rb')\ntime.sleep(60)", file.string()},
                  {st.st_dev, st.st_ino});
}

// The same for "bottom.txt" at the end of a chain of `levels` "d" folders
// below top (deep_tree.h), deeper than a path can name: opened folder by
// folder.
inline std::optional<platform::process::Process> HoldDeepBottom(const std::filesystem::path& top, int levels) {
  struct stat st {};
  int depth = 0;
  const int fd = OpenDeepest(top, depth);
  const bool found = fd >= 0 && depth == levels && fstatat(fd, "bottom.txt", &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (fd >= 0) close(fd);
  if (!found) return std::nullopt;
  const char* script =
      "import os,sys,time\n"
      "fd=os.open(sys.argv[1],os.O_RDONLY|os.O_DIRECTORY)\n"
      "for _ in range(int(sys.argv[2])):\n"
      "  inner=os.open('d',os.O_RDONLY|os.O_DIRECTORY|os.O_NOFOLLOW,dir_fd=fd); os.close(fd); fd=inner\n"
      "f=os.open('bottom.txt',os.O_RDONLY,dir_fd=fd)\n"
      "time.sleep(60)\n";
  return HolderOf({Python(), "-c", script, top.string(), std::to_string(levels)}, {st.st_dev, st.st_ino});
}

}  // namespace velmora::test
