/*
 * Offers two editors as buttons and picks the second when the countdown runs out; clicks and
 * timeout both leave through End.
 */
#include "client/app/app_choice_dlg.h"

namespace client {

CAppChoiceDlg::CAppChoiceDlg(QWidget* owner) : CClientDialog(owner, {250, 119, false, 316, true, true}) {
  frontPage_ = IconButton(QRect(13, 89, 104, 23), 288, 293, 292);
  dreamWeaver_ = IconButton(QRect(134, 89, 104, 23), 291, 290, 289);
  connect(frontPage_, &QAbstractButton::clicked, this, [this] { End(1); });
  connect(dreamWeaver_, &QAbstractButton::clicked, this, [this] { End(2); });
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
}

CAppChoiceDlg::~CAppChoiceDlg() = default;

void CAppChoiceDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("HLVM_APPCHOICE"));
  remaining_ = 10;
  timer_->Start(1000);
}

void CAppChoiceDlg::End(int result) {
  // Stopped before the dialog ends, so a late tick cannot end it again with 2.
  timer_->Stop();
  done(result);
}

void CAppChoiceDlg::OnTimer() {
  if (remaining_ <= 0) End(2);
  --remaining_;
}

}  // namespace client
