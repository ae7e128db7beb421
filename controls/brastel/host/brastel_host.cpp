// brastel-host [--authoring] PAGE
// Opens the web-mail of the page's folder as the exam's login page does.
// --authoring lets a question author prepare the mailbox (命题箱).
#include <QApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "client/examscreen/controls/mail_login_page.h"

int main(int argc, char** argv) {
  bool authoring = false;
  std::string page;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--authoring") == 0) authoring = true;
    else if (page.empty()) page = argv[i];
    else page.clear(), i = argc;
  }
  if (page.empty()) {
    std::fprintf(stderr, "usage: brastel-host [--authoring] PAGE (D:\\MAIL\\login.html or /D:/MAIL/login.html)\n");
    return 2;
  }
  QApplication app(argc, argv);
  velmora::examscreen::CMailLoginPage host;
  std::string error;
  if (!host.Open(page, authoring, &error)) {
    std::fprintf(stderr, "brastel-host: %s\n", error.c_str());
    return 1;
  }
  host.resize(1130, 720);
  host.show();
  return app.exec();
}
