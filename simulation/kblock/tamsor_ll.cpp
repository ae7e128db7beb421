#include "simulation/kblock/tamsor_ll.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include "platform/registry/registry.h"
#include "simulation/kblock/lock_flags.h"
#include "simulation/kblock/task_key_filter.h"
#include "simulation/kblock/x11_key_grab.h"

namespace reg = platform::registry;

namespace {

constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// The project's windows of this process get the filter as soon as a hook
// is installed (other processes install it when their windows start).
void FilterThisProcess() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread()) tamsor::InstallAppFilter(app);
}

// Undoes the lock when the library leaves a process that used it. A process
// that only loaded the library (the grading dispatcher through Pontrax)
// leaves the lock of the others alone.
struct UnloadCleanup {
  ~UnloadCleanup() {
    if (!tamsor::FlagsInUse()) return;
    CTamsorLL::DisableTaskKeys(0, 0);
    CTamsorLL::DisableTaskMmanager(0, 0);
    CTamsorLL::UnInstallHook();
    CTamsorLL::DisableTaskBar(0);
    tamsor::StopX11Grab();
    tamsor::ReleaseFlags();
  }
} g_unloadCleanup;

}  // namespace

CTamsorLL& CTamsorLL::operator=(const CTamsorLL& other) {
  word_ = other.word_;
  return *this;
}

int32_t CTamsorLL::InstallHook() {
  tamsor::LockFlags& flags = tamsor::Flags();
  int32_t none = 0;
  flags.hook.compare_exchange_strong(none, static_cast<int32_t>(getpid()));
  FilterThisProcess();
  tamsor::UpdateX11Grab();
  return flags.hook.load() != 0 ? 1 : 0;
}

int32_t CTamsorLL::UnInstallHook() {
  tamsor::Flags().hook.store(0);
  tamsor::UpdateX11Grab();
  return tamsor::Flags().hook.load() != 0 ? 1 : 0;
}

bool CTamsorLL::AreTaskKeysDisabled() { return tamsor::Flags().hook.load() != 0; }

int32_t CTamsorLL::DisableTaskKeys(int32_t disable, int32_t beep) {
  tamsor::Flags().taskKeys.store(disable);
  tamsor::Flags().beep.store(beep);
  return InstallHook();
}

int32_t CTamsorLL::DisableEscapeKey(int32_t disable, int32_t beep) {
  tamsor::Flags().escape.store(disable);
  tamsor::Flags().beep.store(beep);
  return InstallHook();
}

int32_t CTamsorLL::DisableTaskMmanager(int32_t disable, int32_t) {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kPolicyKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk)
    reg::CreateKey(reg::HKEY_CURRENT_USER, kPolicyKey, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, &key);
  if (key) {
    if (disable)
      reg::SetDword(key, "DisableTaskMgr", 1);
    else
      reg::DeleteValue(key, "DisableTaskMgr");
    reg::CloseKey(key);
  }
  return 1;
}

// Linux desktops have no taskbar window that a program may disable, so the
// call always takes the "no such window" road.
int32_t CTamsorLL::DisableTaskBar(int32_t) { return 1; }
