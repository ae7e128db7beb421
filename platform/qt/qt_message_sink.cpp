/*
 * Shows message boxes and the windows of modal jobs on Qt's UI thread, whichever thread asks for
 * them. MakeBox stores each button's answer as a property on the button, and Show reads it back
 * from the one clicked. A job gets a QtProgress and a QtLine, which pass its changes on to the
 * widgets' thread. Calls from other threads that wait for a window need the UI thread to be
 * running its event loop. InstallQtUi makes one sink and one host the current ones.
 */
#include "platform/qt/qt_message_sink.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <thread>

#include "platform/qt/qt_text.h"

namespace platform::ui {

namespace {

const char kAnswerProperty[] = "velmoraAnswer";

// False as well when there is no application object yet.
bool OnUiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

QString ButtonText(int answer) {
  switch (answer) {
    case IDOK: return QStringLiteral("确定");
    case IDCANCEL: return QStringLiteral("取消");
    case IDABORT: return QStringLiteral("中止(&A)");
    case IDRETRY: return QStringLiteral("重试(&R)");
    case IDIGNORE: return QStringLiteral("忽略(&I)");
    case IDYES: return QStringLiteral("是(&Y)");
    case IDNO: return QStringLiteral("否(&N)");
    case IDTRYAGAIN: return QStringLiteral("重试(&T)");
    case IDCONTINUE: return QStringLiteral("继续(&C)");
    default: return QString::number(answer);
  }
}

QMessageBox::Icon IconOf(uint32_t flags) {
  // The icon is a number in these four bits and not a set of flags: MB_ICONEXCLAMATION, 0x30,
  // contains the bits of both 0x10 and 0x20, so the masked value is compared as a whole.
  switch (flags & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The text with a break opportunity (a zero-width space) after every 40
// characters of a run without one, so that a long run wraps inside the box
// instead of running past the screen's edge as one line.
QString Breakable(const QString& text) {
  constexpr int kRun = 40;
  QString out;
  out.reserve(text.size() + text.size() / kRun);
  int run = 0;
  for (QChar c : text) {
    out += c;
    // A space or a break already in the text starts the count again. A run of 100 characters gets
    // breaks after the 40th and the 80th, and words shorter than 40 stay as they are.
    run = c.isSpace() || c == QChar(0x200B) ? 0 : run + 1;
    if (run == kRun) {
      out += QChar(0x200B);
      run = 0;
    }
  }
  return out;
}

// A box for the flags; its buttons carry their answers.
QMessageBox* MakeBox(const QString& text, const QString& title, uint32_t flags) {
  // The box has no parent, so whoever calls MakeBox must delete it or let it delete itself on
  // close.
  auto* box = new QMessageBox(IconOf(flags), title, Breakable(text));
  const std::vector<int> answers = BoxButtons(flags);
  const int defaultAnswer = DefaultAnswer(flags);
  QAbstractButton* escape = nullptr;
  for (int answer : answers) {
    // One role for all buttons, so that Qt has no role by which to reorder them or to pick an
    // escape button among several.
    QPushButton* b = box->addButton(ButtonText(answer), QMessageBox::ActionRole);
    b->setProperty(kAnswerProperty, answer);
    if (answer == defaultAnswer) box->setDefaultButton(b);
    if (answer == IDCANCEL || (answers.size() == 1)) escape = b;
  }
  // Esc answers Cancel where the box has it, else nothing (as the system box).
  if (escape) box->setEscapeButton(escape);
  if (flags & (MB_TOPMOST | MB_SYSTEMMODAL)) box->setWindowFlag(Qt::WindowStaysOnTopHint);
  return box;
}

int AnswerOf(QMessageBox* box, uint32_t flags) {
  // 0 means that no button with an answer was clicked; the default answer stands in for it.
  int answer = AnswerOfButton(box->clickedButton());
  return answer ? answer : DefaultAnswer(flags);
}

// A progress bar of a modal window, fed from any thread.
class QtProgress : public ProgressBar {
 public:
  // The width is read once here, so PixelWidth does not touch the widget later. It stays right
  // because MakeJobWindow fixes the bar's width.
  explicit QtProgress(QProgressBar* bar) : bar_(bar), width_(bar->width()) {}
  void SetRange(int32_t lower, int32_t upper) override {
    // Runs at once on the bar's own thread and is queued from any other. The values are captured
    // by copy because a queued call runs after this method has returned.
    QMetaObject::invokeMethod(bar_, [bar = bar_, lower, upper] { bar->setRange(lower, upper); });
  }
  void SetPos(int32_t pos) override {
    // Stored before the bar is told, so GetPos gives the last position set even while the change
    // is still queued.
    pos_ = pos;
    QMetaObject::invokeMethod(bar_, [bar = bar_, pos] { bar->setValue(pos); });
  }
  int32_t GetPos() const override { return pos_; }
  int32_t PixelWidth() const override { return width_; }

 private:
  QProgressBar* bar_;
  std::atomic<int32_t> pos_{0};
  int32_t width_;
};

class QtLine : public TextLine {
 public:
  explicit QtLine(QLabel* label) : label_(label) {}
  void SetText(std::string_view text) override {
    // The text is converted before the call is queued, since the characters behind the view may be
    // gone when the label is set.
    QMetaObject::invokeMethod(label_, [label = label_, t = FromGbk(text)] { label->setText(t); });
  }

 private:
  QLabel* label_;
};

// Plain pointers: the dialog is the parent of the bar and the line, and deleting it deletes all
// three.
struct JobWindow {
  QDialog* dialog;
  QProgressBar* bar;
  QLabel* line;
};

JobWindow MakeJobWindow(const QString& title) {
  auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  dialog->setWindowTitle(title);
  auto* layout = new QVBoxLayout(dialog);
  auto* line = new QLabel(dialog);
  auto* bar = new QProgressBar(dialog);
  bar->setFixedWidth(300);
  bar->setTextVisible(false);
  layout->addWidget(line);
  layout->addWidget(bar);
  dialog->adjustSize();
  return {dialog, bar, line};
}

}  // namespace

int AnswerOfButton(const QAbstractButton* button) {
  return button ? button->property(kAnswerProperty).toInt() : 0;
}

int QtMessageSink::Show(std::string_view text, std::string_view title, uint32_t flags) {
  // Without an application object no Qt window can be made, so the default sink takes the message.
  if (!qApp) return DefaultSink().Show(text, title, flags);
  const QString qtext = FromGbk(text), qtitle = FromGbk(title);
  auto hook = hook_;
  if (OnUiThread()) {
    QMessageBox* box = MakeBox(qtext, qtitle, flags);
    // exec blocks until the box is answered, so the hook is queued first and runs inside exec's
    // loop.
    if (hook) QMetaObject::invokeMethod(box, [box, hook] { hook(box); }, Qt::QueuedConnection);
    box->exec();
    int answer = AnswerOf(box, flags);
    delete box;
    return answer;
  }
  const std::vector<int> answers = BoxButtons(flags);
  if (answers.size() == 1) {
    // The answer is known: show the box and let the worker go on.
    QMetaObject::invokeMethod(qApp, [qtext, qtitle, flags, hook] {
      QMessageBox* box = MakeBox(qtext, qtitle, flags);
      // Nobody waits for this box, so it deletes itself once closed. Text, title and hook are
      // captured by copy because Show returns without waiting for the box to close.
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->setModal(true);
      box->show();
      if (hook) hook(box);
    });
    return answers.front();
  }
  int answer = DefaultAnswer(flags);
  // Capturing by reference is right only because the blocking connection keeps this frame alive
  // until the box is answered.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        QMessageBox* box = MakeBox(qtext, qtitle, flags);
        if (hook) QMetaObject::invokeMethod(box, [box, hook] { hook(box); }, Qt::QueuedConnection);
        box->exec();
        answer = AnswerOf(box, flags);
        delete box;
      },
      Qt::BlockingQueuedConnection);
  return answer;
}

int QtModalHost::Run(std::string_view title, const ModalJob& job) {
  if (!job) return IDCANCEL;
  if (!qApp) return IDCANCEL;
  const QString qtitle = FromGbk(title);
  if (OnUiThread()) {
    JobWindow w = MakeJobWindow(qtitle);
    QtProgress progress(w.bar);
    QtLine line(w.line);
    // The job gets a thread of its own so that this one can keep the window alive. The accept is
    // queued behind the job's last changes to the bar and the line, so those are applied first.
    std::thread worker([&] {
      job(progress, line);
      QMetaObject::invokeMethod(w.dialog, [d = w.dialog] { d->accept(); });
    });
    // The window ignores Esc and close while the job runs.
    w.dialog->setModal(true);
    // Esc or a close ends exec with another result and the window is simply shown again; only the
    // accept at the end of the job leaves the loop.
    while (w.dialog->exec() != QDialog::Accepted) {
    }
    // The worker uses progress, line and w by reference, so it has to be finished before any of
    // them goes.
    worker.join();
    delete w.dialog;
    return IDOK;
  }
  JobWindow w{};
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        w = MakeJobWindow(qtitle);
        w.dialog->setModal(true);
        // show returns at once; exec would hold the blocking call, and the job could not start
        // until the window was closed. Closing the window meanwhile only hides it, so the bar and
        // the line stay valid until the delete below.
        w.dialog->show();
      },
      Qt::BlockingQueuedConnection);
  {
    QtProgress progress(w.bar);
    QtLine line(w.line);
    job(progress, line);
  }
  QMetaObject::invokeMethod(qApp, [d = w.dialog] { delete d; }, Qt::BlockingQueuedConnection);
  return IDOK;
}

namespace {
// Created on the first install and never deleted, so a thread still inside Show or Run keeps a
// valid object after UninstallQtUi, and a later install uses the same ones.
QtMessageSink* g_qtSink = nullptr;
QtModalHost* g_qtHost = nullptr;
}  // namespace

void InstallQtUi() {
  if (!g_qtSink) g_qtSink = new QtMessageSink;
  if (!g_qtHost) g_qtHost = new QtModalHost;
  SetMessageSink(g_qtSink);
  SetModalHost(g_qtHost);
}

void UninstallQtUi() {
  SetMessageSink(nullptr);
  SetModalHost(nullptr);
}

}  // namespace platform::ui
