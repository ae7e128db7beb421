#include "platform/desktop/office_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/office_profile.h"
#include "platform/fs/entries_at.h"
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
bool RunsById(pid_t pid) {
  const std::string stat = process::ProcFileText(pid, "stat");
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' && stat[close + 2] != 'X';
}

// A process held by a pidfd taken before anything about it is read: while
// it has not ended, its id is its own, so what /proc says of that id is
// said of it; and a signal sent through the pidfd reaches it or nothing,
// never a process given the id after it ended. Without pidfds (a kernel
// before 5.3) it goes by the id.
class HeldProcess {
 public:
  explicit HeldProcess(pid_t pid) : pid_(pid), fd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))) {
    byId_ = fd_ < 0 && errno == ENOSYS;
  }
  ~HeldProcess() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;
  pid_t pid() const { return pid_; }
  // Not ended (a zombie has: its pidfd reads as ready).
  bool Runs() const {
    if (byId_) return RunsById(pid_);
    pollfd ready{fd_, POLLIN, 0};
    return fd_ >= 0 && ::poll(&ready, 1, 0) == 0;
  }
  void Signal(int signal) const {
    if (byId_)
      ::kill(pid_, signal);
    else if (fd_ >= 0)
      ::syscall(SYS_pidfd_send_signal, fd_, signal, nullptr, 0);
  }

 private:
  pid_t pid_;
  int fd_;
  bool byId_ = false;
};

// The folder of Velmora's temporary folder that a LibreOffice's profile
// lies in, by its name there (a question's profile itself, the converter's
// folder around its profile), and the process that made it.
struct OfficeFolder {
  std::string name;
  ProfileOwner owner;
};

// A LibreOffice process on such a folder, held, and what was read of it
// once it was.
struct OfficeProcess {
  std::shared_ptr<const HeldProcess> held;
  OfficeFolder folder;
  fsys::path profile;
  std::vector<std::string> commandLine;
  fsys::path workFolder;
};

// What one sweep goes by: Velmora's temporary folder and the executables
// of the LibreOffice installed (the one PATH gives, as Velmora starts it:
// its program folder's soffice.bin and oosplash).
class Sweep {
 public:
  Sweep() : temp_(OfficeTempRoot().lexically_normal()) {
    if (temp_.filename().empty()) temp_ = temp_.parent_path();
    for (const char* name : {"soffice", "libreoffice"}) {
      const std::optional<std::string> program = FindInPath(name);
      std::error_code ec;
      const fsys::path real = program ? fsys::canonical(*program, ec) : fsys::path();
      if (real.empty() || ec) continue;
      executables_.insert(real.parent_path() / "soffice.bin");
      executables_.insert(real.parent_path() / "oosplash");
    }
  }

  // The folder a profile lies in; nullopt for a profile anywhere else.
  std::optional<OfficeFolder> FolderOf(fsys::path profile) const {
    profile = profile.lexically_normal();
    if (profile.filename().empty()) profile = profile.parent_path();
    fsys::path folder = profile;
    std::string_view prefix = kOfficeProfilePrefix;
    if (profile.filename() == kConverterProfileName) {
      folder = profile.parent_path();
      prefix = kConverterFolderPrefix;
    }
    if (folder.parent_path() != temp_) return std::nullopt;
    const std::optional<ProfileOwner> owner = ProfileOwner::OfFolder(folder, prefix);
    if (!owner) return std::nullopt;
    return OfficeFolder{folder.filename().string(), *owner};
  }

  // Velmora's LibreOffice processes of this user that run now. held keeps
  // the pidfds across calls: a process already held is not taken again.
  std::vector<OfficeProcess> Offices(std::map<pid_t, std::shared_ptr<const HeldProcess>>& held) const {
    std::vector<OfficeProcess> found;
    for (const process::ProcessInfo& listed : process::List()) {
      if (!FolderOfProcess(listed)) continue;
      std::shared_ptr<const HeldProcess>& holder = held[listed.pid];
      if (!holder || !holder->Runs()) holder = std::make_shared<const HeldProcess>(listed.pid);
      // Read again now that it is held, and taken only if it still runs:
      // then all that was read is of this process.
      const std::optional<process::ProcessInfo> info = process::InfoOf(listed.pid);
      std::error_code ec;
      fsys::path cwd = fsys::read_symlink("/proc/" + std::to_string(listed.pid) + "/cwd", ec);
      if (ec) cwd.clear();
      if (!info || !holder->Runs()) continue;
      std::optional<OfficeFolder> folder = FolderOfProcess(*info);
      if (!folder) continue;
      found.push_back({holder, std::move(*folder), ProfileOfCommandLine(info->commandLine), info->commandLine, cwd});
    }
    return found;
  }

  // Removes the folders in the temporary folder that a prefix names as
  // made by an owner now ended, but those in use.
  void RemoveEndedOwners(std::initializer_list<std::string_view> prefixes, const std::set<std::string>& inUse) const {
    std::error_code ec;
    for (const fsys::directory_entry& e : fsys::directory_iterator(temp_, ec)) {
      const std::string name = e.path().filename().string();
      for (std::string_view prefix : prefixes) {
        const std::optional<ProfileOwner> owner = ProfileOwner::OfFolder(name, prefix);
        if (!owner) continue;
        if (!owner->Runs() && !inUse.count(name)) Remove(name);
        break;
      }
    }
  }

  // Removes the folder of that name in the temporary folder: only a folder
  // of this user's (a link there is no folder), never reached through a link.
  void Remove(const std::string& name) const {
    const int temp = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (temp < 0) return;
    struct stat st {};
    if (::fstatat(temp, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
      fs::RemoveEntryAt(temp, name.c_str());
    ::close(temp);
  }

 private:
  std::optional<OfficeFolder> FolderOfProcess(const process::ProcessInfo& p) const {
    if (p.uid != ::getuid() || p.pid == ::getpid() || !executables_.count(p.exePath)) return std::nullopt;
    return FolderOf(ProfileOfCommandLine(p.commandLine));
  }

  fsys::path temp_;
  std::set<fsys::path> executables_;
};

constexpr std::string_view kQuestionOwnerVariable = "VELMORA_QUESTION_OWNER=";

// The owner a process's environment names (QuestionOwnerEntry); nullopt
// when it names none.
std::optional<ProfileOwner> QuestionOwnerOf(pid_t pid) {
  const std::string environment = process::ProcFileText(pid, "environ");
  for (size_t at = 0; at < environment.size();) {
    size_t end = environment.find('\0', at);
    if (end == std::string::npos) end = environment.size();
    const std::string_view entry = std::string_view(environment).substr(at, end - at);
    at = end + 1;
    if (entry.substr(0, kQuestionOwnerVariable.size()) != kQuestionOwnerVariable) continue;
    const std::string_view value = entry.substr(kQuestionOwnerVariable.size());
    const size_t dash = value.find('-');
    ProfileOwner owner;
    if (dash == std::string_view::npos) return std::nullopt;
    const auto p = std::from_chars(value.data(), value.data() + dash, owner.pid);
    const auto s = std::from_chars(value.data() + dash + 1, value.data() + value.size(), owner.start);
    if (p.ec != std::errc() || p.ptr != value.data() + dash || s.ec != std::errc() ||
        s.ptr != value.data() + value.size() || owner.pid <= 0)
      return std::nullopt;
    return owner;
  }
  return std::nullopt;
}

// A path as a value in a D-Bus address, where every byte but
// [-0-9A-Za-z_/.*] is %XX: the file URL's encoding, with "~" escaped too.
std::string BusAddressValue(const fsys::path& path) {
  const std::string url = FileUrl(path);
  std::string value;
  for (char c : std::string_view(url).substr(std::string_view("file://").size()))
    value += c == '~' ? std::string("%7E") : std::string(1, c);
  return value;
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

bool EndOfficeGroup(pid_t group) {
  if (group <= 1) return false;
  return EndOffice([group] { return process::GroupMembers(group); }, [group](int signal) { ::kill(-group, signal); });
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
  const Sweep sweep;
  std::map<pid_t, std::shared_ptr<const HeldProcess>> held;
  std::map<std::string, std::vector<OfficeProcess>> byFolder;
  for (OfficeProcess& p : sweep.Offices(held)) byFolder[p.folder.name].push_back(std::move(p));
  int ended = 0;
  for (const auto& [folderName, processes] : byFolder) {
    if (processes.front().folder.owner.Runs()) continue;
    const std::string name = folderName;
    const fsys::path profile = processes.front().profile;
    // Where it may have left lock files: its working folder, its documents'.
    std::set<fsys::path> folders;
    for (const OfficeProcess& p : processes) {
      if (!p.workFolder.empty()) folders.insert(p.workFolder);
      for (size_t i = 1; i < p.commandLine.size(); ++i) {
        const fsys::path argument = p.commandLine[i];
        std::error_code ec;
        if (argument.is_absolute() && fsys::is_regular_file(argument, ec)) folders.insert(argument.parent_path());
      }
    }
    // Listed anew each time: a soffice.bin that restarts itself has a new id.
    const auto running = [&] {
      std::vector<pid_t> still;
      for (const OfficeProcess& p : sweep.Offices(held))
        if (p.folder.name == name) still.push_back(p.held->pid());
      return still;
    };
    const auto send = [&](int signal) {
      for (const OfficeProcess& p : sweep.Offices(held))
        if (p.folder.name == name) p.held->Signal(signal);
    };
    if (!EndOffice(running, send)) continue;
    ++ended;
    for (const fsys::path& folder : folders) RemoveOfficeLocks(folder, profile);
    sweep.Remove(name);
  }
  // The folders of ended owners that nothing runs on any more: one that a
  // process of any user names in its command line stays.
  std::set<std::string> inUse;
  for (const process::ProcessInfo& p : process::List())
    if (const std::optional<OfficeFolder> folder = sweep.FolderOf(ProfileOfCommandLine(p.commandLine)))
      inUse.insert(folder->name);
  sweep.RemoveEndedOwners({kOfficeProfilePrefix, kConverterFolderPrefix}, inUse);
  return ended;
}

std::string QuestionOwnerEntry(const ProfileOwner& owner) {
  return std::string(kQuestionOwnerVariable) + std::to_string(owner.pid) + "-" + std::to_string(owner.start);
}

std::string QuestionOwnerEntry() {
  const std::optional<ProfileOwner> self = ProfileOwner::Of(::getpid());
  return self ? QuestionOwnerEntry(*self) : std::string();
}

std::optional<std::vector<std::string>> OwnInstanceEntries() {
  const std::optional<fsys::path> folder = MakeOwnedTempFolder(kQuestionRuntimePrefix);
  if (!folder) return std::nullopt;
  std::vector<std::string> entries = {"XDG_RUNTIME_DIR=" + folder->string()};
  // Where GLib and libdbus look for the session bus when none is named.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((!bus || !*bus) && runtime && *runtime) {
    const fsys::path socket = fsys::path(runtime) / "bus";
    struct stat st {};
    if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
      entries.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + BusAddressValue(socket));
  }
  return entries;
}

int EndLeftQuestionPrograms() {
  std::map<pid_t, std::shared_ptr<const HeldProcess>> held;
  // Listed anew each time, held before their environment is read.
  const auto left = [&] {
    std::vector<pid_t> found;
    for (const process::ProcessInfo& listed : process::List()) {
      if (listed.uid != ::getuid() || listed.pid == ::getpid()) continue;
      std::shared_ptr<const HeldProcess>& holder = held[listed.pid];
      if (!holder || !holder->Runs()) holder = std::make_shared<const HeldProcess>(listed.pid);
      const std::optional<ProfileOwner> owner = QuestionOwnerOf(listed.pid);
      const std::optional<process::ProcessInfo> info = process::InfoOf(listed.pid);
      if (!owner || owner->Runs() || !info || info->uid != ::getuid() || !holder->Runs()) continue;
      found.push_back(listed.pid);
    }
    return found;
  };
  const size_t count = left().size();
  if (count > 0) {
    EndOffice(left, [&](int signal) {
      for (pid_t pid : left()) held[pid]->Signal(signal);
    });
  }
  Sweep().RemoveEndedOwners({kQuestionRuntimePrefix}, {});
  return static_cast<int>(count);
}

}  // namespace platform::desktop
