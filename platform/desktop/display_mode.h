// The screen's display mode through the X server's RandR extension (1.2 or
// later): the size of the screen of $DISPLAY, whether its output offers a
// mode of a size, and switching to one (the output's CRTC takes the mode,
// the screen takes its size, as xrandr --output … --mode does). Every call
// opens its own connection; without a display, without RandR 1.2 or when
// the server refuses, the calls say so and change nothing.
#pragma once

#include <optional>

namespace platform::desktop {

struct ScreenSize {
  int width = 0;
  int height = 0;
  bool operator==(const ScreenSize&) const = default;
};

// Whether the X server can change the mode at all (a display, RandR 1.2
// and an output in use); the other calls fail where this does.
bool CanChangeMode();
// The screen's size in pixels; nullopt without a display.
std::optional<ScreenSize> CurrentScreenSize();
// The output in use lists a mode of that size.
bool OffersMode(ScreenSize size);
// Switches the output in use to a mode of that size; true once the server
// has taken it.
bool SetMode(ScreenSize size);

}  // namespace platform::desktop
