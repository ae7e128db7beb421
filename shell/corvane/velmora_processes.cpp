/*
 * Finds this user's Velmora processes by name and then by file identity, so that callers can test
 * for them or end them; separately, a named lock tells whether another shell is up.
 */
#include "shell/corvane/velmora_processes.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "shell/corvane/shell_folders.h"

namespace corvane {

namespace {

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // Compares file identity, so a link to the program matches too; a path that cannot be examined
  // counts as different.
  return std::filesystem::equivalent(a, b, ec);
}

std::vector<pid_t> VelmoraProcesses() {
  std::vector<pid_t> found;
  const std::filesystem::path program = VelmoraProgram();
  for (const platform::process::ProcessInfo& p : platform::process::List()) {
    if (p.pid == getpid() || p.uid != getuid()) continue;
    std::string name = platform::text::UpperAscii(p.exeName);
    if (name.find('.') == std::string::npos) name += ".EXE";
    if (name.find("VELMORA.EX") == std::string::npos) continue;
    if (SameFile(p.exePath, program)) found.push_back(p.pid);
  }
  return found;
}

}  // namespace

bool AnotherShellRuns() {
  if (platform::fs::AcquireNamedLock(kShellLockName)) return false;
  // Any other lock failure counts as no other shell.
  return platform::fs::LastError() == platform::fs::kErrorAlreadyExists;
}

bool IsVelmoraRunning() { return !VelmoraProcesses().empty(); }

int EndVelmoraProcesses() {
  int ended = 0;
  for (pid_t pid : VelmoraProcesses()) ended += platform::process::Terminate(pid) ? 1 : 0;
  return ended;
}

}  // namespace corvane
