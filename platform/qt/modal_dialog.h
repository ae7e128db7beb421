// The window of a modal job that comes with its look (platform/ui/
// modal_dialog.h): the Qt modal host's RunDialog.
//
// The template's controls are placed through the dialog-unit helper and the
// notice is drawn in its colour on the dialog's own background; once up,
// the window goes where the look places it. On the UI thread the job runs
// in the first tick of the look's timer, on that thread: the line and the
// bar it is handed paint at once (events other than user input are
// processed while they change), so the window stays drawn between the
// job's steps and later ticks reach the look's tick. Asked from another
// thread, the window is shown on the UI thread, the job runs on the asking
// thread and no ticks are delivered (they would race with the job).
// Close requests (the close box, Alt+F4: SC_CLOSE) and key presses go
// through the look's filters; what they drop does nothing.
#pragma once

#include <QDialog>

#include <memory>

#include "platform/ui/ui.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace platform::ui {

class WindowTimer;

class ModalDialogWindow : public QDialog {
 public:
  explicit ModalDialogWindow(const ModalDialog& look);
  ~ModalDialogWindow() override;

  // On the UI thread: runs the job modally as described. IDOK once the job
  // ran, IDCANCEL for an empty job or when the window ended before it.
  int RunJob(const ModalJob& job);

  // What the first tick does before the job: the line gets its font.
  void GiveLineItsFont();
  // Processes pending events other than user input, so that the window
  // repaints (UI thread; a call from inside another one does nothing).
  void Repaint();

  QLineEdit* line() const { return line_; }
  QProgressBar* bar() const { return bar_; }
  QLabel* notice() const { return notice_; }

  // The virtual-key code of a key press (0 for keys without one here).
  static int VirtualKeyOf(int qtKey);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place();
  void OnTick();
  // True when the key press was dealt with (dropped or taken as a close).
  bool FilterKey(QKeyEvent* event);

  ModalDialog look_;
  QLineEdit* line_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* notice_ = nullptr;
  std::unique_ptr<WindowTimer> timer_;   // its first tick runs the job
  std::unique_ptr<WindowTimer> ticker_;  // the later ticks
  const ModalJob* job_ = nullptr;
  const QEvent* askedKey_ = nullptr;
  bool placed_ = false, started_ = false, ran_ = false, repainting_ = false;
};

}  // namespace platform::ui
