/*
 * Keeps one X11 keyboard grab in line with the shared lock flags. UpdateX11Grab creates the grab
 * object when it is first needed and gives it a rule whose callbacks read the flags each time they
 * run, so one object serves both locking and unlocking. StopX11Grab deletes it, after which an
 * update can create another.
 */
#include "simulation/kblock/x11_key_grab.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/desktop/x11_key_grab.h"
#include "simulation/kblock/lock_flags.h"
#include "simulation/kblock/task_key_filter.h"

namespace tamsor {

namespace {

namespace desktop = platform::desktop;

bool LockWantsGrab() {
  LockFlags& flags = Flags();
  // A hook with both key flags clear wants no grab, since KeyDecision would swallow nothing; the
  // beep flag alone does not count.
  return flags.hook.load() != 0 && (flags.taskKeys.load() != 0 || flags.escape.load() != 0);
}

Key KeyOf(desktop::GrabKey key) {
  switch (key) {
    case desktop::GrabKey::kEscape: return Key::kEscape;
    case desktop::GrabKey::kTab: return Key::kTab;
    case desktop::GrabKey::kWindows: return Key::kWindows;
    case desktop::GrabKey::kOther: break;
  }
  return Key::kOther;
}

// The lock values decide, live, as the hook inside the windows does.
desktop::KeyGrabRule Rule() {
  desktop::KeyGrabRule rule;
  rule.mode = [] {
    return X11GrabWanted() && LockWantsGrab() ? desktop::KeyGrabRule::kTaskKeys : desktop::KeyGrabRule::kNone;
  };
  // A grabbed key is not always swallowed: with only the task flag set, a plain Tab gets a verdict
  // of false.
  rule.decide = [](desktop::GrabKey key, bool ctrlDown, bool altDown, bool press) {
    LockFlags& flags = Flags();
    const KeyVerdict v = KeyDecision(KeyOf(key), ctrlDown, altDown, press, flags.taskKeys.load() != 0,
                                     flags.escape.load() != 0, flags.beep.load() != 0);
    return desktop::GrabVerdict{v.swallow, v.beep};
  };
  rule.beep = [](const std::function<void()>& bell) { BeepOr(bell); };
  return rule;
}

std::mutex g_grabMutex;
// Never destroyed by static destruction: the unload step stops it.
desktop::X11KeyGrab* g_grab = nullptr;

}  // namespace

bool X11GrabWanted() {
  const char* setting = std::getenv("VELMORA_TAMSOR_X11_GRAB");
  return setting != nullptr && std::strcmp(setting, "1") == 0;
}

bool UpdateX11Grab() {
  std::lock_guard<std::mutex> lock(g_grabMutex);
  if (g_grab == nullptr) {
    if (!X11GrabWanted() || !LockWantsGrab()) return false;
    g_grab = new desktop::X11KeyGrab(Rule());
  }
  // An existing grab is updated even when the lock is off, because that is how it learns to let
  // go.
  return g_grab->Update();
}

void StopX11Grab() {
  std::lock_guard<std::mutex> lock(g_grabMutex);
  delete g_grab;
  g_grab = nullptr;
}

}  // namespace tamsor
