// The key hook inside the project's own windows: an application-wide Qt
// event filter that asks the shared lock values (lock_flags.h) about every
// key event.
//
// KeyDecision is the hook procedure as a pure function: the task-key group
// is Ctrl+Esc, Alt+Tab, Alt+Esc and either Windows key; any other Esc is
// the Esc group; everything else passes. A swallowed press beeps when the
// beep flag is set (releases are silent). The filter acts only while a hook
// is installed (the shared hook value is nonzero), whichever process
// installed it.
#pragma once

#include <functional>

class QCoreApplication;

namespace tamsor {

enum class KeyGroup { kOther, kTask, kEscape };
enum class Key { kOther, kEscape, kTab, kWindows };

struct KeyVerdict {
  bool swallow = false;
  bool beep = false;
};

__attribute__((visibility("default"))) KeyGroup ClassifyKey(Key key, bool ctrlDown, bool altDown);
__attribute__((visibility("default"))) KeyVerdict KeyDecision(Key key, bool ctrlDown, bool altDown, bool press, bool taskFlag, bool escFlag,
                       bool beepFlag);

// Installs the filter on the application once (call on its thread); true
// when it is installed after the call. No application: false.
__attribute__((visibility("default"))) bool InstallAppFilter(QCoreApplication* app);

// The filter is one chain of hook procedures, newest first, as key hooks
// are: Tamsor's own lock (added by InstallAppFilter) and any other lock of
// the process (the exam client's) each add theirs. A procedure returns true
// to swallow the event; false passes it to the next one.
struct KeyEventInfo {
  Key key = Key::kOther;
  int qtKey = 0;  // 0 (or Qt::Key_unknown) when the event names no key
  bool ctrlDown = false, altDown = false;
  bool press = false;  // a key-down (releases are not presses)
};
using KeyHookProc = bool (*)(const KeyEventInfo& event);
// Adds the procedure once (call on the application's thread); false without
// an application.
__attribute__((visibility("default"))) bool AddKeyHookProc(QCoreApplication* app, KeyHookProc proc);
__attribute__((visibility("default"))) void RemoveKeyHookProc(KeyHookProc proc);
// The default beep, or the tests' counter.
__attribute__((visibility("default"))) void Beep();
// Sounds the beep of a swallowed key: the tests' counter when set, else
// sound().
void BeepOr(const std::function<void()>& sound);

// Tests count beeps instead of sounding them; nullptr restores the beep.
__attribute__((visibility("default"))) void SetBeepForTests(std::function<void()> beep);

}  // namespace tamsor
