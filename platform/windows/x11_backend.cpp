// Top-level windows through Xlib and the EWMH properties that window
// managers keep; without a window manager the root's mapped children are the
// top-level windows.
#include "platform/windows/x11_backend.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

#include "platform/desktop/x11_error_trap.h"
#include "platform/text/text.h"
#include "platform/windows/x11_wm_request.h"

namespace platform::windows {
namespace {

// Windows vanish between listing and use: their errors are expected and
// must not end the process, so each call runs under an error trap.
class Connection {
 public:
  // An empty name becomes null, which makes XOpenDisplay read DISPLAY. Opening may fail, so
  // callers check get() for null before any other use; atom() does not check it.
  explicit Connection(const std::string& name)
      : display_(XOpenDisplay(name.empty() ? nullptr : name.c_str())) {
    if (display_ != nullptr) trap_.emplace(display_);
  }
  ~Connection() {
    if (display_ == nullptr) return;
    // The trap was built on this display and must go first. Left to member destruction, it would
    // end only after XCloseDisplay had freed the display.
    trap_.reset();
    XCloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* get() const { return display_; }
  // False asks the server to create a name it does not know yet, so the lookup does not depend on
  // another program having used it.
  Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

 private:
  Display* display_;
  std::optional<platform::desktop::X11ErrorTrap> trap_;
};

// A property as raw items; false when the window does not have it.
bool GetProperty(const Connection& c, Window w, Atom property, Atom type, int format,
                 std::vector<unsigned long>* items, std::string* bytes) {
  Atom actualType = 0;
  int actualFormat = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so up to 4 MiB are read. A property of another type
  // still returns Success, which is why type and format are compared afterwards.
  if (XGetWindowProperty(c.get(), w, property, 0, 1 << 20, False, type, &actualType, &actualFormat,
                         &count, &after, &data) != Success)
    return false;
  bool ok = data != nullptr && actualType == type && actualFormat == format;
  if (ok && items != nullptr) {
    const auto* longs = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as long
    items->assign(longs, longs + count);
  }
  // The count is in items, which equals bytes only for format 8; callers that want bytes pass that
  // format.
  if (ok && bytes != nullptr) bytes->assign(reinterpret_cast<const char*>(data), count);
  // Freed on a mismatch too, since Xlib may have allocated data even when the result is not used.
  if (data != nullptr) XFree(data);
  return ok;
}

// The local structure gives Xlib somewhere to write when the caller only wants to know whether the
// window is there.
bool Exists(const Connection& c, Window w, XWindowAttributes* attributes = nullptr) {
  XWindowAttributes local;
  return XGetWindowAttributes(c.get(), w, attributes != nullptr ? attributes : &local) != 0;
}

std::vector<Window> TopLevel(const Connection& c) {
  Window root = DefaultRootWindow(c.get());
  std::vector<unsigned long> items;
  // A manager's list is taken as it stands, even when empty; the tree is searched only when the
  // property is missing or has another type.
  if (GetProperty(c, root, c.atom("_NET_CLIENT_LIST"), XA_WINDOW, 32, &items, nullptr))
    return {items.begin(), items.end()};
  std::vector<Window> out;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(c.get(), root, &rootReturn, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      // Override-redirect windows are menus, tooltips and the like that bypass window management.
      // Unmapped ones are skipped because without a manager nothing else tells them from helper
      // windows.
      if (Exists(c, children[i], &a) && !a.override_redirect && a.map_state == IsViewable)
        out.push_back(children[i]);
    }
  }
  if (children != nullptr) XFree(children);
  return out;
}

std::string Title(const Connection& c, Window w) {
  std::string utf8;
  // The EWMH title is preferred because its encoding is fixed as UTF-8, so it can be converted
  // directly.
  if (GetProperty(c, w, c.atom("_NET_WM_NAME"), c.atom("UTF8_STRING"), 8, nullptr, &utf8))
    return text::Utf8ToGbkLossy(utf8);
  // WM_NAME in its own encoding: programs without a window manager's
  // _NET_WM_NAME (LibreOffice) give COMPOUND_TEXT for non-Latin titles.
  XTextProperty property{};
  std::string out;
  if (XGetWMName(c.get(), w, &property) == 0 || property.value == nullptr) return out;
  char** list = nullptr;
  int count = 0;
  if (property.encoding == c.atom("UTF8_STRING") || property.encoding == XA_STRING) {
    // STRING as it always was read: programs store UTF-8 there.
    out.assign(reinterpret_cast<const char*>(property.value), property.nitems);
  } else if (Xutf8TextPropertyToTextList(c.get(), &property, &list, &count) >= Success && list != nullptr && count > 0) {
    // Only the first string of the list is used. A positive result from the conversion counts
    // characters it could not convert and still comes with text, so only negative values are
    // failures.
    out = list[0];
  }
  if (list != nullptr) XFreeStringList(list);
  XFree(property.value);
  return text::Utf8ToGbkLossy(out);
}

std::optional<WindowInfo> Info(const Connection& c, Window w) {
  XWindowAttributes a;
  // The attributes come first because they decide whether the window exists. If it vanishes after
  // this point, the reads that follow fail and leave their fields empty or 0.
  if (!Exists(c, w, &a)) return std::nullopt;
  WindowInfo info;
  info.id = w;
  info.title = Title(c, w);
  XClassHint hint{};
  if (XGetClassHint(c.get(), w, &hint) != 0) {
    if (hint.res_class != nullptr) info.className = text::Utf8ToGbkLossy(hint.res_class);
    // Xlib allocates the two strings separately, so each is freed even though only the class is
    // used.
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
  }
  std::vector<unsigned long> pid;
  // The client sets this property itself and may leave it out or empty; pid then stays 0.
  if (GetProperty(c, w, c.atom("_NET_WM_PID"), XA_CARDINAL, 32, &pid, nullptr) && !pid.empty())
    info.pid = static_cast<pid_t>(pid[0]);
  // IsViewable requires every ancestor to be mapped too, so a mapped child of a hidden window
  // counts as not visible.
  info.visible = a.map_state == IsViewable;
  return info;
}

}  // namespace

// Opens a connection and closes it again at the end of the statement, so the answer holds for this
// moment only.
bool X11Backend::Available() const { return Connection(display_).get() != nullptr; }

std::vector<WindowInfo> X11Backend::List() {
  Connection c(display_);
  std::vector<WindowInfo> out;
  if (c.get() == nullptr) return out;
  for (Window w : TopLevel(c)) {
    // A window that vanished since TopLevel ran gives nullopt and is left out.
    if (auto info = Info(c, w)) out.push_back(std::move(*info));
  }
  return out;
}

std::vector<WindowId> X11Backend::Children(WindowId parent) {
  Connection c(display_);
  std::vector<WindowId> out;
  if (c.get() == nullptr) return out;
  Window rootReturn = 0, parentReturn = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(c.get(), static_cast<Window>(parent), &rootReturn, &parentReturn, &children, &count) != 0) {
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes a;
      // InputOnly windows draw nothing and are skipped. Unmapped children are kept, unlike in
      // TopLevel. XQueryTree lists children from the bottom of the stack to the top, so restacking
      // changes the order.
      if (Exists(c, children[i], &a) && a.c_class == InputOutput) out.push_back(children[i]);
    }
  }
  if (children != nullptr) XFree(children);
  return out;
}

std::optional<WindowInfo> X11Backend::Describe(WindowId id) {
  Connection c(display_);
  if (c.get() == nullptr) return std::nullopt;
  return Info(c, static_cast<Window>(id));
}

// X11 has no WM_GETTEXT: a window's text is all it can say.
std::string X11Backend::RequestText(WindowId id, size_t max) {
  auto info = Describe(id);
  // The limit applies to the converted GBK bytes, not to the UTF-8 that the server holds.
  return info ? info->title.substr(0, max) : std::string();
}

bool X11Backend::Show(WindowId id, int command) {
  Connection c(display_);
  Window w = static_cast<Window>(id);
  if (c.get() == nullptr || !Exists(c, w)) return false;
  switch (command) {
    case SW_HIDE:
      // Withdrawing also sends the root a synthetic UnmapNotify, so a window manager gives up the
      // window even if it was already unmapped as an icon.
      XWithdrawWindow(c.get(), w, DefaultScreen(c.get()));
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      XIconifyWindow(c.get(), w, DefaultScreen(c.get()));
      break;
    case SW_SHOWMAXIMIZED:
      // Mapped before the state request, because a manager handles such requests for windows it
      // already manages.
      XMapRaised(c.get(), w);
      RequestWmState(c.get(), w, WmStateChange::kAdd, "_NET_WM_STATE_MAXIMIZED_VERT",
                     "_NET_WM_STATE_MAXIMIZED_HORZ");
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      XMapRaised(c.get(), w);
      RequestWmState(c.get(), w, WmStateChange::kRemove, "_NET_WM_STATE_MAXIMIZED_VERT",
                     "_NET_WM_STATE_MAXIMIZED_HORZ");
      break;
    default:
      // SW_SHOW and numbers without a case of their own map and raise the window and leave its
      // maximised state alone.
      XMapRaised(c.get(), w);
      break;
  }
  // True means the requests were issued, not that a manager carried them out. They may still be in
  // Xlib's buffer; closing the connection on return flushes it.
  return true;
}

bool X11Backend::Move(WindowId id, int x, int y, int width, int height) {
  Connection c(display_);
  Window w = static_cast<Window>(id);
  // X rejects a size of 0, and a negative one would turn into a huge number in the unsigned casts
  // below.
  if (c.get() == nullptr || !Exists(c, w) || width <= 0 || height <= 0) return false;
  XMoveResizeWindow(c.get(), w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  return true;
}

bool X11Backend::Close(WindowId id) {
  Connection c(display_);
  Window w = static_cast<Window>(id);
  if (c.get() == nullptr || !Exists(c, w)) return false;
  // Only a window that takes part in the close protocol can be asked.
  Atom deleteWindow = c.atom("WM_DELETE_WINDOW");
  Atom* protocols = nullptr;
  int count = 0;
  bool takesPart = false;
  // On failure no list is handed over, so it is freed only inside this branch.
  if (XGetWMProtocols(c.get(), w, &protocols, &count) != 0) {
    for (int i = 0; i < count; ++i) takesPart = takesPart || protocols[i] == deleteWindow;
    XFree(protocols);
  }
  // Nothing is sent and the client is not killed; the caller learns that the window cannot be
  // asked.
  if (!takesPart) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = c.atom("WM_PROTOCOLS");
  // Format 32 makes Xlib read the data as longs, matching the l array filled below.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(deleteWindow);
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  // A nonzero result says it was sent; the program may still ask its user or stay open.
  return XSendEvent(c.get(), w, False, NoEventMask, &e) != 0;
}

bool X11Available() { return X11Backend().Available(); }

Backend& X11() {
  static X11Backend backend;
  return backend;
}

}  // namespace platform::windows
