#include "platform/desktop/office_end.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/desktop/office_profile.h"
#include "platform/process/process.h"

namespace platform::desktop {

namespace {

namespace fsys = std::filesystem;

// Whether the path is this user's own entry of the kind (no link followed).
bool OwnEntry(const fsys::path& path, mode_t kind) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind && st.st_uid == ::getuid();
}

// The paths of LibreOffice's single-instance pipes the processes listen on:
// their sockets' inodes (/proc/<pid>/fd) looked up in /proc/net/unix.
std::vector<fsys::path> PipesOf(const std::vector<pid_t>& pids) {
  std::set<std::string> inodes;
  for (pid_t pid : pids) {
    std::error_code ec;
    for (const fsys::directory_entry& fd : fsys::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      const std::string target = fsys::read_symlink(fd.path(), ec).string();
      if (!ec && target.rfind("socket:[", 0) == 0 && target.back() == ']') inodes.insert(target.substr(8, target.size() - 9));
    }
  }
  std::vector<fsys::path> pipes;
  if (inodes.empty()) return pipes;
  const std::string prefix = "OSL_PIPE_" + std::to_string(::getuid()) + "_";
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    // Num RefCount Protocol Flags Type St Inode Path
    std::istringstream fields(line);
    std::string skip, inode, path;
    for (int i = 0; i < 6; ++i) fields >> skip;
    if (!(fields >> inode >> path) || !inodes.count(inode)) continue;
    if (fsys::path(path).filename().string().rfind(prefix, 0) == 0) pipes.emplace_back(path);
  }
  return pipes;
}

bool WaitGone(const std::function<std::vector<pid_t>()>& running, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!running().empty()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A running process counts unless it is a zombie, which only waits for
// whoever it was left to.
bool Runs(pid_t pid) {
  const std::string stat = process::ProcFileText(pid, "stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// The processes of this user on each profile made for a question start.
std::map<fsys::path, std::vector<process::ProcessInfo>> OfficesByProfile() {
  std::map<fsys::path, std::vector<process::ProcessInfo>> found;
  for (process::ProcessInfo& p : process::List()) {
    if (p.uid != ::getuid() || p.pid == ::getpid()) continue;
    fsys::path profile = ProfileOfCommandLine(p.commandLine);
    if (!ProfileOwner::OfProfile(profile) || !Runs(p.pid)) continue;
    found[profile].push_back(std::move(p));
  }
  return found;
}

void RemoveProfile(const fsys::path& profile) {
  std::error_code ec;
  if (OwnEntry(profile, S_IFDIR)) fsys::remove_all(profile, ec);
}

}  // namespace

bool EndOffice(const std::function<std::vector<pid_t>()>& running, const std::function<void(int)>& send) {
  const std::vector<fsys::path> pipes = PipesOf(running());
  send(SIGTERM);
  bool gone = WaitGone(running, std::chrono::milliseconds(kOfficeGentleEndMs));
  if (!gone) {
    send(SIGKILL);
    gone = WaitGone(running, std::chrono::seconds(10));
  }
  if (gone) {
    for (const fsys::path& pipe : pipes)
      if (OwnEntry(pipe, S_IFSOCK)) ::unlink(pipe.c_str());
  }
  return gone;
}

void RemoveOfficeLocks(const fsys::path& folder, const fsys::path& profile) {
  if (folder.empty()) return;
  const std::string url = FileUrl(profile);
  std::error_code ec;
  for (const fsys::directory_entry& e : fsys::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".~lock.", 0) != 0 || name.back() != '#' || !OwnEntry(e.path(), S_IFREG)) continue;
    // "name,user,host,date,<the profile's URL>;": that URL whole, or a
    // folder below it.
    std::ifstream in(e.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.rfind("," + url);
    if (at == std::string::npos) continue;
    const size_t after = at + 1 + url.size();
    if (after == text.size() || text[after] == ';' || text[after] == '/' || text[after] == '\n')
      fsys::remove(e.path(), ec);
  }
}

int EndLeftOffices() {
  int ended = 0;
  for (const auto& [profile, processes] : OfficesByProfile()) {
    const std::optional<ProfileOwner> owner = ProfileOwner::OfProfile(profile);
    if (!owner || owner->Runs()) continue;
    // Where it may have left lock files: its working folder, its documents'.
    std::set<fsys::path> folders;
    for (const process::ProcessInfo& p : processes) {
      std::error_code ec;
      const fsys::path cwd = fsys::read_symlink("/proc/" + std::to_string(p.pid) + "/cwd", ec);
      if (!ec) folders.insert(cwd);
      for (size_t i = 1; i < p.commandLine.size(); ++i) {
        const fsys::path argument = p.commandLine[i];
        if (argument.is_absolute() && fsys::is_regular_file(argument, ec)) folders.insert(argument.parent_path());
      }
    }
    // Listed anew each time: a soffice.bin that restarts itself has a new id.
    const auto running = [&profile] {
      std::vector<pid_t> still;
      const std::map<fsys::path, std::vector<process::ProcessInfo>> now = OfficesByProfile();
      if (const auto found = now.find(profile); found != now.end())
        for (const process::ProcessInfo& p : found->second) still.push_back(p.pid);
      return still;
    };
    const auto send = [&](int signal) {
      for (pid_t pid : running()) ::kill(pid, signal);
    };
    if (!EndOffice(running, send)) continue;
    ++ended;
    for (const fsys::path& folder : folders) RemoveOfficeLocks(folder, profile);
    RemoveProfile(profile);
  }
  // The profiles of ended owners whose LibreOffice has ended too.
  const std::map<fsys::path, std::vector<process::ProcessInfo>> inUse = OfficesByProfile();
  std::error_code ec;
  fsys::path temp = fsys::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  for (const fsys::directory_entry& e : fsys::directory_iterator(temp, ec)) {
    const std::optional<ProfileOwner> owner = ProfileOwner::OfProfile(e.path());
    if (owner && !owner->Runs() && !inUse.count(e.path())) RemoveProfile(e.path());
  }
  return ended;
}

}  // namespace platform::desktop
