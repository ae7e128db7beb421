#include "platform/windows/x11_stacking.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "platform/desktop/x11_error_trap.h"
#include "platform/windows/x11_wm_request.h"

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

bool HasAtom(Display* d, Window w, const char* property, const char* value) {
  const Atom wanted = XInternAtom(d, value, False);
  for (unsigned long atom : Cardinals(d, w, XInternAtom(d, property, False), XA_ATOM))
    if (atom == wanted) return true;
  return false;
}

bool OwnWindow(Display* d, Window client) {
  const auto pid = Cardinals(d, client, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL);
  return !pid.empty() && static_cast<pid_t>(pid[0]) == getpid();
}

// A dialog: a window a program keeps for another of its windows, or one
// whose type or state says so.
bool IsDialog(Display* d, Window client) {
  Window owner = 0;
  return XGetTransientForHint(d, client, &owner) != 0 ||
         HasAtom(d, client, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG") ||
         HasAtom(d, client, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
}

// A window the kept one may lie under: a dialog or a pop-up of a program,
// or one of this process's own windows.
bool MayStayAbove(Display* d, Window client) {
  if (IsDialog(d, client) || OwnWindow(d, client)) return true;
  for (const char* type : {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_COMBO"})
    if (HasAtom(d, client, "_NET_WM_WINDOW_TYPE", type)) return true;
  return false;
}

// ICCCM's state of a managed window: iconified (or, for some managers,
// shaded or on another desktop).
bool Iconic(Display* d, Window client) {
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const auto state = Cardinals(d, client, wmState, wmState);
  return !state.empty() && state[0] == IconicState;
}

// A manager holds the window as shown (ICCCM's normal state) though it
// does not show it: it hid it for a shown desktop or another desktop.
bool HeldNormal(Display* d, Window client) {
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const auto state = Cardinals(d, client, wmState, wmState);
  return !state.empty() && state[0] == NormalState;
}

constexpr unsigned long kAllDesktops = 0xFFFFFFFFUL;

// The manager holds the window on every desktop (or keeps no desktops).
bool OnEveryDesktop(Display* d, Window client) {
  const auto desktop = Cardinals(d, client, XInternAtom(d, "_NET_WM_DESKTOP", False), XA_CARDINAL);
  // Xlib hands a 32-bit item in a long, sign-extended.
  return desktop.empty() || (desktop[0] & kAllDesktops) == kAllDesktops;
}

// An EWMH request to the manager about `window` (0: the root's own, as
// _NET_SHOWING_DESKTOP), sent as a pager sends it for a person.
void AskManager(Display* d, Window window, const char* message, long value) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window != 0 ? window : DefaultRootWindow(d);
  e.xclient.message_type = XInternAtom(d, message, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = value;
  e.xclient.data.l[1] = 2;  // the source: a pager
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// Before the map: a tool bar (managers give it no minimise or maximise)
// on every desktop, and the Motif hints of a frame with a title and a
// border that can be moved and sized, nothing else.
void MarkAsToolBar(Display* d, Window w) {
  const unsigned long everyDesktop = kAllDesktops;
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&everyDesktop), 1);
  const Atom types[] = {XInternAtom(d, "_NET_WM_WINDOW_TYPE_TOOLBAR", False),
                        XInternAtom(d, "_NET_WM_WINDOW_TYPE_NORMAL", False)};
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types), 2);
  enum : long { kFunctions = 1, kDecorations = 2, kResize = 2, kMove = 4, kBorder = 2, kResizeHandle = 4, kTitle = 8 };
  const long motif[5] = {kFunctions | kDecorations, kResize | kMove, kBorder | kResizeHandle | kTitle, 0, 0};
  const Atom motifHints = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  XChangeProperty(d, w, motifHints, motifHints, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif), 5);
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
    XSelectInput(d, static_cast<Window>(kept), VisibilityChangeMask | StructureNotifyMask | PropertyChangeMask);
    MarkAsToolBar(d, static_cast<Window>(kept));
  }
  return std::unique_ptr<StackingKeeper>(new StackingKeeper(d, kept));
}

StackingKeeper::StackingKeeper(Display* display, WindowId kept) : display_(display), kept_(kept) {}

StackingKeeper::~StackingKeeper() {
  // The dialogs lifted for the kept window go back to their program's
  // layer: without the kept window they would stay over everything.
  {
    X11ErrorTrap trap(display_);
    for (WindowId dialog : lifted_) {
      XWindowAttributes a;
      if (XGetWindowAttributes(display_, static_cast<Window>(dialog), &a) == 0) continue;
      RequestWmState(display_, static_cast<Window>(dialog), WmStateChange::kRemove, "_NET_WM_STATE_ABOVE", nullptr,
                     false);
    }
    XSync(display_, False);
  }
  XCloseDisplay(display_);
}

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
      case UnmapNotify:
      case CirculateNotify:
      case ReparentNotify:
      case VisibilityNotify: changed = true; break;
      case PropertyNotify:  // the manager's state of the kept window (iconic, shaded)
        changed = changed || (e.xproperty.window == static_cast<Window>(kept_) &&
                              (e.xproperty.atom == XInternAtom(display_, "WM_STATE", False) ||
                               e.xproperty.atom == XInternAtom(display_, "_NET_WM_STATE", False) ||
                               e.xproperty.atom == XInternAtom(display_, "_NET_WM_DESKTOP", False)));
        break;
      default: break;
    }
  }
  return changed;
}

bool StackingKeeper::MayRestack() {
  const auto now = std::chrono::steady_clock::now();
  while (!restacks_.empty() && now - restacks_.front() > std::chrono::seconds(1)) restacks_.pop_front();
  if (static_cast<int>(restacks_.size()) >= kMaxRestacksPerSecond) {
    retryAt_ = restacks_.front() + std::chrono::seconds(1) + std::chrono::milliseconds(1);
    return false;
  }
  restacks_.push_back(now);
  return true;
}

bool StackingKeeper::BringBack() {
  Display* d = display_;
  const Window kept = static_cast<Window>(kept_);
  // The keeper runs while this process shows the window: withdrawn, it is
  // on its way to its map.
  const bool iconic = Iconic(d, kept);
  if ((!iconic && !HeldNormal(d, kept)) || !MayRestack()) return false;
  if (iconic) {
    // The manager's own way back, which leaves the focus where it is, and
    // ICCCM's (a map request) for a manager that keeps the hidden state to
    // itself; the one that comes second finds the window shown.
    RequestWmState(d, kept, WmStateChange::kRemove, "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SHADED");
    XMapWindow(d, kept);
    // Managers count a window on another desktop as iconic too.
    if (!OnEveryDesktop(d, kept)) AskManager(d, kept, "_NET_WM_DESKTOP", static_cast<long>(kAllDesktops));
    XFlush(d);
    return true;
  }
  // Hidden though held shown: by a shown desktop, which ends, or by being
  // on another desktop than the one in view, when it goes on every one
  // again. A manager that hid it for a shown desktop and then left that
  // mode for another window keeps it hidden until its desktop changes:
  // over to the one in view (and once there back onto every one,
  // KeepAbove; a manager takes only the last of such requests queued).
  const Window root = DefaultRootWindow(d);
  const auto showing = Cardinals(d, root, XInternAtom(d, "_NET_SHOWING_DESKTOP", False), XA_CARDINAL);
  if (!showing.empty() && showing[0] != 0) {
    AskManager(d, 0, "_NET_SHOWING_DESKTOP", 0);
  } else if (OnEveryDesktop(d, kept)) {
    const auto current = Cardinals(d, root, XInternAtom(d, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL);
    AskManager(d, kept, "_NET_WM_DESKTOP", static_cast<long>(current.empty() ? 0 : current[0]));
  } else {
    AskManager(d, kept, "_NET_WM_DESKTOP", static_cast<long>(kAllDesktops));
  }
  XFlush(d);
  return true;
}

bool StackingKeeper::KeepAbove() {
  retryAt_.reset();
  X11ErrorTrap trap(display_);
  Display* d = display_;
  const Window kept = static_cast<Window>(kept_);
  const Window top = RootChildOf(d, kept);
  XWindowAttributes keptAttributes;
  if (top == 0 || XGetWindowAttributes(d, top, &keptAttributes) == 0) return false;
  if (keptAttributes.map_state != IsViewable || Iconic(d, kept)) return BringBack();
  bool asked = false;
  // Shown, but put on one desktop (by a pager, or on its way back): onto
  // every one again.
  if (top != kept && !OnEveryDesktop(d, kept) && MayRestack()) {
    AskManager(d, kept, "_NET_WM_DESKTOP", static_cast<long>(kAllDesktops));
    asked = true;
  }
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  struct Shown {
    Window top, client;
    XWindowAttributes attributes;
  };
  std::vector<Shown> shown;  // bottom to top, the kept window's own among them
  for (Window w : RootChildren(d)) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, w, &a) == 0) continue;
    if (a.map_state != IsViewable || a.override_redirect || a.c_class != InputOutput) continue;
    shown.push_back({w, w == top ? kept : ClientOf(d, w, wmState), a});
  }
  Window over = 0;
  std::vector<Window> covered;  // dialogs of other programs under the kept window
  std::vector<Window> boxes;    // this process's dialogs under another program's window
  bool above = false;
  for (size_t i = 0; i < shown.size(); ++i) {
    const Shown& s = shown[i];
    if (s.top == top) {
      above = true;
      continue;
    }
    const bool own = OwnWindow(d, s.client);
    if (own && IsDialog(d, s.client)) {
      for (size_t j = i + 1; j < shown.size(); ++j)
        if (shown[j].top != top && !OwnWindow(d, shown[j].client) && Overlap(s.attributes, shown[j].attributes)) {
          boxes.push_back(s.client);
          break;
        }
    }
    if (!Overlap(s.attributes, keptAttributes)) continue;
    if (!above) {
      // Without a manager a dialog maps above and stays there.
      if (top != kept && !own && IsDialog(d, s.client)) covered.push_back(s.client);
      continue;
    }
    if (MayStayAbove(d, s.client)) continue;
    over = s.top;
  }
  if (over != 0 && MayRestack()) {
    if (top == kept) {
      XWindowChanges changes{};
      changes.sibling = over;
      changes.stack_mode = Above;
      XConfigureWindow(d, kept, CWSibling | CWStackMode, &changes);
    } else {
      XRaiseWindow(d, kept);  // a request to the window manager, which keeps the frames
    }
    asked = true;
  }
  for (Window dialog : covered) {
    if (!MayRestack()) break;
    // A manager puts a window that joins a layer at its bottom: raised after.
    if (!HasAtom(d, dialog, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")) {
      RequestWmState(d, dialog, WmStateChange::kAdd, "_NET_WM_STATE_ABOVE", nullptr, false);
      if (std::find(lifted_.begin(), lifted_.end(), dialog) == lifted_.end()) lifted_.push_back(dialog);
    }
    XRaiseWindow(d, dialog);
    asked = true;
  }
  // This process's boxes answer for the exam: above every dialog, also one
  // lifted above the kept window.
  for (Window box : boxes) {
    if (!MayRestack()) break;
    if (top != kept && !HasAtom(d, box, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE"))
      RequestWmState(d, box, WmStateChange::kAdd, "_NET_WM_STATE_ABOVE");
    XRaiseWindow(d, box);
    asked = true;
  }
  if (asked) XFlush(d);
  return asked;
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

bool GiveKeyboardFocus(WindowId window, const std::string& display) {
  if (window == 0) return false;
  Display* d = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (d == nullptr) return false;
  bool asked = false;
  {
    X11ErrorTrap trap(d);
    XWindowAttributes a;
    if (XGetWindowAttributes(d, static_cast<Window>(window), &a) != 0 && a.map_state == IsViewable) {
      XSetInputFocus(d, static_cast<Window>(window), RevertToParent, CurrentTime);
      XSync(d, False);
      asked = trap.Errors() == 0;
    }
  }
  XCloseDisplay(d);
  return asked;
}

}  // namespace platform::windows
