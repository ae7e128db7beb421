// A keyboard grab on the X display's root window, so that a lock holds
// beyond the program's own windows: while the rule asks for it, either the
// task keys and Esc (Esc, Tab and both Windows keys, with any modifiers,
// keyboard frozen on each press until the rule has decided: swallowed, or
// replayed to the window with the focus) or the whole keyboard (every key
// comes to the grab and goes no further) are taken from every other X
// client.
//
// A thread owns the X connection; it applies the rule at each Update and
// re-reads it four times a second, so that values changed by another
// process take effect without a call. A window manager's own grabs of
// these keys win; the grab then covers what it could take. The X server
// drops the grab when the process ends.
#pragma once

#include <functional>
#include <memory>

namespace platform::desktop {

enum class GrabKey { kOther, kEscape, kTab, kWindows };

struct GrabVerdict {
  bool swallow = false;
  bool beep = false;
};

struct KeyGrabRule {
  enum Mode { kNone, kTaskKeys, kWholeKeyboard };
  // What is to be grabbed now (called on the grab's thread).
  std::function<Mode()> mode;
  // A grabbed task key's press or release (kTaskKeys only).
  std::function<GrabVerdict(GrabKey key, bool ctrlDown, bool altDown, bool press)> decide;
  // Sounds the beep of a swallowed key; empty: the display's bell.
  std::function<void(const std::function<void()>& bell)> beep;
};

class X11KeyGrab {
 public:
  explicit X11KeyGrab(KeyGrabRule rule);
  ~X11KeyGrab();
  X11KeyGrab(const X11KeyGrab&) = delete;
  X11KeyGrab& operator=(const X11KeyGrab&) = delete;

  // Brings the grab in line with the rule now and returns once the X
  // server has it, or after 2 s at most (the thread goes on trying); true
  // when keys are grabbed after the call. The
  // connection to $DISPLAY is opened on the first call that wants a grab;
  // without a display nothing is grabbed.
  bool Update();
  // Releases the grab and closes the connection (a later Update starts
  // again).
  void Stop();

 private:
  class Grabber;
  KeyGrabRule rule_;
  std::unique_ptr<Grabber> grabber_;
};

}  // namespace platform::desktop
