/*
 * Offers a hosting page a set of callable methods around one mail window. The usual path is
 * GetName, which derives the web folder from the page's path, then account, which checks a login
 * against the mailbox using that folder, then display, which opens the main page. Folder, mailbox
 * and login state live in the module, not in the control, so a control created later in the same
 * process continues the session.
 */
#include "controls/brastel/brastel_ctrl.h"

#include <QPainter>
#include <QPointer>

#include "controls/brastel/demo_dlg.h"
#include "controls/brastel/mail_page.h"
#include "platform/automation/object.h"
#include "platform/controlhost/com_result.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

namespace brastel {

namespace reg = platform::registry;
using platform::automation::RequireArgumentCount;
using platform::com::Variant;

namespace {

// QPointer turns null when Qt destroys the window, for example together with its parent, so the
// later delete and the tests never meet a dangling pointer.
QPointer<CDemoDlg> theMainPage;

constexpr const char kRegeditOcx[] = "RegeditOcx";
constexpr const char kLockdown[] =
    "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_LOCALMACHINE_LOCKDOWN\\";

// A text argument; a missing (null) one fails the call with E_FAIL.
bool TextArgument(const Variant& v, std::string* text) {
  // Only a missing value fails. An empty string is a valid argument and is passed on.
  if (v.IsEmpty() || v.IsNull()) return false;
  *text = v.ToText();
  return true;
}

}  // namespace

std::string WebFolderOfPath(std::string t) {
  for (char& c : t)
    if (c == '/') c = '\\';
  // "/C:/q/login.html" first becomes "\C:\q\login.html", then loses the 10 characters of the page
  // name here, and finally its first character, leaving "C:\q\".
  for (size_t at; (at = t.find("login.html")) != std::string::npos;) t.erase(at, 10);
  if (!t.empty()) t.erase(0, 1);
  return t;
}

CbrastelCtrl::CbrastelCtrl(QWidget* parent) : HostedControl(parent) {
  resize(1124, 700);
  AddMethod(1, "Show", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 0, 0);
    Show();
    return Variant();
  });
  AddMethod(3, "display", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 0, 0);
    display();
    return Variant();
  });
  AddMethod(4, "account", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 2, 2);
    std::string zh, mm;
    if (!TextArgument(args[0], &zh) || !TextArgument(args[1], &mm)) return Variant::Error(platform::com::E_FAIL);
    return Variant(account(zh, mm));
  });
  AddMethod(5, "GetName", [this](std::vector<Variant>& args) {
    RequireArgumentCount(args, 1, 1);
    std::string pt;
    if (!TextArgument(args[0], &pt)) return Variant::Error(platform::com::E_FAIL);
    return Variant(GetName(pt));
  });
  // Accepts the call and does nothing, so a page that calls it gets no error.
  AddMethod(6, "Register", [](std::vector<Variant>& args) {
    RequireArgumentCount(args, 0, 0);
    return Variant();
  });
  // The module prepares the registry once, with its first control.
  static const bool prepared = (PrepareRegistry(), true);
  (void)prepared;
  // A later page of a logged-in session shows the main page at once.
  if (Module().loggedIn) CreateMainPage();
}

CDemoDlg* CbrastelCtrl::MainPage() { return theMainPage.data(); }

// Opens no window; it only repeats the registry preparation. display is the method that shows the
// page.
void CbrastelCtrl::Show() { PrepareRegistry(); }

// Replaces the key with a fresh one, then opens it again for reading to confirm that it is there.
// Each failure is reported in a message box and the remaining steps still run.
void CbrastelCtrl::PrepareRegistry() {
  reg::HKEY key = 0;
  if (reg::OpenKey(reg::HKEY_CLASSES_ROOT, kRegeditOcx, reg::KEY_READ, &key) == 0) {
    reg::CloseKey(key);
    reg::DeleteKey(reg::HKEY_CLASSES_ROOT, kRegeditOcx);
  }
  if (reg::CreateKey(reg::HKEY_CLASSES_ROOT, kRegeditOcx, 0, reg::KEY_ALL_ACCESS, &key) != 0)
    platform::ui::MessageBox("不能写入注册表");
  else
    reg::CloseKey(key);
  if (reg::OpenKey(reg::HKEY_CLASSES_ROOT, kRegeditOcx, reg::KEY_READ, &key) != 0)
    platform::ui::MessageBox("不能写入注册表");
  else
    reg::CloseKey(key);
  // The value is written only when the key could be opened, because || skips SetDword after a
  // failed CreateKey. The 0 turns the feature off for iexplore.exe, for the current user only.
  if (reg::CreateKey(reg::HKEY_CURRENT_USER, kLockdown, 0, reg::KEY_ALL_ACCESS, &key) != 0 ||
      reg::SetDword(key, "iexplore.exe", 0) != 0)
    platform::ui::MessageBox("错误:无法修改有关注册表信息");
  if (key) reg::CloseKey(key);
}

void CbrastelCtrl::CreateMainPage() {
  // One main page per process: a new creation replaces the old window.
  delete theMainPage.data();
  theMainPage = new CDemoDlg(this);
}

void CbrastelCtrl::display() {
  CreateMainPage();
  // The x offset of 100 also matters to resizeEvent: it resizes the page only at position (0, 0),
  // so a page placed here keeps its size.
  theMainPage->setGeometry(100, 0, 1024, 700);
  theMainPage->show();
}

bool CbrastelCtrl::account(const std::string& zh, const std::string& mm) {
  webmail::CMailStore& store = Module().mailStore;
  store.login.clear(), store.mail.clear(), store.keyword.clear();
  // A missing mailbox reads as an empty account, never as an older one; a
  // damaged one lets no account in and says so rather than blaming the
  // account.
  const webmail::MailboxLoad loaded = LoadMailbox(store, true);
  if (loaded == webmail::MailboxLoad::kMalformed) return false;
  // Picks the account by the folder that GetName stored, so GetName has to be called before
  // account.
  if (loaded == webmail::MailboxLoad::kLoaded) store.LoadAccount(Module().webFolder);
  if (store.keyword == mm && store.login == zh) {
    // From now on, each new control in this process creates the main page in its constructor.
    Module().loggedIn = true;
    return true;
  }
  // The account is compared first, so when both entries are wrong the message names the account.
  platform::ui::MessageBox(store.login != zh ? "账号错误" : "密码错误", "提示");
  return false;
}

std::string CbrastelCtrl::GetName(const std::string& pt) {
  const std::string folder = WebFolderOfPath(pt);
  Module().webFolder = folder;
  Module().resourceFolder = folder;
  webmail::CMailStore& store = Module().mailStore;
  // A mailbox that does not load gives an empty name without a message; reporting is left to
  // account.
  if (store.Load(MailboxFile()) != webmail::MailboxLoad::kLoaded) return {};
  return store.GetMailAddress(folder);
}

void CbrastelCtrl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setPen(Qt::black);
  // A one-pixel outline is drawn at x + width, so the rectangle is shrunk by 1. At a width of 1124
  // the right edge falls on column 1123, the last visible one.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CbrastelCtrl::resizeEvent(QResizeEvent* event) {
  HostedControl::resizeEvent(event);
  // The page covers a control that shows it by itself (not after display).
  if (theMainPage && theMainPage->parentWidget() == this && theMainPage->pos() == QPoint(0, 0))
    theMainPage->resize(size());
}

// Removes the class key with anything below it. The per-user setting written by PrepareRegistry
// stays.
void ExitModule() { reg::DeleteTree(reg::HKEY_CLASSES_ROOT, kRegeditOcx); }

}  // namespace brastel
