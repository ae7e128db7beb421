#include "tests/testkit/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>

#include "tests/testkit/wait.h"

namespace velmora::test {
namespace {

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The window _NET_SUPPORTING_WM_CHECK names on the root, when it exists:
// a manager that has ended leaves no such window behind.
bool ManagerChecksIn() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  XErrorHandler old = XSetErrorHandler(IgnoreErrors);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool ok = false;
  if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                         XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
      data != nullptr && type == XA_WINDOW && count == 1) {
    XWindowAttributes a;
    ok = XGetWindowAttributes(d, *reinterpret_cast<Window*>(data), &a) != 0;
  }
  if (data != nullptr) XFree(data);
  XSync(d, False);
  XSetErrorHandler(old);
  XCloseDisplay(d);
  return ok;
}

// A manager that ends leaves its lists on the root; without them the
// display is again one no manager runs on.
void ClearRoot() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  // The desktops too: a manager started next takes them over from the
  // root in place of its own configuration's.
  for (const char* name : {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED",
                           "_NET_SUPPORTING_WM_CHECK", "_NET_NUMBER_OF_DESKTOPS", "_NET_CURRENT_DESKTOP",
                           "_NET_DESKTOP_NAMES", "_NET_DESKTOP_LAYOUT", "_NET_SHOWING_DESKTOP"})
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False));
  XSync(d, False);
  XCloseDisplay(d);
}

}  // namespace

WindowManager::WindowManager(const std::string& program, const std::string& configFile) {
  std::vector<std::string> command = {program, "--sm-disable"};
  if (!configFile.empty()) command.insert(command.end(), {"--config-file", configFile});
  process_ = platform::process::Start(command);
  if (process_ && !WaitFor(ManagerChecksIn)) {
    process_->Terminate();
    process_->Wait(kEventWaitMs);
    process_.reset();
  }
}

WindowManager::~WindowManager() {
  if (!process_) return;
  process_->Terminate();
  process_->Wait(kEventWaitMs);
  WaitFor([] { return !ManagerChecksIn(); });
  ClearRoot();
}

}  // namespace velmora::test
