// CTamsorLL (the exam client's own build): the key lock and the desktop
// icons around a hand-in. Its four values (hook, beep, escape, all keys)
// live in the named shared memory block "VelmoraKeyLock", so every running
// client sees one lock; the key hook is the procedure that this class adds
// to the project's application key filter (the chain in
// simulation/kblock/task_key_filter.h, which Tamsor's lock also uses).
//
// Beyond the project's windows, the same values hold on the X display
// (platform/desktop/x11_key_grab.h): with the all-keys flag the whole
// keyboard is grabbed, with the escape flag Esc (the task keys are let
// through); each change made here, and the grab's own re-reading, bring it
// in line; removing the hook or the flags releases it.
//
// The hook procedure: with the all-keys flag every event that names a key
// is swallowed silently; Ctrl+Esc, Alt+Tab, Alt+Esc and the Windows keys
// pass; a plain Esc is swallowed when the escape flag is set (a press beeps
// when the beep flag is set); everything else passes.
#pragma once

#include <atomic>
#include <cstdint>

#include "simulation/kblock/task_key_filter.h"

namespace client {

struct KeyLockValues {
  std::atomic<int32_t> hook;  // nonzero (the installer's pid) while a hook is stored
  std::atomic<int32_t> beep;
  std::atomic<int32_t> escape;
  std::atomic<int32_t> allKeys;
};
static_assert(sizeof(KeyLockValues) == 16);

// The shared values (process-local when the block cannot be mapped).
KeyLockValues& KeyLock();

class CTamsorLL {
 public:
  CTamsorLL() {}

  // True while a hook is stored; adds the procedure to this process's
  // application filter.
  static int InstallHook();
  // True while a hook is still stored (so false after a removal).
  static int UnInstallHook();
  static bool AreTaskKeysDisabled();
  // Store the flags; 1. Neither installs the hook.
  static int DisableEscapeKey(int disable, int beep);
  static int DisableAllKeys(int disable, int beep);
  // Hides the desktop's icon list, or shows the list, its view and the
  // desktop window again; 0 when one of the three windows is missing.
  // Without that desktop, the X desktop's own windows are hidden or shown
  // (platform/desktop/desktop_icons.h); 0 when there are none.
  static int HideDesktopIcons(int hide);

  // The hook procedure as a decision over the shared values.
  static tamsor::KeyVerdict Decide(const tamsor::KeyEventInfo& event, bool allKeys, bool escape, bool beep);
  static bool LowLevelKeyboardProc(const tamsor::KeyEventInfo& event);
};

}  // namespace client
