// The input methods of the work panel. Where the desktop's input method
// answers (platform/desktop/input_method.h), they are its configured input
// methods (ids its names, "keyboard-us", "pinyin"), and activating one makes
// it current on the desktop. Otherwise they are the keyboard layouts
// preloaded for the default user (HKEY_USERS ".DEFAULT\keyboard
// layout\preload" values "1", "2", ...) with their names from
// HKEY_LOCAL_MACHINE's "Keyboard Layouts" in the registry store. Either way
// the active one is recorded in the registry store (volatile, this
// session), where tests and the simulated applications read it.
#pragma once

#include <string>
#include <vector>

namespace velmora::examscreen {

inline constexpr const char kDefaultLayout[] = "00000409";
inline constexpr const char kActiveLayoutKey[] = "Software\\Velmora\\Keyboard";

struct InputMethodList {
  std::vector<std::string> names, ids;  // the same positions; names GBK
  std::string error;                    // "open error" or "Query error" when the listing ended on one
};
// At most 20 entries; stops at the first missing value.
InputMethodList ListInputMethods();
// Activates a layout (an input method of the desktop's: makes it current
// there); false when it cannot be recorded or the input method did not
// take it.
bool ActivateInputMethod(const std::string& layoutId);
// The layout activated last ("" when none).
std::string ActiveInputMethod();

}  // namespace velmora::examscreen
