/*
 * Keeps a keyboard lock as four shared atomic values and applies them in two places: a key
 * procedure in the application's own filter and a grab on the X server. The install, remove and
 * flag calls store their values first and then call UpdateServerGrab, so the grab follows the new
 * state. Both paths take their Esc verdict from Decide. The flags have no effect until a hook is
 * stored. HideDesktopIcons stands apart and uses none of these values.
 */
#include "client/app/keyboard_lock.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <mutex>
#include <optional>

#include "platform/desktop/desktop_icons.h"
#include "platform/desktop/x11_key_grab.h"
#include "platform/shm/shm.h"
#include "platform/windows/windows.h"

namespace client {

namespace win = platform::windows;

// The first call settles where the values live, and later calls return the same reference. If
// mapping fails then, this process stays on its local copy and does not try again.
KeyLockValues& KeyLock() {
  static std::mutex mutex;
  static KeyLockValues* values = nullptr;
  static platform::shm::Block* block = nullptr;  // mapped for the life of the process
  std::lock_guard<std::mutex> lock(mutex);
  if (values) return *values;
  std::optional<platform::shm::Block> made = platform::shm::Block::Create("VelmoraKeyLock", sizeof(KeyLockValues));
  if (made && made->writable()) {
    block = new platform::shm::Block(std::move(*made));
    values = reinterpret_cast<KeyLockValues*>(block->writable());
    return *values;
  }
  static KeyLockValues local{};
  values = &local;
  return *values;
}

namespace {

namespace desktop = platform::desktop;

// The lock beyond the client's own windows: the same values, read live,
// decide what the X server gives to nobody else.
desktop::KeyGrabRule ServerRule() {
  desktop::KeyGrabRule rule;
  // The order matters: without a hook the flags count for nothing, and the all-keys flag outranks
  // the escape flag.
  rule.mode = [] {
    KeyLockValues& v = KeyLock();
    if (v.hook.load() == 0) return desktop::KeyGrabRule::kNone;
    if (v.allKeys.load() != 0) return desktop::KeyGrabRule::kWholeKeyboard;
    return v.escape.load() != 0 ? desktop::KeyGrabRule::kTaskKeys : desktop::KeyGrabRule::kNone;
  };
  rule.decide = [](desktop::GrabKey key, bool ctrlDown, bool altDown, bool press) {
    tamsor::KeyEventInfo event;
    event.key = key == desktop::GrabKey::kEscape ? tamsor::Key::kEscape
                : key == desktop::GrabKey::kTab  ? tamsor::Key::kTab
                : key == desktop::GrabKey::kWindows ? tamsor::Key::kWindows
                                                    : tamsor::Key::kOther;
    event.qtKey = -1;  // a key, whichever
    event.ctrlDown = ctrlDown, event.altDown = altDown, event.press = press;
    KeyLockValues& v = KeyLock();
    // The all-keys flag is passed as false because mode already answers it with a whole-keyboard
    // grab.
    const tamsor::KeyVerdict verdict = CTamsorLL::Decide(event, false, v.escape.load() != 0, v.beep.load() != 0);
    return desktop::GrabVerdict{verdict.swallow, verdict.beep};
  };
  rule.beep = [](const std::function<void()>&) { tamsor::Beep(); };
  return rule;
}

// Brought in line with the values after each change made here.
void UpdateServerGrab() {
  static std::mutex mutex;
  static desktop::X11KeyGrab* grab = new desktop::X11KeyGrab(ServerRule());  // lives as long as the process
  std::lock_guard<std::mutex> lock(mutex);
  // Unlocked, the connection goes too: nothing of the lock outlives it.
  if (!grab->Update()) grab->Stop();
}

}  // namespace

int CTamsorLL::InstallHook() {
  KeyLockValues& v = KeyLock();
  int32_t none = 0;
  // Only a zero is replaced: if 4711 is stored, a second installer leaves 4711 in place and still
  // reports success.
  v.hook.compare_exchange_strong(none, static_cast<int32_t>(getpid()));
  QCoreApplication* app = QCoreApplication::instance();
  // The procedure is added only when called on the application's own thread; from another thread
  // the values and the grab still change.
  if (app && QThread::currentThread() == app->thread()) tamsor::AddKeyHookProc(app, &LowLevelKeyboardProc);
  UpdateServerGrab();
  return v.hook.load() != 0;
}

int CTamsorLL::UnInstallHook() {
  KeyLockValues& v = KeyLock();
  // Clears the hook whichever process stored it. The flags keep their values, so a later install
  // takes them up again.
  v.hook.store(0);
  UpdateServerGrab();
  return v.hook.load() != 0;
}

bool CTamsorLL::AreTaskKeysDisabled() { return KeyLock().hook.load() != 0; }

int CTamsorLL::DisableEscapeKey(int disable, int beep) {
  KeyLock().escape.store(disable);
  // Both flag setters write this one beep value, so the last call decides: DisableAllKeys(1, 0)
  // after DisableEscapeKey(1, 1) also silences Esc.
  KeyLock().beep.store(beep);
  UpdateServerGrab();
  return 1;
}

int CTamsorLL::DisableAllKeys(int disable, int beep) {
  KeyLock().allKeys.store(disable);
  KeyLock().beep.store(beep);
  UpdateServerGrab();
  return 1;
}

tamsor::KeyVerdict CTamsorLL::Decide(const tamsor::KeyEventInfo& e, bool allKeys, bool escape, bool beep) {
  tamsor::KeyVerdict v;
  bool namesKey = e.qtKey != 0 && e.qtKey != Qt::Key_unknown;
  // Tested before the key groups, so under this flag even Ctrl+Esc is swallowed. An event without
  // a key name falls through to the switch.
  if (allKeys && namesKey) {
    v.swallow = true;
    return v;
  }
  switch (tamsor::ClassifyKey(e.key, e.ctrlDown, e.altDown)) {
    case tamsor::KeyGroup::kTask: return v;
    case tamsor::KeyGroup::kEscape:
      v.swallow = escape;
      // With escape and beep set, pressing Esc is swallowed with a beep; its release is swallowed
      // silently, giving one beep per press.
      v.beep = escape && beep && e.press;
      return v;
    case tamsor::KeyGroup::kOther: return v;
  }
  return v;
}

bool CTamsorLL::LowLevelKeyboardProc(const tamsor::KeyEventInfo& event) {
  KeyLockValues& values = KeyLock();
  // UnInstallHook does not take the procedure out of the filter, so this test is what lets keys
  // through after a removal.
  if (values.hook.load() == 0) return false;
  tamsor::KeyVerdict v =
      Decide(event, values.allKeys.load() != 0, values.escape.load() != 0, values.beep.load() != 0);
  if (v.beep) tamsor::Beep();
  return v.swallow;
}

int CTamsorLL::HideDesktopIcons(int hide) {
  win::WindowId progman = win::FindWindow("Progman", nullptr);
  // An X desktop draws its icons in desktop windows of its own.
  if (!progman) return desktop::SetDesktopWindowsShown(hide == 0) > 0 ? 1 : 0;
  auto child = [](win::WindowId parent, const char* className) -> win::WindowId {
    for (win::WindowId id : win::Children(parent))
      if (auto info = win::Describe(id); info && info->className == className) return id;
    return 0;
  };
  // The list is looked up level by level, as a direct child of the view, which is itself a direct
  // child of the desktop window.
  win::WindowId view = child(progman, "SHELLDLL_DefView");
  win::WindowId list = view ? child(view, "SysListView32") : 0;
  if (!list) return 0;
  if (hide) {
    win::Show(list, win::SW_HIDE);
  } else {
    // Hiding touches the list alone, but showing also brings up its two parents, since a list
    // inside a hidden window would stay invisible.
    win::Show(list, win::SW_SHOW);
    win::Show(view, win::SW_SHOW);
    win::Show(progman, win::SW_SHOW);
  }
  return 1;
}

}  // namespace client
