// The main dialog's side of the exam screen: the object the login fills
// and its opening from the template chosen for the desktop.
#include <QTimer>

#include <optional>
#include <string>

#include "client/app/client_main_dlg.h"
#include "client/app/exam_screen_hand_in_ui.h"
#include "client/app/exam_screen_parts_ui.h"
#include "client/app/message_box_dlg.h"
#include "client/app/result_report_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"

namespace client {

velmora::examscreen::CExamScreenDlg& CClientMainDlg::ExamScreen() {
  auto* screen = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(examScreen_.data());
  if (!screen) {
    if (examScreen_) delete examScreen_.data();
    screen = new velmora::examscreen::CExamScreenDlg(this);
    screen->messageBox = [screen](const std::string& text, int mode, int seconds) {
      CMessageBoxDlg box(screen);
      return box.Show(text, mode, seconds, "");
    };
    ConnectHandInUi(*screen);
    ConnectScreenParts(*screen);
    // The reset's confirmation code and the unanswered-question report.
    screen->commandHooks.codeBox = [screen](const std::string& text, int mode, int seconds, const std::string& code) {
      CMessageBoxDlg box(screen);
      return box.Show(text, mode, seconds, code);
    };
    screen->commandHooks.showReport = [screen](const std::string& title, const std::string& report) {
      auto* dialog = new CResultReportDlg(screen);  // owned by the screen, one per request
      dialog->SetTitle(title);
      dialog->SetReport(report);
      dialog->Open();
    };
    examScreen_ = screen;
  }
  return *screen;
}

void CClientMainDlg::OpenExamScreen(int templateId) {
  velmora::examscreen::CExamScreenDlg& screen = ExamScreen();
  screen.SetDatabase(&database_);
  screen.SetPaperKey(paperKey_);
  screen.Create(templateId);
}

void CClientMainDlg::CloseExamScreenWindow() {
  auto* screen = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(examScreen_.data());
  if (screen && screen->templateId() != 0) screen->CloseExamScreen(0, false);  // a second close does nothing
  // The screen may be closing from inside its own handlers (a hand-in's
  // marking dialog and boxes keep the event loop running): it goes once
  // they return.
  if (!examScreen_) return;
  examScreen_->hide();
  examScreen_->deleteLater();
  examScreen_.clear();
}

namespace {
// How soon a command put off is asked again.
constexpr int kPutOffMs = 200;
}  // namespace

bool CClientMainDlg::PutOffDuringHandIn(uint32_t id, platform::ui::WParam wParam, const char* text) {
  auto* screen = dynamic_cast<velmora::examscreen::CExamScreenDlg*>(examScreen_.data());
  if (!screen || screen->templateId() == 0 || !screen->handInInProgress()) return false;
  // Its own copy: the link's text changes with the next command of its code.
  std::optional<std::string> copy;
  if (text) copy = text;
  QTimer::singleShot(kPutOffMs, this, [this, id, wParam, copy] {
    OnMessage(id, copy ? reinterpret_cast<platform::ui::WParam>(copy->c_str()) : wParam, 0);
  });
  return true;
}

}  // namespace client
