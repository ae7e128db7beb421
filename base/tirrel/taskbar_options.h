// The taskbar's option byte, the one reading every caller shares.
//
// The desktop keeps it as the ninth byte (index 8) of the REG_BINARY value
// "Settings" under HKEY_CURRENT_USER
// "Software\Microsoft\Windows\CurrentVersion\Explorer\StuckRects2". Its low
// bits are those of the shell's application-bar state (1 auto-hide, 2 always
// on top), then 4 small icons in the Start menu and 8 clock hidden.
#pragma once

#include <cstdint>
#include <string>

#include "base/tirrel/tirrel_export.h"

namespace tirrel {

enum TaskbarOption : uint32_t {
  kTaskbarAutoHide = 0x1,
  kTaskbarAlwaysOnTop = 0x2,
  kTaskbarSmallIcons = 0x4,
  kTaskbarClockHidden = 0x8,
};

constexpr size_t kTaskbarOptionOffset = 8;

// The value "Settings" (at most 2048 bytes) when it can be read and is
// REG_BINARY; false otherwise.
TIRREL_API bool ReadTaskbarSettingsValue(std::string* data);

}  // namespace tirrel
