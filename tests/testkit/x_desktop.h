// Windows of another X client for tests of desktop windows: a desktop
// window as a file manager's desktop mode makes it (full screen,
// _NET_WM_WINDOW_TYPE_DESKTOP, mapped), ordinary windows beside it, and a
// desktop window inside a frame as a reparenting window manager holds it.
// The windows live as long as the object. Their map state is read by
// xwininfo, a reader of its own.
#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace velmora::test {

class DesktopClient {
 public:
  explicit DesktopClient(const std::string& display);
  ~DesktopClient();
  DesktopClient(const DesktopClient&) = delete;
  DesktopClient& operator=(const DesktopClient&) = delete;
  bool ok() const { return display_ != nullptr; }

  // A mapped window of the whole screen whose window type is the EWMH
  // type named (e.g. "_NET_WM_WINDOW_TYPE_DESKTOP"); "" for no type. With
  // framed, it is the mapped child of a mapped frame window without a type.
  // Its id, 0 on failure; the server has it when this returns.
  unsigned long Make(const std::string& type, bool framed = false);

  // A mapped child of the root at the rectangle, as another program's
  // window: with popup an override-redirect one (a menu), with
  // transientFor a dialog of that window. Its id, 0 on failure; the server
  // has it when this returns.
  unsigned long MakeAt(int x, int y, int width, int height, bool popup = false, unsigned long transientFor = 0);
  // As the window's own program would: to the top of the stack; to a new
  // place and size. The server has done it when these return.
  void Raise(unsigned long window);
  void MoveResize(unsigned long window, int x, int y, int width, int height);
  // "WxH+X+Y" of a window in root coordinates, "" when it is gone.
  std::string Geometry(unsigned long window);
  // As a task bar or a person's tool asks the window manager: to iconify
  // the window (ICCCM's WM_CHANGE_STATE), to add a state to it (EWMH
  // _NET_WM_STATE, e.g. "_NET_WM_STATE_SHADED"). The manager has the
  // request when these return.
  void AskIconify(unsigned long window);
  void AskState(unsigned long window, const std::string& state);

 private:
  ::Display* display_ = nullptr;
};

// The map state xwininfo reads for the window on $DISPLAY: "IsViewable",
// "IsUnMapped", "IsUnviewable", or "" when xwininfo fails.
std::string MapState(unsigned long window);
// Waits (the test bound) until the window's map state is `state`; true
// when it is.
bool WaitForMapState(unsigned long window, const std::string& state);

}  // namespace velmora::test
