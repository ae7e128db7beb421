/*
 * Builds a login window around the web-mail control and drives the control in the order it needs.
 * The constructor makes only the form; Open creates the control, switches on authoring if asked
 * and fetches the domain; LogIn checks the account and swaps the form for the mailbox. LogIn
 * returns false until Open has attached a control.
 */
#include "client/examscreen/controls/mail_login_page.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "platform/controlhost/control_host.h"
#include "platform/controlhost/module_cache.h"
#include "platform/controlhost/register_server.h"
#include "platform/qt/qt_text.h"
#include "platform/registry/registry.h"

namespace velmora::examscreen {

using platform::ui::FromGbk;
using platform::ui::ToGbk;

std::string PageUrlPath(const std::string& page) {
  // An empty name stays empty, and a leading slash marks a path already in URL form.
  if (page.empty() || page[0] == '/') return page;
  // D:\MAIL\login.html gains a slash in front and has its backslashes turned, giving
  // /D:/MAIL/login.html.
  std::string path = "/" + page;
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

CMailLoginPage::CMailLoginPage() {
  setWindowTitle(QStringLiteral("电子邮箱"));
  auto* layout = new QVBoxLayout(this);
  form_ = new QWidget(this);
  auto* fields = new QFormLayout(form_);
  domain = new QLabel(form_);
  login = new QLineEdit(form_);
  password = new QLineEdit(form_);
  password->setEchoMode(QLineEdit::Password);
  button = new QPushButton(QStringLiteral("登录"), form_);
  fields->addRow(QStringLiteral("账号："), login);
  fields->addRow(QStringLiteral("邮箱："), domain);
  fields->addRow(QStringLiteral("密码："), password);
  fields->addRow(button);
  layout->addWidget(form_);
  // Both handlers drop the result: a refused login simply leaves the form open for another try.
  connect(button, &QPushButton::clicked, this, [this] { LogIn(); });
  connect(password, &QLineEdit::returnPressed, this, [this] { LogIn(); });
}

bool CMailLoginPage::Open(const std::string& page, bool authoring, std::string* error) {
  platform::com::HostedControl* control = nullptr;
  if (platform::com::TryCreateControl(brastel_.GetClsid(), this, &control) != platform::com::S_OK || !control) {
    *error = "the web-mail control is not registered";
    return false;
  }
  brastel_.Attach(control);
  if (authoring) {
    // The module is loaded now; the setting reaches the main page that
    // display() makes.
    std::string modulePath, why;
    platform::registry::GetString(platform::registry::HKEY_CLASSES_ROOT,
                                  std::string("CLSID\\") + brastel_.GetClsid() + "\\InprocServer32", "", &modulePath);
    platform::module::Library* module =
        platform::com::LoadControlModule(platform::com::ModuleNameOfFile(modulePath), &why);
    // The mode is an exported function of the module, not a dispatch method, so it is looked up by
    // name. A module that does not load and one without the function are reported alike.
    auto set = module ? module->Function<void (*)(int)>("BrastelSetAuthoring") : nullptr;
    if (!set) {
      *error = "the web-mail control has no authoring mode";
      return false;
    }
    set(1);
  }
  // Hidden before it joins the layout, so only the form shows until LogIn succeeds.
  control->hide();
  layout()->addWidget(control);
  // This call also gives the control the mailbox's folder, so it has to come before LogIn calls
  // account. An unreadable mailbox leaves the label empty, and Open still succeeds.
  domain->setText(FromGbk(brastel_.GetName(PageUrlPath(page))));
  return true;
}

bool CMailLoginPage::LogIn() {
  if (!control() || !brastel_.account(ToGbk(login->text()), ToGbk(password->text()))) return false;
  form_->hide();
  control()->show();
  brastel_.display();
  return true;
}

}  // namespace velmora::examscreen
