#include "platform/desktop/x11_error_trap.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace platform::desktop {

namespace {

// Held from a trap's setting to its end; recursive for nested traps.
std::recursive_mutex& HandlerMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

thread_local X11ErrorTrap* tTrap = nullptr;
// The handler before the outermost trap: set under HandlerMutex, read by
// the handler on any thread.
std::atomic<XErrorHandler> gOutside{nullptr};

}  // namespace

struct X11ErrorTrapHandler {
  static int Handle(Display* display, XErrorEvent* event) {
    if (X11ErrorTrap::Note(display, event->error_code)) return 0;
    // Not expected here: as if no trap were set.
    const XErrorHandler outside = gOutside.load();
    return outside ? outside(display, event) : 0;
  }
};

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(tTrap) {
  HandlerMutex().lock();
  // Errors of earlier requests are not this trap's.
  XSync(display_, False);
  const XErrorHandler previous = XSetErrorHandler(&X11ErrorTrapHandler::Handle);
  if (previous != &X11ErrorTrapHandler::Handle) gOutside = previous;
  previous_ = reinterpret_cast<void (*)()>(previous);
  tTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  tTrap = outer_;
  XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
  HandlerMutex().unlock();
}

int X11ErrorTrap::Errors() {
  XSync(display_, False);
  return errors_;
}

int X11ErrorTrap::LastErrorCode() {
  XSync(display_, False);
  return lastErrorCode_;
}

bool X11ErrorTrap::Note(Display* display, int errorCode) {
  for (X11ErrorTrap* trap = tTrap; trap; trap = trap->outer_) {
    if (trap->display_ != display) continue;
    ++trap->errors_;
    trap->lastErrorCode_ = errorCode;
    return true;
  }
  return false;
}

}  // namespace platform::desktop
