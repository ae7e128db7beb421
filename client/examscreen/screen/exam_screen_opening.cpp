// Steps of the exam screen's opening that need neither the paper nor the
// mode: the exam site's input-method list, the removal of a hosts block
// that an earlier run left behind, and timer 4.
#include "client/db/exam_site_connection.h"
#include "client/db/exam_site_db.h"
#include "client/examscreen/screen/exam_screen_dlg.h"

namespace velmora::examscreen {

void CExamScreenDlg::LoadInputMethodList() {
  inputMethods_.clear();
  if (settings_.EnvValue25 != 1 || !database_) return;
  client::db::CExamSiteDb db;
  db.AttachConnection(static_cast<client::db::ExamSiteConnection*>(database_)->handle());
  db.GetInputControlStr(&inputMethods_);  // an unreadable list leaves it empty
}

void CExamScreenDlg::RemoveOldHostsBlock() { questionEnv_.RemoveHostsBlock(); }

void CExamScreenDlg::StartOwnerTimer() {
  ownerTimer_ = platform::ui::MakeWindowTimer([this] {
    ownerTimer_->Stop();
    if (gone_) return;  // the main dialog has hidden itself after the close
    if (QWidget* owner = parentWidget()) owner->show();
  });
  ownerTimer_->Start(5000);
}

}  // namespace velmora::examscreen
