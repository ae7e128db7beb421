#include "platform/windows/x11_stacking.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <optional>

#include "platform/desktop/x11_error_trap.h"

namespace platform::windows {
namespace {

using platform::desktop::X11ErrorTrap;

std::vector<Window> RootChildren(Display* d) {
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> out;
  if (XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count) != 0)
    out.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return out;
}

Window RootChildOf(Display* d, Window w) {
  const Window root = DefaultRootWindow(d);
  for (int depth = 0; w != 0 && depth < 16; ++depth) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, w, &rootReturn, &parent, &children, &count) == 0) return 0;
    if (children != nullptr) XFree(children);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

bool HasProperty(Display* d, Window w, Atom property) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(d, w, property, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                                     &data) == Success &&
                  type != None;
  if (data != nullptr) XFree(data);
  return ok;
}

std::vector<unsigned long> Cardinals(Display* d, Window w, Atom property, Atom type) {
  Atom actual = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(d, w, property, 0, 64, False, type, &actual, &format, &count, &after, &data) == Success &&
      data != nullptr && actual == type && format == 32) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as long
    out.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return out;
}

// The client window inside a root child: the child itself without a window
// manager, else the window below it that carries WM_STATE.
Window ClientOf(Display* d, Window top, Atom wmState, int depth = 0) {
  if (HasProperty(d, top, wmState)) return top;
  if (depth < 3) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, top, &rootReturn, &parent, &children, &count) != 0)
      for (unsigned int i = count; i-- > 0 && found == 0;) {
        const Window c = ClientOf(d, children[i], wmState, depth + 1);
        if (c != children[i] || HasProperty(d, c, wmState)) found = c;
      }
    if (children != nullptr) XFree(children);
    if (found != 0) return found;
  }
  return top;
}

// A window the kept one may lie under: a dialog or a pop-up of a program,
// or one of this process's own windows.
bool MayStayAbove(Display* d, Window client) {
  Window owner = 0;
  if (XGetTransientForHint(d, client, &owner) != 0) return true;
  const auto pid = Cardinals(d, client, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL);
  if (!pid.empty() && static_cast<pid_t>(pid[0]) == getpid()) return true;
  const Atom types[] = {XInternAtom(d, "_NET_WM_WINDOW_TYPE_DIALOG", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_MENU", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLTIP", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_NOTIFICATION", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_COMBO", False)};
  for (unsigned long type : Cardinals(d, client, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM))
    for (Atom t : types)
      if (type == t) return true;
  return false;
}

bool Overlap(const XWindowAttributes& a, const XWindowAttributes& b) {
  const int aw = a.width + 2 * a.border_width, ah = a.height + 2 * a.border_width;
  const int bw = b.width + 2 * b.border_width, bh = b.height + 2 * b.border_width;
  return a.x < b.x + bw && b.x < a.x + aw && a.y < b.y + bh && b.y < a.y + ah;
}

std::optional<Rect> RootGeometry(Display* d, Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  if (XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child) == 0) return std::nullopt;
  return Rect{x, y, a.width, a.height};
}

// The window stands at the place: itself, or under a reparenting window
// manager with its frame's corner there, as the manager places a window of
// the ordinary (north-west) gravity that asked for it.
bool InPlace(Display* d, Window w, const Rect& now, const Rect& place) {
  if (now == place) return true;
  const Window top = RootChildOf(d, w);
  if (top == 0 || top == w || now.width != place.width || now.height != place.height) return false;
  const std::optional<Rect> frame = RootGeometry(d, top);
  return frame && frame->x == place.x && frame->y == place.y;
}

}  // namespace

std::unique_ptr<StackingKeeper> StackingKeeper::Open(WindowId kept, const std::string& display) {
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (d == nullptr) return nullptr;
  {
    X11ErrorTrap trap(d);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSelectInput(d, static_cast<Window>(kept), VisibilityChangeMask | StructureNotifyMask);
  }
  return std::unique_ptr<StackingKeeper>(new StackingKeeper(d, kept));
}

StackingKeeper::StackingKeeper(Display* display, WindowId kept) : display_(display), kept_(kept) {}

StackingKeeper::~StackingKeeper() { XCloseDisplay(display_); }

int StackingKeeper::fd() const { return ConnectionNumber(display_); }

bool StackingKeeper::TakeEvents() {
  bool changed = false;
  while (XPending(display_) > 0) {
    XEvent e;
    XNextEvent(display_, &e);
    // The placed window took the place's size: from now on a change is the
    // program's own (read here, as the next event may already change it).
    if (e.type == ConfigureNotify && placed_ != 0 && e.xconfigure.window == static_cast<Window>(placed_) &&
        e.xconfigure.width == place_.width && e.xconfigure.height == place_.height)
      settled_ = true;
    switch (e.type) {
      case ConfigureNotify:
      case MapNotify:
      case CirculateNotify:
      case ReparentNotify:
      case VisibilityNotify: changed = true; break;
      default: break;
    }
  }
  return changed;
}

bool StackingKeeper::MayRestack() {
  const auto now = std::chrono::steady_clock::now();
  while (!restacks_.empty() && now - restacks_.front() > std::chrono::seconds(1)) restacks_.pop_front();
  if (static_cast<int>(restacks_.size()) >= kMaxRestacksPerSecond) return false;
  restacks_.push_back(now);
  return true;
}

bool StackingKeeper::KeepAbove() {
  X11ErrorTrap trap(display_);
  Display* d = display_;
  const Window kept = static_cast<Window>(kept_);
  const Window top = RootChildOf(d, kept);
  XWindowAttributes keptAttributes;
  if (top == 0 || XGetWindowAttributes(d, top, &keptAttributes) == 0 || keptAttributes.map_state != IsViewable)
    return false;
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const std::vector<Window> order = RootChildren(d);
  Window over = 0;
  bool above = false;
  for (Window w : order) {
    if (w == top) {
      above = true;
      continue;
    }
    XWindowAttributes a;
    if (!above || XGetWindowAttributes(d, w, &a) == 0) continue;
    if (a.map_state != IsViewable || a.override_redirect || a.c_class != InputOutput) continue;
    if (!Overlap(a, keptAttributes) || MayStayAbove(d, ClientOf(d, w, wmState))) continue;
    over = w;
  }
  if (over == 0 || !MayRestack()) return false;
  if (top == kept) {
    XWindowChanges changes{};
    changes.sibling = over;
    changes.stack_mode = Above;
    XConfigureWindow(d, kept, CWSibling | CWStackMode, &changes);
  } else {
    XRaiseWindow(d, kept);  // a request to the window manager, which keeps the frames
  }
  XFlush(d);
  return true;
}

void StackingKeeper::KeepPlaced(WindowId window, const Rect& place, int times) {
  placed_ = window;
  place_ = place;
  placesLeft_ = times;
  settlesLeft_ = times;
  settled_ = false;
  if (window == 0) return;
  X11ErrorTrap trap(display_);
  XSelectInput(display_, static_cast<Window>(window), StructureNotifyMask);
}

bool StackingKeeper::KeepPlace() {
  if (placed_ == 0) return false;
  X11ErrorTrap trap(display_);
  const Window w = static_cast<Window>(placed_);
  const std::optional<Rect> now = RootGeometry(display_, w);
  if (!now) {
    placed_ = 0;
    return false;
  }
  if (InPlace(display_, w, *now, place_)) {
    settled_ = true;
    return false;
  }
  // Only a change after the window stood in place counts as the program's
  // own; a window manager passes through other geometries while it carries
  // a placement out.
  int& left = settled_ ? placesLeft_ : settlesLeft_;
  if (left <= 0) return false;
  --left;
  settled_ = false;
  XMoveResizeWindow(display_, w, place_.x, place_.y, static_cast<unsigned>(place_.width),
                    static_cast<unsigned>(place_.height));
  XFlush(display_);
  return true;
}

std::vector<WindowId> StackingOrder(const std::string& display) {
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (d == nullptr) return {};
  std::vector<WindowId> out;
  {
    X11ErrorTrap trap(d);
    for (Window w : RootChildren(d)) out.push_back(w);
  }
  XCloseDisplay(d);
  return out;
}

WindowId TopLevelOf(WindowId window, const std::string& display) {
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (d == nullptr) return 0;
  WindowId out = 0;
  {
    X11ErrorTrap trap(d);
    out = RootChildOf(d, static_cast<Window>(window));
  }
  XCloseDisplay(d);
  return out;
}

}  // namespace platform::windows
