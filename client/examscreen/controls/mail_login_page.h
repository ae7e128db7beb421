// CMailLoginPage: what the exam's local page login.html does around the
// web-mail control, as a window of its own (the exam screen opens it for a
// mail question; brastel-host for an author). It creates the control by
// its class identifier, gives it the page's location (GetName), shows the
// mailbox's domain beside a login form, checks the typed login (account)
// and opens the mailbox (display). With authoring on, the control's module
// is told before the control exists, so its main page offers the
// authoring page; an exam never asks for it.
//
// The page is named by its path: a DOS path ("D:\MAIL\login.html") or the
// path part of its file URL ("/D:/MAIL/login.html").
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "client/examscreen/controls/brastel.h"

namespace velmora::examscreen {

// The URL path of a page named by a DOS path; a URL path stays as it is.
std::string PageUrlPath(const std::string& page);

class CMailLoginPage : public QWidget {
 public:
  CMailLoginPage();
  // False (with the reason in *error) when the control is not registered or
  // authoring cannot be switched on.
  bool Open(const std::string& page, bool authoring, std::string* error);
  // The login button: true once the mailbox is shown.
  bool LogIn();

  QLabel* domain = nullptr;
  QLineEdit* login = nullptr;
  QLineEdit* password = nullptr;
  QPushButton* button = nullptr;
  platform::com::HostedControl* control() const { return brastel_.GetControl(); }

 private:
  QWidget* form_ = nullptr;
  CBrastel brastel_;
};

}  // namespace velmora::examscreen
