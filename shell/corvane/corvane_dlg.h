// CHLVelmoraDlg: the practice shell's one window (dialog 102, 683 × 512
// dialog units on its background picture): the paper groups and papers,
// the group's instructions, the environment check, Start and Exit.
//
// Opening ends a Velmora left running and removes its hosts block; a
// missing Velmora program ends the shell ("软件不完整！", exit code 0).
// Start runs StartPractice (practice_start.h) and hides the window until
// Velmora ends. Exit and Close are refused while Velmora runs. Enter and
// Esc never close the window.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "shell/corvane/launch_share.h"
#include "shell/corvane/practice_start.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;

namespace examscreen {
class CButtonST;
class CHLBtnST;
}  // namespace examscreen

namespace corvane {

inline constexpr const char kIncompleteMessage[] = "软件不完整！";
inline constexpr const char kExitWhileRunningMessage[] =
    "发现考试正在进行中，请先退出考试！\r\n\r\n注：如已退出考试，则考试系统正在退出中，请稍后重试！\r\n\r\n"
    "确定：返回主界面。";
inline constexpr const char kEnvironmentFitMessage[] = "答题环境检测正常";
// The check program is not there or cannot run (the client's own words).
inline constexpr const char kEnvironmentCheckMissingMessage[] = "无法启动答卷环境检测。请重新安装本软件。";
// The application's name: the title of its messages without one of their own.
inline constexpr const char kApplicationName[] = "Corvane";
inline constexpr const char kAboutItem[] = "关于 Corvane(&A)...";

// Dialog 100: the About dialog of the system menu (the program, its
// version and edition, 确定).
class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// Control ids of dialog 102.
enum : int {
  IDC_INSTRUCTIONS = 1003, IDC_START = 1004, IDC_EXIT = 1005, IDC_ENV_CHECK = 1016, IDC_SPECIFIED = 1017,
  IDC_RANDOM = 1018, IDC_GROUPS = 1019, IDC_PAPERS = 1020, IDC_STATUS = 1021, IDC_INIT_NOTICE = 1023,
  IDC_PROGRESS = 1024,
};

// Where a control of dialog 102 sits in the dialog, in pixels (an empty
// rectangle for an unknown id).
QRect ControlPixels(int id);

class CHLVelmoraDlg : public QDialog, private PracticeView {
 public:
  explicit CHLVelmoraDlg(QWidget* parent = nullptr);
  ~CHLVelmoraDlg() override;

  // The opening; false when the shell must end (exit code 0).
  bool OnInitDialog();

  // The handlers, as the controls call them.
  void OnSpecifiedPaper();
  void OnRandomPaper();
  void OnGroupChanged();
  void OnPaperChanged();
  StartResult OnStart();
  void OnExit();
  void OnEnvironmentCheck();
  void FillGroups();
  // The system menu (Alt+Space, or a right click on the window): About
  // opens dialog 100, Close closes as the window's close does.
  void ShowSystemMenu(const QPoint& globalPos);
  void OnAbout();

  // State for the tests.
  const PaperChoice& choice() const { return choice_; }
  const LaunchState& launch() const { return launch_; }
  QComboBox* groups() const { return groups_; }
  QComboBox* papers() const { return papers_; }
  QPlainTextEdit* instructions() const { return instructions_; }
  QRadioButton* specified() const { return specified_; }
  QRadioButton* random() const { return random_; }
  examscreen::CHLBtnST* startButton() const { return start_; }
  examscreen::CHLBtnST* exitButton() const { return exit_; }
  QLineEdit* status() const { return status_; }
  QProgressBar* progress() const { return progress_; }
  QLabel* initNotice() const { return initNotice_; }
  QMenu* systemMenu() const { return systemMenu_; }
  // The last opening or Exit ended the dialog.
  bool closedByExit() const { return closedByExit_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool event(QEvent* event) override;
  void accept() override {}
  void reject() override {}

 private:
  // PracticeView
  void ShowProgressControls(bool shown) override;
  void SetStatus(std::string_view gbk) override;
  platform::ui::ProgressBar& Progress() override;
  void HideInitNotice() override;
  void ShowShell(bool shown) override;
  void Pump() override;

  void BuildControls();
  void ListPapers();
  std::string GroupFolderAt(int position) const;

  QComboBox* groups_ = nullptr;
  QComboBox* papers_ = nullptr;
  QPlainTextEdit* instructions_ = nullptr;
  QRadioButton* specified_ = nullptr;
  QRadioButton* random_ = nullptr;
  QLineEdit* status_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* initNotice_ = nullptr;
  examscreen::CHLBtnST* start_ = nullptr;
  examscreen::CHLBtnST* exit_ = nullptr;
  examscreen::CButtonST* envCheck_ = nullptr;
  QMenu* systemMenu_ = nullptr;
  class BarAdapter;
  std::unique_ptr<BarAdapter> bar_;

  bool firstPaint_ = true;
  bool closedByExit_ = false;
  PaperChoice choice_;
  LaunchState launch_;
};

}  // namespace corvane
