// Xlib keeps one error handler for the whole process, and its default ends
// the process. Calls that expect errors (a window gone between listing and
// use, a key another client holds) run under an X11ErrorTrap: while one
// lives, no other thread swaps the handler (traps of different threads
// take turns), and errors of the trap's own thread and display are noted
// in the trap instead of ending the process. Errors of any other thread
// or display go to the handler that was there before, as without a trap.
//
// The trap syncs its display when it is set and before it goes, so every
// error of the requests made meanwhile is seen by it. A thread may nest
// traps; each is for one display.
#pragma once

// Xlib's own name, declared here so that its macros stay out of includers.
typedef struct _XDisplay Display;

namespace platform::desktop {

class X11ErrorTrap {
 public:
  // REQUIRES: display is open and used by this thread only while the
  // trap lives.
  explicit X11ErrorTrap(Display* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Errors noted since the trap was set (after syncing, so that requests
  // made before are included).
  int Errors();
  // The error code of the last one noted (BadWindow, BadAccess ...), 0
  // when none.
  int LastErrorCode();

 private:
  friend struct X11ErrorTrapHandler;
  // Notes an error of display on this thread; false when no trap of this
  // thread is for that display.
  static bool Note(Display* display, int errorCode);

  Display* display_;
  X11ErrorTrap* outer_;  // the trap this thread had before, if any
  void (*previous_)();   // the handler to put back (Xlib's XErrorHandler)
  int errors_ = 0;
  int lastErrorCode_ = 0;
};

}  // namespace platform::desktop
