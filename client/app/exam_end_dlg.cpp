/*
 * Counts down on a one-second timer that starts only when the dialog is initialised, then ends the
 * dialog by itself.
 */
#include "client/app/exam_end_dlg.h"

namespace client {

CExamEndDlg::CExamEndDlg(QWidget* owner) : CClientDialog(owner, {187, 99, false, 317, true, true}) {
  setWindowFlag(Qt::WindowStaysOnTopHint);
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
}

CExamEndDlg::~CExamEndDlg() = default;

void CExamEndDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("HLVM_EXAMEND"));
  CoverDesktop();
  remaining_ = 10;
  timer_->Start(1000);
}

void CExamEndDlg::OnTimer() {
  // From 10, ten ticks reach 0; the eleventh ends it.
  if (remaining_ <= 0) {
    timer_->Stop();
    done(2);
  }
  --remaining_;
}

}  // namespace client
