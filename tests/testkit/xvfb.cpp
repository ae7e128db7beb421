#include "tests/testkit/xvfb.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>

#include "tests/testkit/wait.h"

namespace velmora::test {

namespace {

// The process that holds display n, from its lock file; 0 when none.
pid_t LockHolder(int n) {
  std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
  long pid = 0;
  if (!(lock >> pid) || pid <= 0) return 0;
  return static_cast<pid_t>(pid);
}

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// Whether display n's socket takes a connection. Xvfb writes its lock a
// moment before it listens, and a server that was killed leaves its socket
// file behind: only a connection shows the display is there.
bool Listening(int n) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

XvfbServer::XvfbServer(int firstDisplay, int count, const std::string& screen) {
  for (int n = firstDisplay; n < firstDisplay + count && !process_; ++n) {
    // A lock left by a server that is gone is stale: Xvfb clears it itself.
    if (Alive(LockHolder(n))) continue;
    const std::string number = std::to_string(n);
    auto p = platform::process::Start({"/usr/bin/Xvfb", ":" + number, "-nolisten", "tcp", "-screen", "0", screen});
    if (!p) return;
    // Ready when the lock names this server and its socket takes a connection.
    bool ended = false;  // display taken after all
    const bool ready = WaitFor([&] {
      ended = p->Wait(0) == platform::process::kWaitObject0;
      return ended || (LockHolder(n) == p->pid() && Listening(n));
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
