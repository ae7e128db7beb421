#include "simulation/kblock/task_key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <mutex>

#include "simulation/kblock/lock_flags.h"

namespace tamsor {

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
  v.beep = v.swallow && beepFlag && press;
  return v;
}

namespace {

std::mutex g_beepMutex;
std::function<void()> g_beep;

Key KeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Escape: return Key::kEscape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Key::kTab;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R: return Key::kWindows;
    default: return Key::kOther;
  }
}

class TaskKeyFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return QObject::eventFilter(watched, event);
    LockFlags& flags = Flags();
    if (flags.hook.load() == 0) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers();
    // A swallowed event goes no further, so a press beeps once.
    const bool press = type == QEvent::KeyPress;
    const KeyVerdict v = KeyDecision(KeyOf(key->key()), mods & Qt::ControlModifier, mods & Qt::AltModifier, press,
                                     flags.taskKeys.load() != 0, flags.escape.load() != 0, flags.beep.load() != 0);
    if (!v.swallow) return false;
    if (v.beep) BeepOr([] { QApplication::beep(); });
    event->accept();
    return true;
  }
};

}  // namespace

bool InstallAppFilter(QCoreApplication* app) {
  if (!app) return false;
  static QPointer<TaskKeyFilter> installed;
  if (installed && installed->parent() == app) return true;
  installed = new TaskKeyFilter(app);
  app->installEventFilter(installed);
  return true;
}

void BeepOr(const std::function<void()>& sound) {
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

void SetBeepForTests(std::function<void()> beep) {
  std::lock_guard<std::mutex> lock(g_beepMutex);
  g_beep = std::move(beep);
}

}  // namespace tamsor
