/*
 * Matches files by device and inode, not by name, so a caller can look up the IdentityOf a path in
 * the held set whatever name the holder opened it by.
 */
#include "foundation/folder/file_holders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/process/process.h"

namespace foundation {

bool IdentityOf(const std::filesystem::path& native, FileIdentity* identity) {
  struct stat st {};
  // Symbolic links are followed; on failure identity is left as it was.
  if (stat(native.c_str(), &st) != 0) return false;
  *identity = {st.st_dev, st.st_ino};
  return true;
}

std::set<FileIdentity> FilesHeldByOtherProcesses() {
  std::set<FileIdentity> held;
  const pid_t self = getpid();
  for (const auto& info : platform::process::List()) {
    if (info.pid == self) continue;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(info.pid) + "/fd", ec);
    // An unreadable folder or a process that has exited sets ec, which ends the walk of that
    // process only.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      struct stat st {};
      // stat follows the descriptor's link to the open file itself.
      if (stat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode)) held.insert({st.st_dev, st.st_ino});
    }
  }
  return held;
}

}  // namespace foundation
