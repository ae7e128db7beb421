// CQuestionWorkPanel (template 212): the small top-most panel that stays on
// the desktop while the candidate works in a question's application. It
// shows the question text (read-only editor), the work folder, the
// remaining time and the input methods, and returns to the exam screen
// with "To Main" (after the candidate confirms; posts
// WM_EXAM_BACK_FROM_PANEL to the exam screen).
//
// Two layouts: the corner (panel 400 x 250 in the lower right corner, the
// application above it) and the bar (panel W x 60 at the top, the
// application below, no editor). ShowPanel always ends in the corner; a
// move that leaves the panel too far right, too low or too far left puts it
// back there (panel_layout.h). ZOOM and To This stay hidden. Enter and Esc
// do nothing; the close and maximise commands are ignored.
//
// On X the panel stays above the application's windows, also without a
// window manager, under its menus and dialogs (platform/qt/window_keeper.h);
// a manager offers no minimise or maximise on its frame and shows it again
// when it iconifies it anyway. The application's window that sizes itself
// after its placement is put back a few times.
//
// In gap mode (the practice mode) the question text's first placeholder is
// filled from the gap-text block (gap_fill.h).
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/examscreen/controls/feltran.h"
#include "client/examscreen/screen/panel_layout.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/segment_display.h"
#include "platform/qt/window_keeper.h"
#include "platform/qt/window_timer.h"
#include "platform/windows/windows.h"

namespace velmora::examscreen {

// Control ids of the panel.
enum : int {
  IDC_PANEL_INPUT = 1087, IDC_PANEL_TO_THIS = 1066, IDC_PANEL_TO_MAIN = 1040, IDC_PANEL_ZOOM = 1063,
  IDC_PANEL_EDITOR = 1041, IDC_PANEL_LABEL = 1091, IDC_PANEL_CLOCK = 1065,
};
inline constexpr uint32_t kPanelClosedMessage = 0x55e;
inline constexpr const char kInputMethodHint[] = "请使用CTRL+SHIFT组合键切换各输入法";
inline constexpr const char kToMainQuestion[] =
    "返回答题主界面将关闭本题相关文档，未保存的数据将丢失。请注意保存当前操作\r\n\r\n确认：返回答题主界面\r\n返回：继续做答本题";

class CQuestionWorkPanel : public QDialog {
 public:
  explicit CQuestionWorkPanel(QWidget* examScreen = nullptr);
  ~CQuestionWorkPanel() override;

  bool SetQuestionText(const std::string& rtf);
  // The work folder line (GBK); one longer than the panel shows shortened
  // in the middle, the whole line its tip (label() keeps it whole).
  bool SetWorkFolderText(const std::string& text);
  bool SetAppWindow(platform::windows::WindowId window);
  bool StartClock(int seconds);
  bool ShowPanel();
  // True when a placeholder was replaced (gap mode only).
  bool FillGapText(const std::string& rtf);
  void SetGapMode(bool on) { gapMode_ = on; }
  bool GetGapMode() const { return gapMode_; }
  // Ends the panel, posts 0x55e with code to the exam screen and destroys
  // the window.
  void CloseAndNotifyParent(int code);

  void OnToMain();
  void OnZoom();
  void OnToThis();
  void OnInputMethodFocus();
  // 1 when the combo box has entries (the first selected), else 0.
  int FillInputMethods();

  // The exam screen's message box (GBK text, mode, seconds; 1 = yes).
  std::function<int(const std::string& gbk, int mode, int seconds)> messageBox;
  // The desktop rectangle (the primary screen by default).
  std::function<QRect()> desktopRect;

  bool barLayout() const { return barLayout_; }
  int remainingSeconds() const { return remaining_; }
  platform::windows::WindowId appWindow() const { return appWindow_; }
  ::examscreen::CSegmentDisplay* clock() const { return clock_; }
  CFeltran& editor() { return editor_; }
  QComboBox* inputMethods() const { return combo_; }
  QLabel* label() const { return label_; }
  ::examscreen::CHLBtnST* button(int id) const;
  const std::vector<std::string>& layoutIds() const { return layoutIds_; }
  const std::string& errorText() const { return errorText_; }

 protected:
  void accept() override {}
  void reject() override {}
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Margins {
    int right = 0, bottom = 0, top = 0, left = 0, width = 0, height = 0;
  };
  void OnInitDialog();
  void ArrangeAsCorner();
  void ArrangeAsBar();
  void Arrange(const PanelGeometry& g, bool showPanel = true);
  void LayoutControls(bool measure);
  void OnTimer();
  QSize Desktop() const;
  QWidget* EditorWindow() const;

  ::examscreen::CHLBtnST* toThis_;
  ::examscreen::CHLBtnST* toMain_;
  ::examscreen::CHLBtnST* zoom_;
  QComboBox* combo_;
  QLabel* label_;
  ::examscreen::CSegmentDisplay* clock_;
  CFeltran editor_;
  platform::windows::WindowId appWindow_ = 0;
  int remaining_ = 0;
  bool barLayout_ = false;
  bool gapMode_ = false;
  bool arranging_ = false;
  bool barPlaced_ = false;  // the controls stand in the bar's places
  std::string errorText_;
  std::vector<std::string> layoutIds_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
  platform::ui::WindowKeeper* keeper_;
  Margins clockM_, zoomM_, toThisM_, comboM_, toMainM_, labelM_, editorM_;
};

}  // namespace velmora::examscreen
