// The process list from /proc and ending processes by name.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/process/process.h"
#include "platform/text/text.h"

namespace platform::process {

namespace fsys = std::filesystem;

namespace {

std::string ReadSmallFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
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

bool ReadInfo(pid_t pid, ProcessInfo& info) {
  std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream status(dir + "/status");
  if (!status) return false;
  info.pid = pid;
  std::string line, comm;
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
  if (!haveUid) return false;
  info.commandLine = SplitNul(ReadSmallFile(dir + "/cmdline"));
  std::error_code ec;
  fsys::path exe = fsys::read_symlink(dir + "/exe", ec);
  if (!ec) {
    std::string name = exe.filename().string();
    // A replaced or removed executable still names the process.
    const std::string deleted = " (deleted)";
    if (name.ends_with(deleted)) {
      name.resize(name.size() - deleted.size());
      exe = exe.parent_path() / name;
    }
    info.exePath = exe;
    info.exeName = text::Utf8ToGbkLossy(name);
  } else if (!info.commandLine.empty() && !info.commandLine[0].empty()) {
    info.exeName = text::Utf8ToGbkLossy(fsys::path(info.commandLine[0]).filename().string());
  } else {
    info.exeName = text::Utf8ToGbkLossy(comm);
  }
  return true;
}

}  // namespace

std::vector<ProcessInfo> List() {
  std::vector<ProcessInfo> list;
  DIR* proc = opendir("/proc");
  if (!proc) return list;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    ProcessInfo info;
    if (ReadInfo(static_cast<pid_t>(pid), info)) list.push_back(std::move(info));
  }
  closedir(proc);
  return list;
}

int TerminateByName(std::string_view name) {
  std::string_view wanted = WithoutExe(name);
  if (wanted.empty()) return 0;
  int ended = 0;
  uid_t me = getuid();
  for (const auto& p : List()) {
    if (p.uid != me || p.pid == getpid()) continue;
    if (!text::EqualsNoCase(WithoutExe(p.exeName), wanted)) continue;
    if (Terminate(p.pid)) ++ended;
  }
  return ended;
}

}  // namespace platform::process
