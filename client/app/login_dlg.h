// CLoginDlg: the modeless window (template 129) in which a candidate logs
// in. Opening loads the test settings and decides the login mode; LOGIN runs
// the login checks (login_checks.h) and hands the candidate on by state to
// the admission (admission.h) or the paper steps (paper_steps.cpp: photo,
// paper, unpack, ready state, the waiting screen CWaitStartDlg while the
// slot has not started, and the hand-over to the exam screen with the four
// records, the last of them the zero-filled ExamExtraRecord). Tests may
// replace single steps through PaperSteps.
//
// Messages to the candidate go through CMessageBoxDlg (mode 0, 10 s). The
// dialog reports its close to the main dialog with WM_CLIENT_CHILD_CLOSED
// and the code (2001 no settings, 2002 bad mode or slot, 101 CLS).
#pragma once

#include <mysql.h>

#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "client/app/admission.h"
#include "client/app/login_checks.h"
#include "client/app/paper_fetch.h"
#include "client/app/server_address_file.h"  // GetLocalHostAddress
#include "client/db/exam_site_connection.h"
#include "client/examscreen/widgets/gradient_progress.h"
#include "client/examscreen/widgets/hl_btn_st.h"
#include "client/examscreen/widgets/transparent_edit.h"
#include "client/link/time_query.h"
#include "platform/qt/message_bus.h"
#include "platform/qt/window_timer.h"

namespace client {

// Replacements of single paper steps (tests); an empty one runs the
// dialog's own step (paper_steps.cpp).
struct PaperSteps {
  std::function<bool(class CLoginDlg&)> requestPhoto, showPaper, checkLocalPaper;
};

class CLoginDlg : public QDialog, public LoginUi, public AdmissionHost {
 public:
  explicit CLoginDlg(QWidget* parent = nullptr);
  ~CLoginDlg() override;

  // The main dialog's connection object: it closes and reopens it on a lost
  // link or a new server address, so the handle is looked up on each use.
  bool SetConnection(const db::ExamSiteConnection* connection);
  bool SetExamScreen(QWidget* examScreen);
  // Makes the exam screen object when the hand-over needs one and none was
  // set (the main dialog makes it on first use).
  void SetExamScreenSource(std::function<QWidget*()> source) { examScreenSource_ = std::move(source); }
  void SetMainDialog(platform::ui::WindowHandle main) { main_ = main; }
  void SetPaperSteps(PaperSteps steps) { steps_ = std::move(steps); }
  // The machine layers of the admission (recording ones by default).
  void SetMachineLayers(ClockSetter* clock, NetworkShares* shares);
  // The two time servers of the Internet probe (the public pair of
  // time_query.h by default), asked in this order on the given UDP port.
  void SetTimeServers(std::string first, std::string second, uint16_t port) {
    timeServers_[0] = std::move(first), timeServers_[1] = std::move(second), timeServerPort_ = port;
  }

  // The opening steps; false when the dialog closed itself.
  bool OnInitDialog();
  // The button icons and the background bitmap (part of the opening).
  void ApplyLook();
  // Ends the window and reports the code to the main dialog.
  void Close(int code);
  void OnOK();
  void RestartLogin();

  // LoginUi.
  void ShowLoginMessage(const std::string& text) override;
  void ShowSystemMessage(const std::string& text) override;
  int RunLoginConfirm(const EnvRuleInfo& settings, const StudentInfoRecord& candidate, const ElectModRecord& module,
                      const std::string& notice) override;
  int RunConfirmText(const std::string& notice) override;
  bool InternetReachable() override;
  // AdmissionHost.
  bool RequestPhoto() override;
  bool ShowPaper() override;
  bool CheckLocalPaper() override;
  int ListChoice() override;

  // The paper steps after the admission (paper_steps.cpp): the answers of
  // the main dialog's transfers, the unpack result and the steps that end
  // in the hand-over to the exam screen.
  bool RequestSavedPaper();
  void OnPhotoReceived(bool received);
  void OnPaperReceived(bool received);
  void OnSavedPaperReceived(bool received);
  void OnPaperUnpacked(int result);
  bool MarkCandidateReady();
  bool HandOverToExamScreen();
  bool PassRecordsToExamScreen();
  // Seconds until the candidate's slot starts by the server's clock.
  int32_t SecondsUntilStart();
  platform::ui::LParam OnMessage(uint32_t id, platform::ui::WParam wParam, platform::ui::LParam lParam);
  platform::ui::WindowHandle handle() const { return handle_; }
  int readyFlag() const { return readyFlag_; }
  const ExamExtraRecord& examRecord() const { return examRecord_; }
  std::string statusText() const;

  int loginMode() const { return state_.mode; }
  bool idle() const { return idle_; }
  int closeCode() const { return closeCode_; }
  const LoginState& state() const { return state_; }
  const AdmissionContext& admission() const { return admission_; }
  examscreen::CTransparentEdit* ticketBox() const { return ticket_; }
  examscreen::CTransparentEdit* secondBox() const { return second_; }
  QLineEdit* passwordBox() const { return password_; }
  QComboBox* paperList() const { return paperList_; }
  examscreen::CHLBtnST* loginButton() const { return login_; }
  examscreen::CTransparentEdit* seatLabel() const { return seat_; }
  QWidget* cover(int id) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override {}  // Cancel does nothing

 private:
  bool LoadTestSettings();
  bool FillPaperList();
  void CentreOnScreen();
  void OnLogin();
  void EndRefusal();
  void SetStatus(const char* gbk);
  void OnRaiseTimer();  // timer 4
  bool OwnRequestPhoto();
  bool OwnShowPaper();
  bool OwnCheckLocalPaper();

  // The connection's handle now; null while it is closed.
  MYSQL* connectionHandle() const { return connection_ ? connection_->handle() : nullptr; }

  const db::ExamSiteConnection* connection_ = nullptr;
  QWidget* examScreen_ = nullptr;
  platform::ui::WindowHandle main_ = 0;
  PaperSteps steps_;
  std::function<QWidget*()> examScreenSource_;
  QImage background_;
  examscreen::CTransparentEdit *seat_, *status_, *second_, *ticket_, *third_;
  QLineEdit* password_;
  examscreen::CHLBtnST *login_, *min_, *cls_;
  examscreen::CGradientProgress* progress_;
  QComboBox* paperList_;
  QWidget *cover1138_, *cover1139_, *cover1135_, *cover1136_;
  bool idle_ = true, ending_ = false;
  int closeCode_ = -1;
  LoginState state_;
  ExamExtraRecord examRecord_;  // zero-filled at opening, handed on unchanged
  AdmissionContext admission_;
  std::string timeServers_[2] = {kTimeServer1, kTimeServer2};
  uint16_t timeServerPort_ = kSntpPort;
  RecordingClockSetter defaultClock_;
  SimulatedShares defaultShares_;
  std::string paperFolder_, programFolder_;
  // The fresh paper's folders while a moved candidate's saved paper comes.
  std::string freshAside_;
  int paperKey_ = 0, readyFlag_ = -1;
  platform::ui::WindowHandle handle_ = 0;
  paper::CPaperUnpackWorker unpacker_;
  std::unique_ptr<platform::ui::WindowTimer> raiseTimer_;
};

// The process-wide paper key byte (a built-in default until the server's
// version reply or a practice hand-over sets it).
int32_t GetPaperKey();
void SetPaperKey(int32_t key);

}  // namespace client
