// CbrastelCtrl: the web-mail control. Its dispatch members, in id order
// (id 2 is not assigned):
//   1 Show()                    prepares the registry (RegeditOcx key, the
//                               browser's local-machine lockdown off)
//   3 display()                 shows the main page inside the control
//   4 account(zh, mm) -> bool   checks the login against the mailbox;
//                               "账号错误" wins over "密码错误"
//   5 GetName(pt) -> text       takes the page's folder from its URL path
//                               and returns the mailbox's mail domain
//   6 Register()                no effect
// Texts are GBK. The main page is one process-wide window: a control made
// after a successful login shows it at once; a later creation moves it
// into the newest control.
#pragma once

#include <string>

#include "platform/controlhost/hosted_control.h"

namespace brastel {

class CDemoDlg;

class CbrastelCtrl : public platform::com::HostedControl {
 public:
  explicit CbrastelCtrl(QWidget* parent);

  void Show();
  static void PrepareRegistry();
  void display();
  bool account(const std::string& zh, const std::string& mm);
  std::string GetName(const std::string& pt);

  // The process-wide main page window, or null when none is shown.
  static CDemoDlg* MainPage();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  void CreateMainPage();
};

// The page's folder from its URL path: "/" to "\", "login.html" removed,
// the first character dropped (/D:/a/b/login.html gives D:\a\b\).
std::string WebFolderOfPath(std::string path);

// Module unload: removes HKEY_CLASSES_ROOT\RegeditOcx.
void ExitModule();

}  // namespace brastel
