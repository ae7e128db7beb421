// An Xvfb display of a test's own, stopped when the object goes.
//
// Displays are taken from a range the caller names, so that test programs
// running side by side do not race for the same number; a display held by a
// running server is passed over, a stale lock is left to Xvfb to clear.
// Keys do not repeat on a test display: on a loaded machine the press and
// the release a test sends may be far apart, and a repeat would press the
// key again in whatever window has the keys by then.
// Xvfb keeps its screen in a file of a folder of its own (framebuffer.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"

namespace velmora::test {

// The screen the windows are made for: every test display has its size.
inline constexpr int kScreenWidth = 1024, kScreenHeight = 768;

class XvfbServer {
 public:
  // Tries displays firstDisplay .. firstDisplay + count - 1; screen is
  // Xvfb's "WxHxD".
  explicit XvfbServer(int firstDisplay, int count = 20, const std::string& screen = "1024x768x24");
  // An X server of another program: serverArgs(n) is the command line
  // that runs it on display n.
  XvfbServer(int firstDisplay, int count, const std::function<std::vector<std::string>(int)>& serverArgs);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool running() const { return process_.has_value(); }
  // ":N", for DISPLAY.
  const std::string& display() const { return display_; }
  // The server's process, 0 when none.
  pid_t pid() const { return process_ ? process_->pid() : 0; }
  // The XWD file that holds the screen of an Xvfb started with a screen
  // size; "" for another server.
  const std::string& framebuffer() const { return framebuffer_; }

 private:
  void Start(int firstDisplay, int count, const std::function<std::vector<std::string>(int)>& serverArgs);

  std::optional<platform::process::Process> process_;
  std::string display_, framebufferFolder_, framebuffer_;
};

// Xorg with the dummy video driver, whose output offers real display modes
// through RandR (Xvfb offers only its one screen size): the screen starts at
// the first of `modes` ("1366x768") and offers all of them. Run as root.
class DummyXorgServer {
 public:
  DummyXorgServer(int firstDisplay, int count, const std::vector<std::string>& modes);
  ~DummyXorgServer();
  bool running() const { return server_ && server_->running(); }
  const std::string& display() const { return server_->display(); }

 private:
  std::string folder_;
  std::optional<XvfbServer> server_;
};

// The current size of $DISPLAY's screen as xrandr prints it ("1366x768"),
// or what xrandr said when it printed none.
std::string XrandrCurrentSize();

}  // namespace velmora::test
