/*
 * Builds the mailbox frame and swaps the page in its working area. Every button click goes through
 * OpenPage, which deletes the old page, creates the new one as a child of the frame and then sets
 * the folder buttons' checked state. Child pages write the mailbox file through stores of their
 * own, so the frame learns of changes only by UM_REFRESH_COUNTS, on which it reads the file again.
 * A page must therefore save before it sends that message.
 */
#include "controls/brastel/demo_dlg.h"

#include "controls/brastel/folder_page.h"
#include "controls/brastel/set_topic.h"
#include "controls/brastel/write_page.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"

namespace brastel {

namespace {

using platform::ui::DluToPixels;

// Measured once the application is there.
platform::ui::DialogBaseUnits Units() {
  static const platform::ui::DialogBaseUnits units = platform::ui::BaseUnitsFor(QStringLiteral("宋体"), 11);
  return units;
}

struct FolderButton {
  int id;
  const char* text;
  QRect dlu;
};
// The order is shared with the kinds array in the constructor and with the indexes in
// folderButton, so a change here needs the same change there. The rectangles overlap slightly: the
// first spans 27 to 46 while the second starts at 44.
const FolderButton kFolders[6] = {
    {2031, "收件箱", {0, 27, 85, 19}},   {204, "草稿箱", {0, 44, 85, 19}},
    {2051, "发件箱", {0, 60, 85, 19}},   {2061, "已删除", {0, 76, 85, 19}},
    {2071, "垃圾邮件", {0, 93, 85, 19}}, {2081, "命题箱", {0, 110, 85, 19}},
};

// The label paints its palette colour only because autoFillBackground is on.
QLabel* Panel(QWidget* parent, const QRect& dlu) {
  auto* panel = new QLabel(parent);
  panel->setGeometry(DluToPixels(dlu, Units()));
  panel->setAutoFillBackground(true);
  QPalette palette = panel->palette();
  palette.setColor(QPalette::Window, QColor(245, 245, 245));
  panel->setPalette(palette);
  return panel;
}

}  // namespace

CDemoDlg::CDemoDlg(QWidget* parent) : CMailPage(parent) {
  setObjectName("2011");
  setAttribute(Qt::WA_DeleteOnClose, false);
  resize(DluToPixels({0, 0, 404, 304}, Units()).size());
  // Created before the two buttons because later siblings stack on top: the buttons lie at 9 to
  // 27, inside this strip of height 28.
  Panel(this, {0, 0, 85, 28});
  collect_ = new CTwoButton(201, QStringLiteral("收信"), this);
  collect_->setGeometry(DluToPixels({0, 9, 42, 18}, Units()));
  write_ = new CTwoButton(2021, QStringLiteral("写信"), this);
  write_->setGeometry(DluToPixels({42, 9, 42, 18}, Units()));
  for (int i = 0; i < 6; ++i) {
    folders_[i] = new CMyButton(platform::ui::FromGbk(kFolders[i].text), this);
    folders_[i]->setObjectName(QString::number(kFolders[i].id));
    folders_[i]->setGeometry(DluToPixels(kFolders[i].dlu, Units()));
  }
  // Read once here, so authoring must be set before this page is constructed; a later change does
  // not show the button.
  folders_[5]->setVisible(Module().authoring);
  Panel(this, {0, 129, 84, 171});
  welcome_ = new QLabel(QStringLiteral("忙碌的你，有着最迷人的剪影，欢迎你！"), this);
  welcome_->setAlignment(Qt::AlignCenter);
  welcome_->setGeometry(DluToPixels({90, 1, 204, 25}, Units()));
  picture_ = new QLabel(this);
  picture_->setObjectName("216");
  picture_->setGeometry(DluToPixels({94, 60, 278, 159}, Units()));
  picture_->setStyleSheet("background: rgb(232,242,252); border: 1px solid rgb(200,215,230);");

  connect(collect_, &QPushButton::clicked, this, [this] { OpenPage(Kind::kCollect); });
  connect(write_, &QPushButton::clicked, this, [this] { OpenPage(Kind::kWrite); });
  const Kind kinds[6] = {Kind::kCollect, Kind::kDraft, Kind::kSend, Kind::kDeleteBox, Kind::kGarmail, Kind::kTopic};
  for (int i = 0; i < 6; ++i) {
    // The pushed look follows the page, not the click.
    connect(folders_[i], &QPushButton::clicked, this, [this, kind = kinds[i]] { OpenPage(kind); });
  }

  // Counts; the account is reloaded and the file written back only when
  // it was read.
  LoadMailbox(store_, false);  // the login has told already
  store_.CountUnread();
  store_.LoadAccount(Module().webFolder);
  ShowCounts();
}

// Gives null for kWrite, which has no folder button; OpenPage relies on that to uncheck all six.
CMyButton* CDemoDlg::folderButton(Kind kind) const {
  switch (kind) {
    case Kind::kCollect: return folders_[0];
    case Kind::kDraft: return folders_[1];
    case Kind::kSend: return folders_[2];
    case Kind::kDeleteBox: return folders_[3];
    case Kind::kGarmail: return folders_[4];
    case Kind::kTopic: return folders_[5];
    case Kind::kWrite: break;
  }
  return nullptr;
}

// Null when that page was never opened or has been deleted, since the QPointer clears itself.
QWidget* CDemoDlg::Page(Kind kind) const { return pages_[static_cast<int>(kind)].data(); }

void CDemoDlg::ShowCounts() {
  folders_[0]->setText(QStringLiteral("收件箱(%1)").arg(store_.unreadInbox));
  // Drafts are the candidate's own letters: the box counts all it holds.
  folders_[1]->setText(QStringLiteral("草稿箱(%1)").arg(store_.draftCount));
}

void CDemoDlg::OnMailMessage(uint32_t id) {
  if (id != UM_REFRESH_COUNTS) return;
  LoadMailbox(store_, false);
  // Zeroed before counting so that figures from the previous read do not linger when the file can
  // no longer be read.
  store_.unreadInbox = store_.unreadDrafts = store_.draftCount = 0;
  store_.CountUnread();
  ShowCounts();
  update();
}

void CDemoDlg::OpenPage(Kind kind) {
  if (kind == Kind::kTopic && !Module().authoring) return;
  const int k = static_cast<int>(kind);
  // Deleting first makes a repeated click on the same folder start over with a new page; with no
  // page open this deletes null, which does nothing.
  delete pages_[k].data();
  QWidget* page = nullptr;
  switch (kind) {
    case Kind::kWrite: page = new CWrite(this); break;
    case Kind::kCollect: page = new CFolderPage(CFolderPage::Folder::kCollect, this); break;
    case Kind::kDraft: page = new CFolderPage(CFolderPage::Folder::kDraft, this); break;
    case Kind::kSend: page = new CFolderPage(CFolderPage::Folder::kSend, this); break;
    case Kind::kDeleteBox: page = new CFolderPage(CFolderPage::Folder::kDeleteBox, this); break;
    case Kind::kGarmail: page = new CFolderPage(CFolderPage::Folder::kGarmail, this); break;
    case Kind::kTopic: page = new CSetTopic(this); break;
  }
  pages_[k] = page;
  ShowPageAt(page, kPageRect.x(), kPageRect.y(), kPageRect.width(), kPageRect.height());
  for (int other = 0; other < 7; ++other)
    if (other != k) delete pages_[other].data();
  welcome_->hide();
  picture_->hide();
  // For kWrite no button equals the null result, so every folder button ends up unchecked.
  for (int i = 0; i < 6; ++i) folders_[i]->setChecked(folders_[i] == folderButton(kind));
}

}  // namespace brastel
