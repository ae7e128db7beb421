/*
 * Shows a modal dialog while a job runs and hands the job a progress bar and a text line to report
 * through. Called on the UI thread, the job runs there, started by a timer tick inside the
 * dialog's event loop, and its updates pump events so that the window repaints. Called from
 * another thread, the job stays on that thread: the window is created and deleted on the UI thread
 * by blocking calls, and updates are queued to the controls. Either way the window must outlive
 * the two reporting objects, which hold plain pointers to it.
 */
#include "platform/qt/modal_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QThread>

#include <atomic>

#include "platform/qt/dialog_units.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_message_sink.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/window_timer.h"

namespace platform::ui {

namespace {

// False as well when no application object exists, so callers that need one test qApp separately.
bool OnUiThread() { return qApp && QThread::currentThread() == qApp->thread(); }

QRect ToQRect(const DialogRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// Red sits in the lowest byte, as in a Windows COLORREF: 0x0000FF is pure red, not blue.
QColor FromColorRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The template font. "System", the stock dialog font, is a 16-pixel cell
// (its fixed dialog units); here the Chinese family, as large as fits it.
QFont TemplateFont(const QString& face, int points, DialogBaseUnits base) {
  if (face.compare(QStringLiteral("System"), Qt::CaseInsensitive) != 0) {
    QFont font(face);
    font.setPointSize(points > 0 ? points : 9);
    return font;
  }
  QFont font(QString::fromUtf8(kChineseFamily));
  int pixels = base.y;
  font.setPixelSize(pixels);
  while (pixels > 8 && QFontMetrics(font).height() > base.y) font.setPixelSize(--pixels);
  return font;
}

// Runs f on the UI thread: at once there, else queued to the control (and
// dropped when the control has gone by then).
template <typename F>
void OnControl(QObject* control, F f) {
  if (OnUiThread())
    f();
  else
    QMetaObject::invokeMethod(control, f);
}

// Position and width are kept here so that the getters never touch the widget. GetPos gives the
// last position asked for, even while the bar's own update is still queued; the width stays as it
// was at construction.
class WindowProgress : public ProgressBar {
 public:
  explicit WindowProgress(ModalDialogWindow* window) : window_(window), width_(window->bar()->width()) {}
  void SetRange(int32_t lower, int32_t upper) override {
    OnControl(window_->bar(), [bar = window_->bar(), lower, upper] { bar->setRange(lower, upper); });
  }
  void SetPos(int32_t pos) override {
    pos_ = pos;
    OnControl(window_->bar(), [bar = window_->bar(), pos] { bar->setValue(pos); });
  }
  int32_t GetPos() const override { return pos_; }
  int32_t PixelWidth() const override { return width_; }
  void Redraw() override {
    if (OnUiThread()) window_->Repaint();
  }

 private:
  ModalDialogWindow* window_;
  int32_t width_;
  std::atomic<int32_t> pos_{0};
};

class WindowLine : public TextLine {
 public:
  explicit WindowLine(ModalDialogWindow* window) : window_(window) {}
  void SetText(std::string_view text) override {
    OnControl(window_->line(), [line = window_->line(), t = FromGbk(text)] {
      line->setText(t);
      // Setting the text leaves the cursor at its end, which would scroll a long text; position 0
      // keeps its beginning in view.
      line->setCursorPosition(0);
    });
    // A job on the UI thread holds up the event loop, so the new text would not be painted without
    // this. From another thread the loop is free to paint by itself.
    if (OnUiThread()) window_->Repaint();
  }

 private:
  ModalDialogWindow* window_;
};

}  // namespace

ModalDialogWindow::ModalDialogWindow(const ModalDialog& look)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), look_(look) {
  setWindowTitle(FromGbk(look_.caption));
  const QString face = FromGbk(look_.fontFace);
  const DialogBaseUnits base = BaseUnitsFor(face, look_.fontPoints);
  setFont(TemplateFont(face, look_.fontPoints, base));
  SizeInDialogUnits(this, look_.width, look_.height, base);

  line_ = new QLineEdit(this);
  line_->setReadOnly(true);
  line_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // A read-only edit shows the dialog's background.
  QPalette p = line_->palette();
  p.setColor(QPalette::Base, palette().color(QPalette::Window));
  line_->setPalette(p);
  // The edit has the keyboard when focused, so its key presses are filtered here before it can
  // handle them.
  line_->installEventFilter(this);
  PlaceInDialogUnits(line_, ToQRect(look_.line), base);

  bar_ = new QProgressBar(this);
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  PlaceInDialogUnits(bar_, ToQRect(look_.bar), base);

  if (!look_.notice.empty()) {
    // No background of its own: the dialog shows through.
    notice_ = new QLabel(FromGbk(look_.notice), this);
    notice_->setWordWrap(true);
    notice_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette np = notice_->palette();
    np.setColor(QPalette::WindowText, FromColorRef(look_.noticeColour));
    notice_->setPalette(np);
    PlaceInDialogUnits(notice_, ToQRect(look_.noticePlace), base);
  }
}

ModalDialogWindow::~ModalDialogWindow() = default;

void ModalDialogWindow::GiveLineItsFont() {
  if (!look_.lineFont) return;
  const LogicalFontSpec& f = *look_.lineFont;
  line_->setFont(LogicalFont(f.height, f.width, f.weight, FromGbk(f.face)));
}

// Events handled here can lead back into this method, and the flag turns such a nested call into a
// no-op. User input is left in the queue rather than discarded, and is delivered once the loop
// next accepts it.
void ModalDialogWindow::Repaint() {
  if (repainting_) return;
  repainting_ = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  repainting_ = false;
}

// The job does not start here but on the first tick inside exec(), when the dialog is already up.
// If the dialog is closed before that tick, ran_ stays false and the result is IDCANCEL. Keeping
// only the job's address is enough, because exec() returns before the caller's object can go.
int ModalDialogWindow::RunJob(const ModalJob& job) {
  if (!job) return IDCANCEL;
  job_ = &job;
  started_ = ran_ = false;
  setModal(true);
  timer_ = MakeWindowTimer([this] { OnTick(); });
  timer_->Start(look_.timerMs);
  exec();
  timer_->Stop();
  // No ticker exists when the dialog ended before its first tick.
  if (ticker_) ticker_->Stop();
  job_ = nullptr;
  return ran_ ? IDOK : IDCANCEL;
}

void ModalDialogWindow::OnTick() {
  if (started_) return;
  // Set first: ticks that come while the job runs only reach the look.
  // They come from a timer of their own, as a timer does not fire again
  // while its tick is still running.
  started_ = true;
  timer_->Stop();
  ticker_ = MakeWindowTimer([this] {
    if (look_.tick) look_.tick();
  });
  ticker_->Start(look_.timerMs);
  GiveLineItsFont();
  {
    WindowProgress progress(this);
    WindowLine line(this);
    (*job_)(progress, line);
  }
  ran_ = true;
  ticker_->Stop();
  // This ends exec() in RunJob. The progress and line objects have gone out of scope by now, and
  // ran_ is already set for the result.
  done(QDialog::Accepted);
}

void ModalDialogWindow::Place() {
  if (!look_.placement) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QSize size = screen->geometry().size();
  const DialogRect r = look_.placement(size.width(), size.height());
  // The rectangle is the outer one: the frame (if the window has one yet)
  // comes off the client size.
  const QSize frame = frameGeometry().size() - geometry().size();
  // With a placement of 360 × 160 and a frame adding 4 × 24, the client size becomes 356 × 136.
  // The floor of 1 covers rectangles smaller than the frame.
  setFixedSize(std::max(1, r.width - frame.width()), std::max(1, r.height - frame.height()));
  move(r.x, r.y);
}

void ModalDialogWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Placed on the first show only, so showing the window again does not move it back.
  if (!placed_) {
    placed_ = true;
    Place();
    raise();
    activateWindow();
  }
}

void ModalDialogWindow::closeEvent(QCloseEvent* event) {
  // Alt+F4 arrives here too, through close() in FilterKey, so this one question to the look covers
  // both ways of closing.
  if (look_.ignoresSystemCommand && look_.ignoresSystemCommand(SC_CLOSE)) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

int ModalDialogWindow::VirtualKeyOf(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_F4: return 0x73;
    default: break;
  }
  // Qt's codes for digits and capital letters equal the virtual key codes (A is 0x41 in both), so
  // they pass unchanged. The 0 below means no equivalent, and FilterKey lets such keys through.
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) return qtKey;
  return 0;
}

bool ModalDialogWindow::FilterKey(QKeyEvent* event) {
  // Alt+F4 is the close command, whether or not a window manager made it one.
  if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
    close();
    return true;
  }
  const int key = VirtualKeyOf(event->key());
  return key && look_.swallowsKey && look_.swallowsKey(key);
}

void ModalDialogWindow::keyPressEvent(QKeyEvent* event) {
  // A press the line let through was asked about already.
  const bool asked = event == askedKey_;
  askedKey_ = nullptr;
  if (!asked && FilterKey(event)) return;
  QDialog::keyPressEvent(event);
}

bool ModalDialogWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    if (FilterKey(static_cast<QKeyEvent*>(event))) return true;
    askedKey_ = event;
  }
  return QDialog::eventFilter(watched, event);
}

int QtModalHost::RunDialog(const ModalDialog& dialog, const ModalJob& job) {
  if (!job) return IDCANCEL;
  if (!qApp) return IDCANCEL;
  if (OnUiThread()) {
    ModalDialogWindow window(dialog);
    return window.RunJob(job);
  }
  ModalDialogWindow* window = nullptr;
  // The call blocks until the window is up, which makes it sound to capture locals by reference
  // and use the pointer afterwards. This path starts no timers, so the look's tick does not run,
  // and the result is IDOK once the job returns.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        window = new ModalDialogWindow(dialog);
        window->setModal(true);
        window->GiveLineItsFont();
        window->show();
      },
      Qt::BlockingQueuedConnection);
  {
    WindowProgress progress(window);
    WindowLine line(window);
    job(progress, line);
  }
  // Widgets must be deleted on the UI thread. Updates the job queued earlier come first in that
  // thread's queue, so they still find their controls.
  QMetaObject::invokeMethod(qApp, [window] { delete window; }, Qt::BlockingQueuedConnection);
  return IDOK;
}

}  // namespace platform::ui
