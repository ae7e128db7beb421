// The optional X11 keyboard grab: beyond the project's own windows, the
// task keys and Esc are grabbed on the X display's root window while the
// lock values (lock_flags.h) say so, and released when they no longer do.
//
// It acts only when the setting VELMORA_TAMSOR_X11_GRAB is "1" (read at
// every update) and DISPLAY names a display that can be opened; otherwise
// every call is a no-op. Esc, Tab and both Windows keys are grabbed with
// any modifiers, keyboard frozen on press: each press is decided by the
// hook's KeyDecision with the live values and either swallowed (with a beep
// when the beep value is set) or replayed to the window that has the focus.
// A window manager's own grabs of these keys win; the grab then covers what
// it could take.
//
// The grab itself is the platform's (platform/desktop/x11_key_grab.h),
// which the exam client's lock also uses; it re-reads the lock values four
// times a second, so a change made by another process takes effect without
// a call here. The library builds it in only with the CMake option
// VELMORA_TAMSOR_X11_GRAB (default ON when Xlib is found).
#pragma once

namespace tamsor {

// The setting: true when the grab is asked for.
__attribute__((visibility("default"))) bool X11GrabWanted();

// Brings the grab in line with the lock values now and returns once the X
// server has it; true when keys are grabbed after the call.
__attribute__((visibility("default"))) bool UpdateX11Grab();

// Releases the grab, ends the thread and closes the connection (the
// library's unload step; a later update starts again).
__attribute__((visibility("default"))) void StopX11Grab();

}  // namespace tamsor
