// CSimulationDlg: the full-screen window of a picture simulation.
//
// One unit is shown at a time: its picture stretched over the client area
// (reloaded on every paint; a picture that cannot be loaded leaves the
// area white), its active text and IP-address boxes placed over it, and
// the information line when the unit asks for it. Mouse buttons go
// through the gesture queue (classified by a 300-ms timer); a 500-ms timer
// counts the unit time, and gestures count only once it is above 9 (a
// unit's first half second). Typing into a text box runs the transition
// table. Enter and Esc are swallowed and the window closes only when the
// process-wide close flag is set (RequestClose).
//
// The window lives on the application's GUI thread; the exports reach it
// from other threads by queued calls (simulation_run.h).
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/window_timer.h"
#include "simulation/picture/gesture_queue.h"
#include "simulation/picture/simul_unit.h"

class QLabel;
class QLineEdit;

namespace pontrax {

class CSimulationDlg : public QWidget {
 public:
  explicit CSimulationDlg(std::unique_ptr<CSimulDescription> description);
  ~CSimulationDlg() override;

  // Places the window over the whole screen and shows the start unit.
  void Start();
  // Shows the unit named by the current unit name.
  void ActivateUnit();

  // Sets the close flag and closes the window.
  void RequestClose();

  const CSimulUnit* currentUnit() const { return current_; }
  const std::string& currentName() const { return currentName_; }
  int unitTime() const { return unitTime_; }
  QLineEdit* textBox(int n) const { return edits_[static_cast<size_t>(n - 1)]; }
  QLineEdit* ipBox(int n) const { return ips_[static_cast<size_t>(n - 1)]; }
  QLabel* infoLine() const { return info_; }
  CSimulDescription& description() { return *description_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Queue(QMouseEvent* event, int kind);
  void OnUnitTimer();
  void OnGestureTimer();
  void HandleGesture(Gesture gesture, int x, int y, int x2, int y2);
  void OnTextChanged();
  void GoTo(const std::string& target);
  LiveBoxes Live() const;
  int ToUnitsX(int px) const;
  int ToUnitsY(int py) const;

  std::unique_ptr<CSimulDescription> description_;
  std::vector<CSimulUnit> units_;
  CSimulUnit* current_ = nullptr;
  std::string currentName_;
  std::string lastShown_;
  QLabel* info_ = nullptr;
  std::array<QLineEdit*, 10> edits_{};
  std::array<QLineEdit*, 10> ips_{};
  CMouseGestureQueue gestures_;
  int unitTime_ = 0;
  bool repaint_ = false;
  bool closing_ = false;
  int activating_ = 0;      // ActivateUnit is setting box texts
  bool changedMeanwhile_ = false;
  std::unique_ptr<platform::ui::WindowTimer> unitTimer_;
  std::unique_ptr<platform::ui::WindowTimer> gestureTimer_;
};

}  // namespace pontrax
