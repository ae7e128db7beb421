// The main dialog's side of the login: the login window made on demand,
// handed the connection, shown on top with the focus in the ticket box.
#include "client/app/client_main_dlg.h"
#include "client/app/login_dlg.h"
#include "client/examscreen/screen/exam_screen_dlg.h"

namespace client {

void CClientMainDlg::ShowLoginDialog() {
  auto* login = dynamic_cast<CLoginDlg*>(loginDialog_.data());
  if (!login) {
    if (loginDialog_) delete loginDialog_.data();
    login = new CLoginDlg(this);
    loginDialog_ = login;
  }
  login->SetConnection(&database_);
  loginShown_ = true;
  login->SetExamScreen(examScreen_.data());
  login->SetExamScreenSource([this] { return static_cast<QWidget*>(&ExamScreen()); });
  login->SetMainDialog(handle_);
  SetPaperKey(paperKey_);
  if (!login->isVisible() && !login->OnInitDialog()) return;  // it closed itself and said why
  login->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  login->show();
  login->raise();
  // Not the main dialog first: it stays hidden, and X would carry out its
  // activation whenever it were mapped, taking the login's keyboard.
  login->activateWindow();
  login->ticketBox()->setFocus();
}

void CClientMainDlg::CloseLogin() {
  EndLoginFileRequests();
  if (auto* login = dynamic_cast<CLoginDlg*>(loginDialog_.data()); login && !login->isHidden()) login->Close(0);
  if (loginDialog_) delete loginDialog_.data();
}

}  // namespace client
