// Another program that holds a file open (as an editor a candidate left
// open does): Python reading it, started and waited for until the file
// shows among its open files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/process/process.h"
#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"

namespace velmora::test {

// The holder, or none when it did not start or never opened the file.
inline std::optional<platform::process::Process> HoldOpen(const std::filesystem::path& file) {
  auto holder = platform::process::Start(
      {Python(), "-c", "import sys,time\nf=open(sys.argv[1],'rb')\ntime.sleep(60)", file.string()});
  if (!holder) return std::nullopt;
  const bool holds = WaitFor([&] {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(holder->pid()) + "/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      std::error_code e2;
      if (std::filesystem::equivalent(it->path(), file, e2)) return true;
    }
    return false;
  });
  if (!holds) {
    holder->Terminate();
    return std::nullopt;
  }
  return holder;
}

}  // namespace velmora::test
