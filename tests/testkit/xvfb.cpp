#include "tests/testkit/xvfb.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/testkit/temp_root.h"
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
  char folder[] = "/tmp/velmora-xvfb-XXXXXX";
  if (!mkdtemp(folder)) return;
  framebufferFolder_ = folder;
  Start(firstDisplay, count, [&](int n) {
    return std::vector<std::string>{"/usr/bin/Xvfb", ":" + std::to_string(n), "-nolisten", "tcp", "-r", "-screen", "0",
                                    screen, "-fbdir", framebufferFolder_};
  });
  if (process_) framebuffer_ = framebufferFolder_ + "/Xvfb_screen0";
}

XvfbServer::XvfbServer(int firstDisplay, int count, const std::function<std::vector<std::string>(int)>& serverArgs) {
  Start(firstDisplay, count, serverArgs);
}

void XvfbServer::Start(int firstDisplay, int count, const std::function<std::vector<std::string>(int)>& serverArgs) {
  for (int n = firstDisplay; n < firstDisplay + count && !process_; ++n) {
    // A lock left by a server that is gone is stale: the server clears it itself.
    if (Alive(LockHolder(n))) continue;
    const std::string number = std::to_string(n);
    auto p = platform::process::Start(serverArgs(n));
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
  if (process_) {
    // A polite stop lets the server remove its socket and lock file.
    kill(process_->pid(), SIGTERM);
    if (process_->Wait(5000) != platform::process::kWaitObject0) {
      process_->Terminate();
      process_->Wait(5000);
    }
  }
  std::error_code ec;
  if (!framebufferFolder_.empty()) std::filesystem::remove_all(framebufferFolder_, ec);
}

DummyXorgServer::DummyXorgServer(int firstDisplay, int count, const std::vector<std::string>& modes) {
  char folder[] = "/tmp/velmora-xorg-XXXXXX";
  if (!mkdtemp(folder) || modes.empty()) return;
  folder_ = folder;
  // Each mode gets a mode line of its own (a wide screen such as 1366 x 768
  // is no standard mode of the driver): 60 Hz with generous blanking.
  std::string modeNames, modeLines;
  for (const std::string& mode : modes) {
    const int w = std::atoi(mode.c_str()), h = std::atoi(mode.c_str() + mode.find('x') + 1);
    char line[200];
    std::snprintf(line, sizeof line, "  Modeline \"%s\" %.2f %d %d %d %d %d %d %d %d\n", mode.c_str(),
                  (w + 400) * (h + 30) * 60 / 1e6, w, w + 48, w + 160, w + 400, h, h + 3, h + 8, h + 30);
    modeLines += line;
    modeNames += " \"" + mode + "\"";
  }
  // The dummy driver makes its modes from the monitor's wide ranges.
  std::ofstream(folder_ + "/xorg.conf")
      << "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 65536\nEndSection\n"
      << "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n  VertRefresh 5.0 - 200.0\n" << modeLines
      << "EndSection\n"
      << "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
      << "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Modes" << modeNames << "\n"
      << "    Virtual " << modes.front().substr(0, modes.front().find('x')) << " "
      << modes.front().substr(modes.front().find('x') + 1) << "\n"
      << "  EndSubSection\nEndSection\n"
      << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n  Option \"AutoEnableDevices\" \"false\"\n"
      << "EndSection\n";
  const std::string config = folder_ + "/xorg.conf", log = folder_ + "/xorg.log", none = folder_ + "/none";
  server_.emplace(firstDisplay, count, [&](int n) {
    return std::vector<std::string>{"/usr/lib/xorg/Xorg", ":" + std::to_string(n), "-noreset", "-nolisten", "tcp", "-r", "-config", config,
                                    "-configdir", none, "-logfile", log};
  });
}

DummyXorgServer::~DummyXorgServer() {
  server_.reset();
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

std::string XrandrCurrentSize() {
  std::string out;
  if (Run({"xrandr", "--current"}, &out) != 0) return "xrandr failed: " + out;
  std::smatch m;
  return std::regex_search(out, m, std::regex("current (\\d+) x (\\d+)")) ? m[1].str() + "x" + m[2].str() : out;
}

}  // namespace velmora::test
