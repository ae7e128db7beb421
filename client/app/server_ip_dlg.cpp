/*
 * A form around one address control: the caller's string fills it at the start, and OnOK copies
 * the control's text back before ending with 1. Cancel, ending with 2, leaves the string as it
 * was.
 */
#include "client/app/server_ip_dlg.h"

namespace client {

CServerIpDlg::CServerIpDlg(QWidget* owner) : CClientDialog(owner, {200, 150, true, 322, true, false}) {
  ip_ = new CIpAddressCtrl(this);
  Place(ip_, QRect(57, 68, 100, 15));
  ok_ = IconButton(QRect(47, 120, 47, 18), 232, 237, 236);
  cancel_ = IconButton(QRect(123, 120, 47, 18), 235, 234, 233);
  connect(ok_, &QAbstractButton::clicked, this, [this] { OnOK(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { done(2); });
  for (int i = 0; i < 4; ++i) connect(ip_->field(i), &QLineEdit::returnPressed, this, [this] { OnOK(); });
}

void CServerIpDlg::OnInitDialog() {
  setWindowTitle(QStringLiteral("HLVM_CONFIG"));
  ip_->SetText(address_ ? *address_ : std::string());
  ip_->setFocus();
}

void CServerIpDlg::OnOK() {
  // The dialog keeps only a pointer, so the caller's string must outlive it.
  if (address_) *address_ = ip_->Text();
  done(1);
}

}  // namespace client
