/*
 * Shows a waiting notice whose growing dots are driven by a one-second timer. The timer is made
 * with the window, started in OnInitDialog and stopped by Close.
 */
#include "client/app/update_download_dlg.h"

namespace client {

CUpdateDownloadDlg::CUpdateDownloadDlg(QWidget* owner) : CClientDialog(owner, {200, 38, true, 0, false, true}) {
  setWindowTitle(QStringLiteral("下载更新包"));
  auto* notice = new QLabel(QStringLiteral("考试系统客户端正在下载更新包，请等待。"), this);
  Place(notice, QRect(24, 7, 154, 8));
  dots_ = new QLabel(this);
  Place(dots_, QRect(34, 19, 133, 8));
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
}

CUpdateDownloadDlg::~CUpdateDownloadDlg() = default;

void CUpdateDownloadDlg::OnInitDialog() { timer_->Start(1000); }

void CUpdateDownloadDlg::Open() {
  Prepare();
  show();
}

void CUpdateDownloadDlg::Close() {
  timer_->Stop();
  // A notice that is not on screen is not ended, so Close may be called without Open.
  if (isVisible()) done(QDialog::Accepted);
}

void CUpdateDownloadDlg::OnTimer() {
  const QString text = dots_->text();
  // The tick after the 60th dot clears the line.
  dots_->setText(text.size() < 60 ? text + QLatin1Char('.') : QString());
}

}  // namespace client
