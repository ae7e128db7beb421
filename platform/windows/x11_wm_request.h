// Asking a window manager to change a client window's state, as the EWMH
// has it (_NET_WM_STATE sent to the root). A manager may refuse; without
// one nobody answers and nothing changes.
#pragma once

typedef struct _XDisplay Display;

namespace platform::windows {

enum class WmStateChange : long { kRemove = 0, kAdd = 1 };

// Adds or removes one or two states (their atom names, e.g.
// "_NET_WM_STATE_ABOVE"; second may be null) of `window`. `ownWindow` says
// whether the window is this program's or another's (then the request is
// one a pager makes for a person). Not flushed.
void RequestWmState(Display* display, unsigned long window, WmStateChange change, const char* first,
                    const char* second = nullptr, bool ownWindow = true);

}  // namespace platform::windows
