// The icons of an X desktop. They are drawn by the desktop's own windows:
// the top-level windows whose _NET_WM_WINDOW_TYPE holds
// _NET_WM_WINDOW_TYPE_DESKTOP (freedesktop EWMH; the desktop modes of
// xfdesktop, pcmanfm, caja, nemo and nautilus make them). Hiding withdraws
// (unmaps) them; showing maps them again, where they stay below the other
// windows. The windows are looked for among the children of every screen's
// root, mapped or not, and one level further down (inside a window
// manager's frame), so that desktop windows hidden by a process that has
// since ended are found and shown again. Every call opens its own
// connection to $DISPLAY and returns once the X server has done the change.
#pragma once

namespace platform::desktop {

// Hides (shown false) or shows every desktop window of $DISPLAY; the number
// of desktop windows found, 0 without a display or a desktop window, and
// nothing changes then.
int SetDesktopWindowsShown(bool shown);

}  // namespace platform::desktop
