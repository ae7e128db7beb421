#include "tests/testkit/xvfb.h"

#include <signal.h>
#include <cerrno>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/testkit/wait.h"

namespace velmora::test {

namespace fsys = std::filesystem;

namespace {

// The process that holds display n, from its lock file; 0 when none.
pid_t LockHolder(int n) {
  std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
  long pid = 0;
  if (!(lock >> pid) || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

XvfbServer::XvfbServer(int firstDisplay, int count) {
  for (int n = firstDisplay; n < firstDisplay + count && !process_; ++n) {
    // A lock left by a server that is gone is stale: Xvfb clears it itself.
    if (Alive(LockHolder(n))) continue;
    const std::string number = std::to_string(n);
    auto p = platform::process::Start({"/usr/bin/Xvfb", ":" + number, "-nolisten", "tcp", "-screen", "0", std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"});
    if (!p) return;
    // Ready when the lock names this server and its socket is there.
    bool ended = false;  // display taken after all
    const bool ready = WaitFor([&] {
      ended = p->Wait(0) == platform::process::kWaitObject0;
      return ended || (LockHolder(n) == p->pid() && fsys::exists("/tmp/.X11-unix/X" + number));
    }) && !ended;
    if (!ready) {
      kill(p->pid(), SIGTERM);
      if (p->Wait(5000) != platform::process::kWaitObject0) p->Terminate(), p->Wait(5000);
      continue;
    }
    process_ = *p;
    display_ = ":" + number;
  }
}

XvfbServer::~XvfbServer() {
  if (!process_) return;
  // A polite stop lets the server remove its socket and lock file.
  kill(process_->pid(), SIGTERM);
  if (process_->Wait(5000) != platform::process::kWaitObject0) {
    process_->Terminate();
    process_->Wait(5000);
  }
}

}  // namespace velmora::test
