// CTamsorLL: the lock-down commands of Tamsor. Every working member is
// static; an instance carries no state.
//
// On Linux the "low-level hook" is the key filter of the project's own
// windows (task_key_filter.h): installing it means setting the shared hook
// value, which every process's filter honours; where the setting asks for
// it, the task keys are also grabbed on the X display (x11_key_grab.h),
// following every change of the hook and the key values. The Task Manager
// policy is the value "DisableTaskMgr" in the registry store. There is no taskbar
// window ("Shell_traywnd"), so DisableTaskBar reports "not enabled" (1).
// When a process that used the lock unloads the library it undoes the lock
// for everybody:
// task keys and beep cleared, policy removed, hook removed, taskbar shown.
#pragma once

#include <cstdint>

#define TAMSOR_API __attribute__((visibility("default")))

class TAMSOR_API CTamsorLL {
 public:
  CTamsorLL() = default;
  ~CTamsorLL() = default;
  CTamsorLL& operator=(const CTamsorLL& other);

  static int32_t InstallHook();
  static int32_t UnInstallHook();
  static bool AreTaskKeysDisabled();
  static int32_t DisableTaskKeys(int32_t disable, int32_t beep);
  static int32_t DisableEscapeKey(int32_t disable, int32_t beep);
  static int32_t DisableTaskMmanager(int32_t disable, int32_t unused);
  static int32_t DisableTaskBar(int32_t disable);

 private:
  int32_t word_ = 0;
};
