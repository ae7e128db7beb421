// CBrastel: the web-mail control of a mail question's login page. The page
// calls GetName with its own URL path first (the control takes the
// mailbox's folder from it and answers the mail domain), then account with
// the typed login and password (false: the control has already told the
// candidate why), then display. Show prepares the registry; Register has
// no effect. Texts are GBK.
#pragma once

#include "client/examscreen/controls/control_wnd.h"

namespace velmora::examscreen {

class CBrastel : public CControlWnd {
 public:
  enum : DispId { kShow = 1, kDisplay = 3, kAccount = 4, kGetName = 5, kRegister = 6 };
  const char* GetRuntimeClassName() const override { return "CBrastel"; }
  const char* GetClsid() const override;

  void Show();
  void display();
  bool account(const std::string& zh, const std::string& mm);
  // The mail domain; empty when the mailbox cannot be read.
  std::string GetName(const std::string& pt);
  void Register();
};

}  // namespace velmora::examscreen
