// CServerIpDlg (template 216): the server address. Modal, titled
// "HLVM_CONFIG"; OK writes the dotted address into the caller's text and
// ends with 1, Cancel ends with 2. The close command is ignored.
#pragma once

#include <string>

#include "client/app/client_dialog.h"
#include "client/app/ip_address_ctrl.h"

namespace client {

class CServerIpDlg : public CClientDialog {
 public:
  explicit CServerIpDlg(QWidget* owner = nullptr);
  // The caller's text: the current address in, the new one out.
  void SetAddressText(std::string* address) { address_ = address; }

  CIpAddressCtrl* addressCtrl() const { return ip_; }
  examscreen::CHLBtnST* okButton() const { return ok_; }
  examscreen::CHLBtnST* cancelButton() const { return cancel_; }
  void accept() override { OnOK(); }

 protected:
  void OnInitDialog() override;

 private:
  void OnOK();

  std::string* address_ = nullptr;
  examscreen::CHLBtnST* cancel_;
  examscreen::CHLBtnST* ok_;
  CIpAddressCtrl* ip_;
};

}  // namespace client
