#include "platform/desktop/desktop_icons.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/desktop/x11_error_trap.h"

namespace platform::desktop {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

std::vector<Window> ChildrenOf(Display* d, Window parent) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> out;
  if (XQueryTree(d, parent, &root, &up, &children, &count) != 0 && children) out.assign(children, children + count);
  if (children) XFree(children);
  return out;
}

bool HasType(Display* d, Window w, Atom typeProperty, Atom wanted) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(d, w, typeProperty, 0, 64, False, XA_ATOM, &actual, &format, &count, &after, &data) ==
          Success &&
      data && actual == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);  // Xlib hands 32-bit items as long
    found = std::find(atoms, atoms + count, wanted) != atoms + count;
  }
  if (data) XFree(data);
  return found;
}

}  // namespace

int SetDesktopWindowsShown(bool shown) {
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return 0;
  Display* d = display.get();
  // Without these atoms no window can carry them.
  const Atom typeProperty = XInternAtom(d, "_NET_WM_WINDOW_TYPE", True);
  const Atom desktopType = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", True);
  if (typeProperty == None || desktopType == None) return 0;
  // A window may vanish between listing and use; its errors are expected.
  X11ErrorTrap trap(d);
  int found = 0;
  for (int screen = 0; screen < ScreenCount(d); ++screen) {
    std::vector<Window> desktops;
    for (Window top : ChildrenOf(d, RootWindow(d, screen))) {
      if (HasType(d, top, typeProperty, desktopType)) {
        desktops.push_back(top);
        continue;
      }
      for (Window inner : ChildrenOf(d, top))
        if (HasType(d, inner, typeProperty, desktopType)) desktops.push_back(inner);
    }
    for (Window w : desktops) {
      // Withdrawing tells a window manager too, which then lets go of its
      // frame; a mapped desktop window is put below the others by it.
      if (shown) XMapWindow(d, w);
      else XWithdrawWindow(d, w, screen);
    }
    found += static_cast<int>(desktops.size());
  }
  return found;
}

}  // namespace platform::desktop
