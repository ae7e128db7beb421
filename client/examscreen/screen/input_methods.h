// The input methods of the work panel: the keyboard layouts preloaded for
// the default user (HKEY_USERS ".DEFAULT\keyboard layout\preload" values
// "1", "2", ...) with their names from HKEY_LOCAL_MACHINE's "Keyboard
// Layouts" in the registry store. Switching a layout is simulated: the
// active layout is recorded in the registry store (volatile, this
// session), where tests and the simulated applications read it.
#pragma once

#include <string>
#include <vector>

namespace velmora::examscreen {

inline constexpr const char kDefaultLayout[] = "00000409";
inline constexpr const char kActiveLayoutKey[] = "Software\\Velmora\\Keyboard";

struct InputMethodList {
  std::vector<std::string> names, ids;  // the same positions
  std::string error;                    // "open error" or "Query error" when the listing ended on one
};
// At most 20 entries; stops at the first missing value.
InputMethodList ListInputMethods();
// Loads and activates a layout for the process; false when it cannot be
// recorded.
bool ActivateInputMethod(const std::string& layoutId);
// The layout activated last ("" when none).
std::string ActiveInputMethod();

}  // namespace velmora::examscreen
