#include "tests/testkit/xvfb.h"

#include <unistd.h>

#include <filesystem>

namespace velmora::test {

namespace fsys = std::filesystem;

XvfbServer::XvfbServer(int firstDisplay, int count) {
  for (int n = firstDisplay; n < firstDisplay + count && !process_; ++n) {
    const std::string number = std::to_string(n);
    const fsys::path socket = "/tmp/.X11-unix/X" + number;
    if (fsys::exists(socket) || fsys::exists("/tmp/.X" + number + "-lock")) continue;
    auto p = platform::process::Start({"/usr/bin/Xvfb", ":" + number, "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    if (!p) return;
    for (int i = 0; i < 100 && !fsys::exists(socket); ++i) usleep(50000);
    if (!fsys::exists(socket)) {
      p->Terminate();
      p->Wait(5000);
      continue;
    }
    process_ = *p;
    display_ = ":" + number;
  }
}

XvfbServer::~XvfbServer() {
  if (!process_) return;
  process_->Terminate();
  process_->Wait(5000);
}

}  // namespace velmora::test
