// Finding and ending a whole tree of processes by the parent links in /proc.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/process/process.h"

namespace platform::process {
namespace {

// A full pass stops what the previous one missed; only processes started
// between two passes are missed again, so a few passes stop any tree. The
// bound is for a tree that forks faster than it can be listed.
constexpr int kStopPasses = 64;

// Parent of a running process from /proc/<pid>/stat ("pid (comm) state
// ppid ..."); false when it is gone or has ended.
bool ReadParent(pid_t pid, pid_t* parent) {
  const std::string text = ProcFileText(pid, "stat");
  // The command name may hold blanks and ")"; the fields after it cannot.
  const size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size() || text[close + 1] != ' ' || text[close + 3] != ' ')
    return false;
  const char state = text[close + 2];
  if (state == 'Z' || state == 'X' || state == 'x') return false;
  *parent = static_cast<pid_t>(std::strtol(text.c_str() + close + 4, nullptr, 10));
  return true;
}

// Every running process of /proc with its parent.
std::unordered_map<pid_t, pid_t> Parents() {
  std::unordered_map<pid_t, pid_t> parents;
  DIR* proc = opendir("/proc");
  if (!proc) return parents;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    pid_t parent = 0;
    if (pid > 0 && *end == '\0' && ReadParent(static_cast<pid_t>(pid), &parent))
      parents[static_cast<pid_t>(pid)] = parent;
  }
  closedir(proc);
  return parents;
}

// Sends the signal to pid while it is still the process that was listed
// below the tree: by a pidfd where the kernel has them, so that a number
// used again by an unrelated process is never signalled.
void SignalListed(pid_t pid, const std::unordered_set<pid_t>& tree, int signal) {
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) {
    if (errno == ENOSYS) kill(pid, signal);
    return;
  }
  pid_t parent = 0;
  if (ReadParent(pid, &parent) && tree.count(parent)) syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0);
  close(pidfd);
}

}  // namespace

std::string ProcFileText(pid_t pid, std::string_view name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + std::string(name);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[4096];
  const ssize_t n = read(fd, text, sizeof text);
  close(fd);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : "";
}

std::vector<pid_t> Descendants(pid_t root) {
  const std::unordered_map<pid_t, pid_t> parents = Parents();
  std::unordered_map<pid_t, std::vector<pid_t>> children;
  for (const auto& [pid, parent] : parents) children[parent].push_back(pid);
  std::vector<pid_t> below;
  std::vector<pid_t> open = {root};
  std::unordered_set<pid_t> seen = {root};
  while (!open.empty()) {
    const pid_t pid = open.back();
    open.pop_back();
    const auto found = children.find(pid);
    if (found == children.end()) continue;
    for (pid_t child : found->second) {
      if (!seen.insert(child).second) continue;
      below.push_back(child);
      open.push_back(child);
    }
  }
  return below;
}

std::vector<pid_t> GroupMembers(pid_t group) {
  std::vector<pid_t> members;
  DIR* proc = opendir("/proc");
  if (!proc) return members;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    // "pid (comm) state ppid pgrp ...": the fields after the name.
    const std::string text = ProcFileText(static_cast<pid_t>(pid), "stat");
    const size_t close = text.rfind(')');
    char state = 0;
    int parent = 0, pgrp = 0;
    if (close == std::string::npos || std::sscanf(text.c_str() + close + 1, " %c %d %d", &state, &parent, &pgrp) != 3)
      continue;
    if (pgrp == group && state != 'Z' && state != 'X' && state != 'x') members.push_back(static_cast<pid_t>(pid));
  }
  closedir(proc);
  return members;
}

bool EndTree(pid_t root) {
  if (root <= 1 || root == getpid() || kill(root, 0) != 0) return false;
  // Everything listed so far, root included: a process is signalled only
  // while its parent is one of them.
  std::unordered_set<pid_t> tree = {root};
  for (int pass = 0; pass < kStopPasses; ++pass) {
    bool fresh = false;
    for (pid_t pid : Descendants(root)) {
      if (!tree.insert(pid).second) continue;
      fresh = true;
      SignalListed(pid, tree, SIGSTOP);
    }
    if (!fresh) break;
  }
  for (pid_t pid : Descendants(root)) {
    tree.insert(pid);
    SignalListed(pid, tree, SIGKILL);
  }
  // Last: while root lives, what loses its parent comes to root (the keeper
  // of a contained tree is a subreaper), not to init.
  return kill(root, SIGKILL) == 0;
}

}  // namespace platform::process
