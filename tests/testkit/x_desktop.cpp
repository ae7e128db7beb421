#include "tests/testkit/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <regex>

#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace velmora::test {

DesktopClient::DesktopClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

DesktopClient::~DesktopClient() {
  if (display_) XCloseDisplay(display_);
}

unsigned long DesktopClient::Make(const std::string& type, bool framed) {
  if (!display_) return 0;
  const Window root = DefaultRootWindow(display_);
  Window parent = root;
  if (framed) {
    parent = XCreateSimpleWindow(display_, root, 0, 0, kScreenWidth, kScreenHeight, 0, 0, 0);
    XMapWindow(display_, parent);
  }
  const Window w = XCreateSimpleWindow(display_, parent, 0, 0, kScreenWidth, kScreenHeight, 0, 0, 0x336699);
  if (!type.empty()) {
    const Atom value = XInternAtom(display_, type.c_str(), False);
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }
  XMapWindow(display_, w);
  XSync(display_, False);
  return w;
}

std::string MapState(unsigned long window) {
  std::string out;
  if (Run({"xwininfo", "-id", std::to_string(window)}, &out) != 0) return "";
  std::smatch state;
  if (!std::regex_search(out, state, std::regex("Map State:\\s+(\\w+)"))) return "";
  return state[1].str();
}

bool WaitForMapState(unsigned long window, const std::string& state) {
  return WaitFor([&] { return MapState(window) == state; });
}

}  // namespace velmora::test
