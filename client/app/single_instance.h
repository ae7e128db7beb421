// One client per system root: the named lock "HLVELMORA" (held until the
// process ends) and the main window's name, a local socket under the root's
// run folder through which a second copy hands the first a window message.
#pragma once

#include <cstdint>
#include <string>

namespace client {

inline constexpr const char* kInstanceLockName = "HLVELMORA";
// Held by the process that shows the main window, for as long as it runs.
inline constexpr const char* kMainWindowLockName = "HLVELMORA.window";

// Native path of the main window's socket ("" when the root has no run
// folder and none can be made).
std::string MainWindowSocketPath();

struct HandOver {
  uint32_t id = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};
// One line "id wParam lParam" (numbers in C notation).
std::string FormatHandOver(const HandOver& h);
bool ParseHandOver(const std::string& line, HandOver& h);

// Posts the message to a running client's main window; false when none
// answers.
bool PostToRunningClient(const HandOver& h);

// True when this process now holds the instance lock.
bool AcquireInstanceLock();

}  // namespace client
