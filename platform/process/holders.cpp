// Which processes hold a file open, from their open files in /proc.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/fs/fs.h"
#include "platform/process/process.h"

namespace platform::process {

namespace {

// Device and inode identify the file whatever name it was opened under. stat follows links, so a
// link stands for its target; a path that cannot be mapped or found gives nullopt.
std::optional<FileIdentity> IdentityOf(std::string_view path) {
  std::optional<std::filesystem::path> native = fs::ToNative(path);
  struct stat st {};
  if (!native || stat(native->c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

}  // namespace

std::vector<std::vector<ProcessInfo>> HoldersOfEach(const std::vector<std::string>& paths) {
  std::vector<std::optional<FileIdentity>> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) files.push_back(IdentityOf(path));
  return HoldersOfFiles(files);
}

// Walks the processes once for all files together. Entry i of the result belongs to files[i], and
// a nullopt entry keeps an empty list.
std::vector<std::vector<ProcessInfo>> HoldersOfFiles(const std::vector<std::optional<FileIdentity>>& files) {
  std::vector<std::vector<ProcessInfo>> holders(files.size());
  // One file may be asked for several times: for {A, nullopt, A} the entry of A is {0, 2}, so its
  // holder is added to lists 0 and 2.
  std::map<FileIdentity, std::vector<size_t>> wanted;
  for (size_t i = 0; i < files.size(); ++i)
    if (files[i]) wanted[*files[i]].push_back(i);
  if (wanted.empty()) return holders;

  const pid_t self = getpid();
  for (const ProcessInfo& info : List()) {
    if (info.pid == self) continue;
    std::set<size_t> held;  // a file open twice names its holder once
    std::error_code ec;
    // A process that has ended, or whose descriptors may not be read, sets ec and adds no holders.
    std::filesystem::directory_iterator it("/proc/" + std::to_string(info.pid) + "/fd", ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
      struct stat st {};
      // stat follows the descriptor's link to the open file itself.
      if (stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      auto found = wanted.find({st.st_dev, st.st_ino});
      if (found != wanted.end()) held.insert(found->second.begin(), found->second.end());
    }
    for (size_t i : held) holders[i].push_back(info);
  }
  return holders;
}

std::vector<ProcessInfo> HoldersOf(std::string_view path) {
  // One path gives exactly one list, so front() is there to move from.
  return std::move(HoldersOfEach({std::string(path)}).front());
}

}  // namespace platform::process
