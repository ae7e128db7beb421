// What the X server on $DISPLAY shows of top-level windows, for tests of
// windows kept above others: the stacking order of the root's children
// (a window manager's frames), a window's map state and the EWMH
// properties a manager keeps on it and on the root, read through a
// connection or xprop of their own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/windows/windows.h"

namespace velmora::test {

// The top-level window whose title holds the text (GBK); 0 when none.
platform::windows::WindowId WindowTitled(const std::string& text);
// Mapped and shown (the manager's frame too).
bool Viewable(platform::windows::WindowId window);
// Where the window stands in the stacking order, bottom 0.
std::optional<size_t> StackIndex(platform::windows::WindowId window);
// Lower in the stacking order than `upper`: covered by it where they meet.
bool Below(platform::windows::WindowId lower, platform::windows::WindowId upper);
// The window's property as xprop prints it (e.g. "_NET_WM_STATE"; window 0:
// the root's); "" when it cannot.
std::string XProperty(platform::windows::WindowId window, const std::string& property);

}  // namespace velmora::test
