/*
 * Holds the state the web-mail pages share and the base they are built on. The mailbox and
 * attachment paths are made from the two folders in that state, so these must be set before a page
 * loads anything. PageRect turns template units into pixels, and SendMailMessage calls straight
 * into another page.
 */
#include "controls/brastel/mail_page.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "webmail/mail_resource.h"

namespace brastel {

namespace {

ModuleState* state = nullptr;

void InstallChoosers(ModuleState& s) {
  s.chooseOpenFile = [] {
    return platform::ui::ToGbk(QFileDialog::getOpenFileName(nullptr, {}, {}, "All Files(*.*)"));
  };
  s.chooseSaveFile = [](const std::string& name) {
    return platform::ui::ToGbk(QFileDialog::getSaveFileName(nullptr, {}, platform::ui::FromGbk(name)));
  };
}

}  // namespace

// The first call makes the state and later ones return the same object, so a reference to it stays
// valid.
ModuleState& Module() {
  if (!state) {
    state = new ModuleState();  // lives as long as the module
    InstallChoosers(*state);
  }
  return *state;
}

void ResetModule() {
  ModuleState& s = Module();
  s.webFolder.clear();
  s.resourceFolder.clear();
  s.loggedIn = false;
  s.authoring = false;
  s.selectAllState = 0;
  s.hotRow = 0;
  InstallChoosers(s);
}

std::string MailboxFile() { return Module().webFolder + "MailboxManger.xml"; }

webmail::MailboxLoad LoadMailbox(webmail::CMailStore& store, bool tell) {
  const webmail::MailboxLoad loaded = store.Load(MailboxFile());
  if (loaded == webmail::MailboxLoad::kLoaded) return loaded;
  store.doc.SetDoc("");
  if (tell && loaded == webmail::MailboxLoad::kMalformed) platform::ui::MessageBox(store.GetError(), "提示");
  return loaded;
}

std::optional<std::string> ResourceDir(const std::string& id) {
  return webmail::ResourceFolder(Module().resourceFolder, id);
}

// Closing a page also schedules its deletion, so a page has to be made with new and not be used
// after it was closed.
CMailPage::CMailPage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_DeleteOnClose); }

void CMailPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
}

void CMailPage::keyPressEvent(QKeyEvent* event) { event->accept(); }

platform::ui::DialogBaseUnits PageUnits(int templateHeight) {
  // Measured once the application is there.
  static const platform::ui::DialogBaseUnits font = platform::ui::BaseUnitsFor(QStringLiteral("宋体"), 10);
  platform::ui::DialogBaseUnits units = font;
  // The division rounds down, so the template cannot outgrow the page: 319 units give at most 550
  // * 8 / 319 = 13, and 319 * 13 / 8 is about 518 pixels.
  if (templateHeight > 0) units.y = std::min(units.y, kPageHeight * 8 / templateHeight);
  return units;
}

QRect PageRect(const QRect& dlu, int templateHeight) {
  return platform::ui::DluToPixels(dlu, PageUnits(templateHeight));
}

void SendMailMessage(QWidget* window, uint32_t id) {
  // The cast gives null for a null window as well as for one that is no page, so callers can pass
  // parentWidget() as it is.
  if (auto* page = dynamic_cast<CMailPage*>(window)) page->OnMailMessage(id);
}

void ShowPageAt(QWidget* page, int x, int y, int w, int h) {
  page->setGeometry(x, y, w, h);
  page->show();
  page->raise();
  page->update();
}

}  // namespace brastel
