/*
 * Acts as a separate X client that makes windows, changes them and sends requests about them to
 * the window manager. One connection owns all the windows, and closing it destroys them. Requests
 * are followed by XSync, because Xlib buffers them and a test reads the result through other
 * connections. MapState takes that other way: it runs xwininfo and parses its text.
 */
#include "tests/testkit/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <regex>

#include "tests/testkit/temp_root.h"
#include "tests/testkit/wait.h"
#include "tests/testkit/xvfb.h"

namespace velmora::test {

// A failed open leaves display_ null, and each method then returns 0 or "", or does nothing.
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
    // Format 32 data is passed to Xlib as an array of longs, which fits an Atom even where a long
    // has 64 bits. The type is set before the window is mapped, so a manager finds it there when
    // it first handles the window.
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }
  XMapWindow(display_, w);
  XSync(display_, False);
  return w;
}

unsigned long DesktopClient::MakeAt(int x, int y, int width, int height, bool popup, unsigned long transientFor) {
  if (!display_) return 0;
  XSetWindowAttributes attributes{};
  // An override-redirect window is mapped without the window manager stepping in, so it gets no
  // frame and stays where it was put.
  attributes.override_redirect = popup ? True : False;
  attributes.background_pixel = popup ? 0xeeeeee : 0x336699;
  const Window w = XCreateWindow(display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
                                 static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &attributes);
  // Set before mapping, so a manager can treat the window as a dialog from the start.
  if (transientFor != 0) XSetTransientForHint(display_, w, transientFor);
  XMapWindow(display_, w);
  XSync(display_, False);
  return w;
}

void DesktopClient::Raise(unsigned long window) {
  if (!display_) return;
  XRaiseWindow(display_, window);
  XSync(display_, False);
}

void DesktopClient::MoveResize(unsigned long window, int x, int y, int width, int height) {
  if (!display_) return;
  XMoveResizeWindow(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display_, False);
}

std::string DesktopClient::Geometry(unsigned long window) {
  if (!display_) return "";
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (XGetGeometry(display_, window, &root, &x, &y, &width, &height, &border, &depth) == 0) return "";
  // XGetGeometry gives a position relative to the parent, which may be a frame, so x and y are
  // replaced by the window's own corner in root coordinates. A 200x100 window at 5,20 inside a
  // borderless frame at 100,50 reads "200x100+105+70".
  if (XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child) == 0) return "";
  return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
}

namespace {

void SendToRoot(::Display* d, unsigned long window, const char* type, long first, long second) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, type, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = first;
  e.xclient.data.l[1] = second;
  e.xclient.data.l[3] = 2;  // a pager's request, for a person
  // Sent to the root with these masks, the event reaches the client that selected them there, as a
  // window manager does. The window meant is named inside the event.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XSync(d, False);
}

}  // namespace

void DesktopClient::AskIconify(unsigned long window) {
  if (display_) SendToRoot(display_, window, "WM_CHANGE_STATE", 3 /* IconicState */, 0);
}

void DesktopClient::AskState(unsigned long window, const std::string& state) {
  if (display_)
    SendToRoot(display_, window, "_NET_WM_STATE", 1 /* add */,
               static_cast<long>(XInternAtom(display_, state.c_str(), False)));
}

std::string MapState(unsigned long window) {
  std::string out;
  // xwininfo connects to $DISPLAY, so that must be the display the window was made on.
  if (Run({"xwininfo", "-id", std::to_string(window)}, &out) != 0) return "";
  std::smatch state;
  if (!std::regex_search(out, state, std::regex("Map State:\\s+(\\w+)"))) return "";
  return state[1].str();
}

bool WaitForMapState(unsigned long window, const std::string& state) {
  // Each poll starts a new xwininfo. An empty state would match a failed run.
  return WaitFor([&] { return MapState(window) == state; });
}

}  // namespace velmora::test
