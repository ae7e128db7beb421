// The process list from /proc and ending processes by name.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <tuple>
#include <utility>

#include "platform/process/process.h"
#include "platform/text/text.h"

namespace platform::process {

namespace fsys = std::filesystem;

namespace {

// The whole of a small /proc file with plain system calls ("" when it
// cannot be read): the kill list reads hundreds of them per pass.
std::string ReadSmallFile(const std::string& path) {
  std::string data;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return data;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    data.append(buffer, static_cast<size_t>(n));
    // /proc gives all it has up to the size asked for: a shorter read is
    // the end, and asking again would only cost a system call.
    if (static_cast<size_t>(n) < sizeof buffer) break;
  }
  ::close(fd);
  return data;
}

// Where a /proc/<pid>/exe link points, with one system call.
bool ReadExeLink(const std::string& dir, fsys::path& exe) {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink((dir + "/exe").c_str(), buffer, sizeof buffer);
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buffer)) return false;
  exe = std::string(buffer, static_cast<size_t>(n));
  return true;
}

std::vector<std::string> SplitNul(const std::string& data) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\0', start);
    if (end == std::string::npos) end = data.size();
    parts.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// A name compared without a final ".exe": "WINWORD.EXE" matches "winword".
std::string_view WithoutExe(std::string_view name) {
  if (name.size() > 4 && text::EqualsNoCase(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  return name;
}

// Reads pid, parent and real uid from /proc/<pid>/status, and the kernel's
// short name for ExeName. False when the process is gone.
bool ReadStatus(pid_t pid, const std::string& dir, ProcessInfo& info, std::string& comm) {
  std::istringstream status(ReadSmallFile(dir + "/status"));
  info.pid = pid;
  std::string line;
  bool haveUid = false;
  while (std::getline(status, line)) {
    if (line.rfind("Name:", 0) == 0) {
      comm = line.substr(5);
      comm.erase(0, comm.find_first_not_of(" \t"));
    } else if (line.rfind("PPid:", 0) == 0) {
      info.parentPid = static_cast<pid_t>(std::strtol(line.c_str() + 5, nullptr, 10));
    } else if (line.rfind("Uid:", 0) == 0) {
      info.uid = static_cast<uid_t>(std::strtoul(line.c_str() + 4, nullptr, 10));
      haveUid = true;
    }
  }
  return haveUid;
}

// The path and GBK name of the executable a /proc/<pid>/exe link points to.
// A replaced or removed executable still names the process.
std::pair<fsys::path, std::string> ExeName(fsys::path exe) {
  std::string name = exe.filename().string();
  const std::string deleted = " (deleted)";
  if (name.ends_with(deleted)) {
    name.resize(name.size() - deleted.size());
    exe = exe.parent_path() / name;
  }
  return {exe, text::Utf8ToGbkLossy(name)};
}

// The name of a process whose executable link cannot be read: the first
// word of its command line, else the kernel's short name.
std::string FallbackName(const std::vector<std::string>& commandLine, const std::string& comm) {
  if (!commandLine.empty() && !commandLine[0].empty())
    return text::Utf8ToGbkLossy(fsys::path(commandLine[0]).filename().string());
  return text::Utf8ToGbkLossy(comm);
}

// The executable's name and path: the file /proc/<pid>/exe points to, else
// the fallback name above.
void ReadExe(const std::string& dir, const std::string& comm, ProcessInfo& info) {
  fsys::path exe;
  if (ReadExeLink(dir, exe))
    std::tie(info.exePath, info.exeName) = ExeName(exe);
  else
    info.exeName = FallbackName(info.commandLine, comm);
}

bool ReadInfo(pid_t pid, ProcessInfo& info) {
  std::string dir = "/proc/" + std::to_string(pid);
  std::string comm;
  if (!ReadStatus(pid, dir, info, comm)) return false;
  info.commandLine = SplitNul(ReadSmallFile(dir + "/cmdline"));
  ReadExe(dir, comm, info);
  return true;
}

// Calls visit(pid) for every process directory of /proc; false when /proc
// cannot be listed.
template <typename Visit>
bool ForEachPid(Visit visit) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    visit(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return true;
}

}  // namespace

std::vector<ProcessInfo> List() {
  std::vector<ProcessInfo> list;
  ForEachPid([&](pid_t pid) {
    ProcessInfo info;
    if (ReadInfo(pid, info)) list.push_back(std::move(info));
  });
  return list;
}

std::optional<ProcessInfo> InfoOf(pid_t pid) {
  ProcessInfo info;
  if (pid <= 0 || !ReadInfo(pid, info)) return std::nullopt;
  return info;
}

int TerminateByName(std::string_view name) { return TerminateByNames({name}); }

int TerminateByNames(const std::vector<std::string_view>& names, bool* listTaken) {
  if (listTaken) *listTaken = true;
  std::vector<std::string_view> wanted;
  for (std::string_view name : names)
    if (!WithoutExe(name).empty()) wanted.push_back(WithoutExe(name));
  if (wanted.empty()) return 0;
  int ended = 0;
  const uid_t me = getuid();
  const pid_t self = getpid();
  // One pass over /proc. The name comes first: the executable's link is one
  // system call, and the status is read only for a name on the list or a
  // process without a readable link (the same processes as List() gives).
  auto listed = [&](std::string_view exeName) {
    for (std::string_view name : wanted)
      if (text::EqualsNoCase(WithoutExe(exeName), name)) return true;
    return false;
  };
  const bool taken = ForEachPid([&](pid_t pid) {
    if (pid == self) return;
    std::string dir = "/proc/" + std::to_string(pid), comm;
    ProcessInfo info;
    fsys::path exe;
    const bool linked = ReadExeLink(dir, exe);
    if (linked && !listed(ExeName(exe).second)) return;
    if (!ReadStatus(pid, dir, info, comm) || info.uid != me) return;
    if (!linked) {
      // Kernel threads (children of kthreadd, pid 2) have no command line.
      const bool kernelThread = pid == 2 || info.parentPid == 2;
      if (!kernelThread) info.commandLine = SplitNul(ReadSmallFile(dir + "/cmdline"));
      if (!listed(FallbackName(info.commandLine, comm))) return;
    }
    if (Terminate(pid)) ++ended;
  });
  if (listTaken) *listTaken = taken;
  return ended;
}

}  // namespace platform::process
