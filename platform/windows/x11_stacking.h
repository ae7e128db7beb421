// Keeping one window of this process above another program's windows on an
// X display, also where no window manager keeps layers: a connection of its
// own watches the root's children (their mapping, moves and restacking), and
// whenever an ordinary window of another client comes to lie over the kept
// window, the kept window is restacked just above it. Pop-ups
// (override-redirect: menus, tooltips), dialogs (WM_TRANSIENT_FOR, a
// dialog's window type or the modal state) and this process's own windows
// may stay above it, so a menu or a dialog a program opens over it stays
// usable. Restacking never moves the keyboard focus. Under a window manager
// the restack is asked of the manager; as a manager keeps a program's
// dialogs in the program's layer, under the kept window's, a dialog of
// another program that it covers is asked into the layer above and raised;
// the keeper's end asks those it lifted back into their layer. A dialog of
// this process (a box that asks the person) that another program's window
// covers is asked into the layer above and raised too, over those.
//
// The kept window is one a person cannot lose: before its map the manager
// is told it is a tool bar on every desktop whose frame offers neither
// minimise nor maximise (_NET_WM_WINDOW_TYPE, _NET_WM_DESKTOP,
// _MOTIF_WM_HINTS). When the manager iconifies or shades it anyway, or
// hides it while holding it shown (a shown desktop, another desktop), it
// is asked to show it again at once: the shown desktop ends, the window
// goes onto every desktop again.
//
// The same watch places another program's window again when that program
// resizes or moves it after it was placed (a program that sizes itself
// after its first map), a bounded number of times.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/windows.h"

typedef struct _XDisplay Display;

namespace platform::windows {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

class StackingKeeper {
 public:
  // Restacks (and other requests for the kept window's place) within one
  // second at most; a program that raises itself in answer to every restack
  // cannot make the two take turns for ever. One refused for that is tried
  // again once the second has passed (RetryAt).
  static constexpr int kMaxRestacksPerSecond = 10;

  // Watches for `kept` (a window of this process, not yet mapped for the
  // hints to count) on the display ("" = $DISPLAY); nullptr when the display
  // cannot be opened.
  static std::unique_ptr<StackingKeeper> Open(WindowId kept, const std::string& display = "");
  ~StackingKeeper();
  StackingKeeper(const StackingKeeper&) = delete;
  StackingKeeper& operator=(const StackingKeeper&) = delete;

  // The connection's descriptor: readable when events have come.
  int fd() const;
  // Reads the events that have come; true when one of them may have changed
  // what lies over the kept window or where the placed window is.
  bool TakeEvents();
  // Restacks the kept window above every ordinary window of another client
  // that overlaps it from above, lifts the dialogs it covers (under a window
  // manager) and asks for it back when it was iconified; true when it asked
  // for any of that.
  bool KeepAbove();
  // After a KeepAbove that left something undone for the limit per second:
  // when to call it again; nullopt otherwise.
  std::optional<std::chrono::steady_clock::time_point> RetryAt() const { return retryAt_; }

  // From now on `window` belongs at `place` (root coordinates); a size or
  // position it takes otherwise, after it stood there, is put back up to
  // `times` times (and as often before it first stands there). Under a
  // reparenting window manager its frame's corner stands at the place.
  void KeepPlaced(WindowId window, const Rect& place, int times);
  // Puts the placed window back when it is elsewhere; true when it moved it.
  bool KeepPlace();

 private:
  StackingKeeper(Display* display, WindowId kept);
  bool MayRestack();
  bool BringBack();

  Display* display_;
  WindowId kept_;
  std::deque<std::chrono::steady_clock::time_point> restacks_;
  std::optional<std::chrono::steady_clock::time_point> retryAt_;
  WindowId placed_ = 0;
  Rect place_;
  int placesLeft_ = 0;
  int settlesLeft_ = 0;  // placements again before the window was first in place
  bool settled_ = false;  // in place since the last placement
  std::vector<WindowId> lifted_;  // other programs' dialogs asked into the layer above
};

// The root's children bottom to top, as the X server stacks them on the
// display ("" = $DISPLAY); empty when it cannot be opened.
std::vector<WindowId> StackingOrder(const std::string& display = "");

// The root's child that holds the window (itself without a window
// manager, its frame under a reparenting one); 0 when it is gone.
WindowId TopLevelOf(WindowId window, const std::string& display = "");

// Gives the keyboard focus to the window when it is shown; true when it
// was asked for.
bool GiveKeyboardFocus(WindowId window, const std::string& display = "");

}  // namespace platform::windows
