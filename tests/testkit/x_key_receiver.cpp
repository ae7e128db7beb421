/*
 * Opens a second X connection with a small focused window and reports which typed keys reach it.
 * Type sends the combination and the closing "z" in one xdotool run, then reads key presses off
 * the connection until "z" appears. CanGrabEscape uses the same connection to probe for another
 * client's grab.
 */
#include "tests/testkit/x_key_receiver.h"

// gtest before Xlib, whose macros (None) break gtest's names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>

#include "platform/desktop/x11_error_trap.h"
#include "tests/testkit/temp_root.h"

namespace velmora::test {

KeyReceiver::KeyReceiver(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) return;
  window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
  XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask);
  XMapWindow(display_, window_);
  // XSetInputFocus fails with BadMatch on a window that is not viewable, so the map request has to
  // be processed by the server first.
  XSync(display_, False);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  XSync(display_, False);
}

KeyReceiver::~KeyReceiver() {
  if (display_) XCloseDisplay(display_);
}

std::vector<std::string> KeyReceiver::Type(const std::string& combo) {
  std::vector<std::string> pressed;
  std::vector<std::string> argv = {"xdotool", "key"};
  if (!combo.empty()) argv.push_back(combo);
  argv.push_back("z");
  if (Run(argv) != 0) {
    ADD_FAILURE() << "xdotool failed";
    return pressed;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type != KeyPress) continue;
      const KeySym sym = XLookupKeysym(&event.xkey, 0);
      if (sym == XK_z) return pressed;
      // A press of "alt+space" also delivers the Alt key itself; only "space" is to be reported.
      if (sym == XK_Control_L || sym == XK_Alt_L || sym == XK_Shift_L || sym == XK_Meta_L) continue;
      const char* name = XKeysymToString(sym);
      pressed.push_back(name ? name : "?");
    }
    // The event queue is empty here, so this sleeps until the server sends something. The 200 ms
    // limit lets the loop look at its deadline again.
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    poll(&fd, 1, 200);
  }
  ADD_FAILURE() << "\"z\" never arrived after " << combo;
  return pressed;
}

bool KeyReceiver::CanGrabEscape() {
  // The process's key grab thread swaps the error handler too: one trap
  // at a time.
  platform::desktop::X11ErrorTrap trap(display_);
  const KeyCode code = XKeysymToKeycode(display_, XK_Escape);
  XGrabKey(display_, code, AnyModifier, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
  // BadAccess is the server's answer when another client already holds the same key and modifiers;
  // a different error does not count as held.
  const bool failed = trap.Errors() > 0 && trap.LastErrorCode() == BadAccess;
  XUngrabKey(display_, code, AnyModifier, DefaultRootWindow(display_));
  return !failed;
}

}  // namespace velmora::test
