// CMailHost: what the exam's local page login.html does around the web-mail
// control, as a window of its own. It creates the control by its class
// identifier, gives it the page's location (GetName), shows the mailbox's
// domain beside a login form, checks the typed login (account) and opens
// the mailbox (display). With authoring on, the control's module is told
// before the control exists, so its main page offers the authoring page.
//
// The page is named by its path: a DOS path ("D:\MAIL\login.html") or the
// path part of its file URL ("/D:/MAIL/login.html").
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "platform/controlhost/hosted_control.h"

namespace brastel {

// The URL path of a page named by a DOS path; a URL path stays as it is.
std::string PageUrlPath(const std::string& page);

class CMailHost : public QWidget {
 public:
  // False (with the reason in *error) when the control is not registered or
  // authoring cannot be switched on.
  bool Open(const std::string& page, bool authoring, std::string* error);
  // The login button: true once the mailbox is shown.
  bool LogIn();

  QLabel* domain = nullptr;
  QLineEdit* login = nullptr;
  QLineEdit* password = nullptr;
  QPushButton* button = nullptr;
  platform::com::HostedControl* control() const { return control_; }

 private:
  QWidget* form_ = nullptr;
  platform::com::HostedControl* control_ = nullptr;
};

}  // namespace brastel
