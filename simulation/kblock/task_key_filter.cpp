/*
 * Swallows chosen key events of a Qt application and beeps for them. An application-wide event
 * filter turns a key event into a KeyEventInfo and offers it to a chain of hook procedures until
 * one returns true. Tamsor's procedure reads the shared lock flags and lets KeyDecision judge the
 * key. The chain and the replaceable beep each have their own mutex.
 */
#include "simulation/kblock/task_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <algorithm>
#include <mutex>
#include <vector>

#include "simulation/kblock/lock_flags.h"

namespace tamsor {

// The task group is tested first, so Esc with Ctrl or Alt never falls through to the plain Esc
// group.
KeyGroup ClassifyKey(Key key, bool ctrlDown, bool altDown) {
  if ((key == Key::kEscape && ctrlDown) || (key == Key::kTab && altDown) || (key == Key::kEscape && altDown) ||
      key == Key::kWindows)
    return KeyGroup::kTask;
  if (key == Key::kEscape) return KeyGroup::kEscape;
  return KeyGroup::kOther;
}

KeyVerdict KeyDecision(Key key, bool ctrlDown, bool altDown, bool press, bool taskFlag, bool escFlag,
                       bool beepFlag) {
  KeyVerdict v;
  switch (ClassifyKey(key, ctrlDown, altDown)) {
    case KeyGroup::kTask: v.swallow = taskFlag; break;
    case KeyGroup::kEscape: v.swallow = escFlag; break;
    case KeyGroup::kOther: break;
  }
  // With the task and beep flags set, an Alt+Tab press is swallowed with a beep and its release is
  // swallowed silently.
  v.beep = v.swallow && beepFlag && press;
  return v;
}

namespace {

std::mutex g_beepMutex;
std::function<void()> g_beep;

std::mutex g_chainMutex;
std::vector<KeyHookProc> g_chain;  // newest first

Key KeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Escape: return Key::kEscape;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab, so Alt+Shift+Tab still counts as Alt+Tab.
    case Qt::Key_Backtab: return Key::kTab;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Key::kWindows;
    default: return Key::kOther;
  }
}

// Tamsor's own lock in the chain.
bool TamsorHookProc(const KeyEventInfo& e) {
  LockFlags& flags = Flags();
  // The flags can stay set after the hook is removed, so a zero hook value must pass the key
  // whatever they say.
  if (flags.hook.load() == 0) return false;
  // A swallowed event goes no further, so a press beeps once.
  const KeyVerdict v = KeyDecision(e.key, e.ctrlDown, e.altDown, e.press, flags.taskKeys.load() != 0,
                                   flags.escape.load() != 0, flags.beep.load() != 0);
  if (v.swallow && v.beep) Beep();
  return v.swallow;
}

class TaskKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    // Qt sends ShortcutOverride ahead of the key press. It is filtered too, but is not counted as
    // a press, so it adds no second beep.
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    KeyEventInfo info;
    info.key = KeyOf(key->key());
    info.qtKey = key->key();
    info.ctrlDown = mods & Qt::ControlModifier;
    info.altDown = mods & Qt::AltModifier;
    info.press = type == QEvent::KeyPress;
    // The procedures run on a copy, outside the lock, so one of them can add or remove a procedure
    // without deadlocking on g_chainMutex.
    std::vector<KeyHookProc> chain;
    {
      std::lock_guard<std::mutex> lock(g_chainMutex);
      chain = g_chain;
    }
    for (KeyHookProc proc : chain)
      if (proc(info)) {
        event->accept();
        return true;
      }
    return false;
  }
};

bool InstallFilter(QCoreApplication* app) {
  if (!app) return false;
  static QPointer<TaskKeyFilter> installed;
  // The application owns the filter as its parent, and the QPointer turns null when the filter is
  // destroyed, so a later application gets a new one.
  if (installed && installed->parent() == app) return true;
  installed = new TaskKeyFilter(app);
  app->installEventFilter(installed);
  return true;
}

}  // namespace

void BeepOr(const std::function<void()>& sound) {
  // Copied out so that the beep runs without g_beepMutex held.
  std::function<void()> beep;
  {
    std::lock_guard<std::mutex> lock(g_beepMutex);
    beep = g_beep;
  }
  if (beep)
    beep();
  else
    sound();
}

void Beep() { BeepOr([] { QApplication::beep(); }); }

bool AddKeyHookProc(QCoreApplication* app, KeyHookProc proc) {
  if (!InstallFilter(app)) return false;
  std::lock_guard<std::mutex> lock(g_chainMutex);
  // A procedure already in the chain keeps its place; adding it again does not make it the newest.
  if (std::find(g_chain.begin(), g_chain.end(), proc) == g_chain.end()) g_chain.insert(g_chain.begin(), proc);
  return true;
}

void RemoveKeyHookProc(KeyHookProc proc) {
  std::lock_guard<std::mutex> lock(g_chainMutex);
  g_chain.erase(std::remove(g_chain.begin(), g_chain.end(), proc), g_chain.end());
}

bool InstallAppFilter(QCoreApplication* app) { return AddKeyHookProc(app, TamsorHookProc); }

void SetBeepForTests(std::function<void()> beep) {
  std::lock_guard<std::mutex> lock(g_beepMutex);
  g_beep = std::move(beep);
}

}  // namespace tamsor
