// The taskbar as Windows leaves it after installation: at the bottom of
// the screen, always on top, not hidden, large icons in the Start menu, the
// clock shown. The desktop keeps that state in the REG_BINARY value
// "Settings" under HKEY_CURRENT_USER "...\Explorer\StuckRects2" (its ninth
// byte holds the options: 1 auto-hide, 2 always on top, 4 small icons, 8
// clock hidden), and this desktop has no taskbar settings of its own, so
// the value is what the taskbar items read.
#pragma once

#include <cstdint>
#include <string>

namespace platform::desktop {

inline constexpr const char kTaskbarSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StuckRects2";

// The 40 bytes of Windows' default value (a 30-pixel bar along the bottom
// of a 1024 x 768 screen, option byte 2).
std::string DefaultTaskbarSettings();

// Writes the default value where there is none; a value already there is
// kept. The registry code, 0 on success.
int32_t InstallTaskbarDefaults();

}  // namespace platform::desktop
