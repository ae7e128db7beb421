/*
 * Shows one mail folder as a list of checkable rows and applies delete, move and open to it. The
 * folder given to the constructor selects a row of kTraits and a case in each static dispatcher,
 * so the rest of the code is shared. The list is only a snapshot: each operation reads the mailbox
 * file again, finds the letter by the id kept in the row, changes the store and saves. The main
 * page, as parent, is then told to recount from the file. Opening a row covers the page with a
 * letter view or compose page, and the folder's reload message brings the list back.
 */
#include "controls/brastel/folder_page.h"

#include <QFrame>
#include <QMenu>
#include <QPainter>

#include "controls/brastel/letter_view.h"
#include "controls/brastel/write_page.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_text.h"
#include "webmail/mail_resource.h"

namespace brastel {

namespace {

using platform::ui::DluToPixels;
using platform::ui::FromGbk;
using platform::ui::ToGbk;
using Folder = CFolderPage::Folder;

// The templates' heights and list heights in dialog units (207, 210,
// 212, 217, 220).
const int kTemplateHeight[5] = {316, 319, 320, 322, 319};
// Indexed by Folder, like the other tables here. The list starts at 44, so the inbox list ends at
// 44 + 249 = 293, just above the lower button row at 296.
const int kListHeight[5] = {249, 241, 248, 248, 248};

// Rows follow the order of Folder, since TraitsOf indexes by its value. The drafts row has restore
// 0 because a draft opens in the compose page, not in a letter view. The target names serve both
// as menu text and as the argument handed to Move, so they must stay names the store accepts.
const CFolderPage::Traits kTraits[5] = {
    {"收件箱", "Collect", UM_RELOAD_COLLECT, UM_RESTORE_COLLECTLETTER, false, false, "collectbox",
     {"草稿箱", "发件箱", "已删除", "垃圾邮件"}},
    {"草稿箱", "Draft", UM_RELOAD_DRAFT, 0, true, false, "draftbox", {"收件箱", "发件箱", "已删除", "垃圾邮件"}},
    {"发件箱", "Send", UM_RELOAD_SEND, UM_RESTORE_SENDLETTER, true, false, "sendbox",
     {"收件箱", "草稿箱", "已删除", "垃圾邮件"}},
    {"已删除", "Delete", UM_RELOAD_DELETEBOX, UM_RESTORE_DELETELETTER, false, true, "deletebox",
     {"收件箱", "草稿箱", "发件箱", "垃圾邮件"}},
    {"垃圾邮件", "Garmail", UM_RELOAD_GARMAIL, UM_RESTORE_DELETELETTER, false, true, "garmail",
     {"收件箱", "草稿箱", "发件箱", "已删除"}},
};

// The unread mark: a closed yellow envelope.
QIcon UnreadMark() {
  // The height of 32 equals the row height set in FillRows.
  QPixmap pixmap(19, 32);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setPen(QColor(180, 140, 20));
  p.setBrush(QColor(250, 214, 80));
  p.drawRect(1, 10, 16, 11);
  p.drawLine(1, 10, 9, 16);
  p.drawLine(17, 10, 9, 16);
  return QIcon(pixmap);
}

}  // namespace

const CFolderPage::Traits& CFolderPage::TraitsOf(Folder folder) { return kTraits[static_cast<int>(folder)]; }

// Returns a reference into the store, so it shows what the last Load call for that folder left
// there. The junk case breaks out of the switch to the final return, which gives every path a
// result.
std::vector<webmail::CLetter>& CFolderPage::ListOf(webmail::CMailStore& s, Folder folder) {
  switch (folder) {
    case Folder::kCollect: return s.inboxList;
    case Folder::kDraft: return s.draftList;
    case Folder::kSend: return s.sentList;
    case Folder::kDeleteBox: return s.deletedList;
    case Folder::kGarmail: break;
  }
  return s.junkList;
}

// The slot that goes with Open for the same folder: OpenRow calls Open first and then reads the
// letter from here.
webmail::CLetter& CFolderPage::OpenOf(webmail::CMailStore& s, Folder folder) {
  switch (folder) {
    case Folder::kCollect: return s.inboxLetter;
    case Folder::kDraft: return s.draftLetter;
    case Folder::kSend: return s.sentLetter;
    case Folder::kDeleteBox: return s.deletedLetter;
    case Folder::kGarmail: break;
  }
  return s.junkLetter;
}

// Changes the store as well as reading from it, because opening sets the read mark; the caller has
// to save afterwards.
bool CFolderPage::Open(webmail::CMailStore& s, Folder folder, const std::string& id) {
  switch (folder) {
    case Folder::kCollect: return s.OpenCollectLetter(id);
    case Folder::kDraft: return s.OpenDraftLetter(id);
    case Folder::kSend: return s.OpenSendLetter(id);
    case Folder::kDeleteBox: return s.OpenDeleteLetter(id);
    case Folder::kGarmail: break;
  }
  return s.OpenGarmailLetter(id);
}

// The target is a GBK display name from the traits' menu list, not a folder key such as "Collect".
bool CFolderPage::Move(webmail::CMailStore& s, Folder folder, const std::string& id, const std::string& target) {
  switch (folder) {
    case Folder::kCollect: return s.MoveFromCollectbox(id, target);
    case Folder::kDraft: return s.MoveFromDraftbox(id, target);
    case Folder::kSend: return s.MoveFromSendbox(id, target);
    case Folder::kDeleteBox: return s.MoveFromDeleteBox(id, target);
    case Folder::kGarmail: break;
  }
  return s.MoveFromGarMailbox(id, target);
}

// The parent must be the page that handles UM_REFRESH_COUNTS, since LoadList may already send it
// during construction. The list widget has to exist before LoadList, FillRows and ShowCount run at
// the end.
CFolderPage::CFolderPage(Folder folder, QWidget* parent) : CMailPage(parent), folder_(folder) {
  const auto Units = [h = kTemplateHeight[static_cast<int>(folder)]] { return PageUnits(h); };
  title_ = new QLabel(FromGbk(traits().title), this);
  title_->setObjectName("2371");
  title_->setFont(platform::ui::LogicalFont(16, 0, 700, QStringLiteral("宋体")));
  title_->setGeometry(DluToPixels({8, 0, 40, 16}, Units()));
  count_ = new QLabel(this);
  count_->setObjectName("2381");
  count_->setGeometry(DluToPixels({47, 5, 42, 12}, Units()));
  struct Pair {
    int top, bottom, x;
  };
  // Each entry holds the ids of the upper and lower button and their shared x. Buttons are stored
  // pair by pair, upper one first, so 2411 lands at index 4 and 2451 at index 5; ShowMoveMenu
  // depends on that position.
  Pair pairs[7] = {{209, 246, 11}, {240, 244, 48}, {2411, 2451, 84}, {247, 250, 132},
                   {253, 252, 162}, {255, 256, 202}, {259, 260, 252}};
  // Where the templates differ: the drafts page's lower "举报" is 254, the
  // sent page's "标记为" buttons are 252 and 251, the junk page's "刷新" is
  // one unit to the left.
  if (folder == Folder::kDraft) pairs[3].bottom = 254;
  if (folder == Folder::kSend) pairs[4].top = 252, pairs[4].bottom = 251;
  if (folder == Folder::kGarmail) pairs[6].x = 251;
  for (const Pair& pair : pairs) {
    for (int id : {pair.top, pair.bottom}) {
      auto* b = new CShowButton(id, this);
      // Only the top-left corner is used, so the zero width and height do not affect the button's
      // size.
      b->move(DluToPixels({pair.x, id == pair.top ? 18 : 296, 0, 0}, Units()).topLeft());
      buttons_.push_back(b);
      // The tests look at the pair's upper id, so both buttons of a pair get the same action; 246,
      // for example, also selects all.
      if (pair.top == 209) connect(b, &QPushButton::clicked, this, &CFolderPage::OnSelectAll);
      if (pair.top == 240) connect(b, &QPushButton::clicked, this, &CFolderPage::OnDelete);
      if (pair.top == 2411) connect(b, &QPushButton::clicked, this, [this, b] { ShowMoveMenu(b); });
    }
  }
  auto* rule = new QFrame(this);  // under the top row
  rule->setGeometry(DluToPixels({11, 40, 354, 1}, Units()));
  // One dialog unit can come out as more than one pixel, so the height is forced to a single
  // pixel.
  rule->resize(rule->width(), 1);
  rule->setStyleSheet("background: black;");
  list_ = new CMyList(this);
  list_->setGeometry(DluToPixels({11, 44, 355, kListHeight[static_cast<int>(folder)]}, Units()));
  connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    // A click on the check box only toggles it.
    if (list_->PressedOnCheckBox(item)) return;
    OpenRow(list_->indexOfTopLevelItem(item));
  });
  LoadList();
  FillRows();
  ShowCount();
  // A new page starts with unchecked rows, so the shared state is set to make the first press
  // check them.
  Module().selectAllState = 0;
}

void CFolderPage::LoadList() {
  // A mailbox that cannot be read shows no letters here, and no counts on
  // the main page either.
  if (LoadMailbox(store_, true) != webmail::MailboxLoad::kLoaded) SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  switch (folder_) {
    case Folder::kCollect: store_.LoadCollectbox(); break;
    case Folder::kDraft: store_.LoadDraftbox(); break;
    case Folder::kSend: store_.LoadSendbox(); break;
    case Folder::kDeleteBox: store_.LoadDeleteBox(); break;
    case Folder::kGarmail: store_.LoadGarMailbox(); break;
  }
}

// Rebuilds every row from the store's list, so earlier check marks are lost. Column 3 carries the
// letter id by which the other methods find the letter again.
void CFolderPage::FillRows() {
  list_->clear();
  // A function-local static, because a pixmap can be created only once the application object
  // exists.
  static const QIcon mark = UnreadMark();
  for (const webmail::CLetter& letter : ListOf(store_, folder_)) {
    auto* item = new QTreeWidgetItem(list_);
    item->setText(0, FromGbk(traits().showsCollector ? letter.collector : letter.sender));
    item->setText(1, FromGbk(letter.item));
    item->setText(2, FromGbk(letter.time));
    item->setText(3, FromGbk(letter.id));
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // An item shows a check box only after a check state has been set, even if that state is
    // unchecked.
    item->setCheckState(0, Qt::Unchecked);
    item->setSizeHint(0, QSize(187, 32));
    if (letter.read == "未读") item->setIcon(0, mark);
  }
}

void CFolderPage::ShowCount() { count_->setText(QStringLiteral("(共%1封)").arg(list_->RowCount())); }

// Resets the look of both select-all buttons but leaves the rows' check boxes alone; ShowMoveMenu
// can therefore call it before OnMoveTo reads which rows are checked.
void CFolderPage::ClearTicks() {
  Module().selectAllState = 1;
  for (CShowButton* b : buttons_)
    if (b->id() == 209 || b->id() == 246) b->ticked = false, b->update();
}

void CFolderPage::OnDelete() {
  // Runs backwards because removing a row shifts those below it. With rows 1 and 3 checked, row 3
  // goes first and row 1 keeps its index.
  for (int row = list_->RowCount() - 1; row >= 0; --row) {
    if (!list_->IsChecked(row)) continue;
    const std::string id = ToGbk(list_->Id(row));
    // A draft without an id ends the pass: the rows above it stay.
    if (folder_ == Folder::kDraft && id.empty()) break;
    // Read anew for each letter, so the change applies to the current file. If reading fails, the
    // pass stops and the remaining rows stay listed.
    if (LoadMailbox(store_, true) != webmail::MailboxLoad::kLoaded) break;
    if (folder_ == Folder::kDeleteBox) {
      store_.PurgeDeletedLetter(id);
    } else {
      store_.DeleteLetters(traits().deleteKind, id);
    }
    // takeTopLevelItem hands the item over to the caller, so it must be deleted here.
    delete list_->takeTopLevelItem(row);
    // A letter deleted for good takes its attachments along, once the
    // mailbox without it is on disk.
    if (store_.Save(MailboxFile()) == webmail::MailboxSave::kSaved && traits().purges)
      if (const auto folder = ResourceDir(id)) webmail::DeleteFolderTree(*folder);
  }
  ShowCount();
  // Sent after the saves, because the main page counts from the file and not from this page's
  // store.
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  update();
  ClearTicks();
}

void CFolderPage::ShowMoveMenu(QWidget* button) {
  QMenu menu(this);
  for (const char* target : traits().targets) menu.addAction(FromGbk(target));
  const bool top = button == buttons_[4];
  // The upper button drops its menu below itself and the lower one opens upwards. The size hint
  // supplies the height because the menu has not been shown yet.
  const QPoint at = top ? button->mapToGlobal(QPoint(0, button->height()))
                        : button->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height());
  // Blocks until the menu closes and returns null if it was dismissed, in which case nothing is
  // moved.
  QAction* chosen = menu.exec(at);
  ClearTicks();
  if (chosen) OnMoveTo(ToGbk(chosen->text()));
}

// Works like OnDelete: last row first, with a load and a save for each letter. The id must be read
// before the row is deleted.
void CFolderPage::OnMoveTo(const std::string& target) {
  for (int row = list_->RowCount() - 1; row >= 0; --row) {
    if (!list_->IsChecked(row)) continue;
    if (LoadMailbox(store_, true) != webmail::MailboxLoad::kLoaded) break;
    Move(store_, folder_, ToGbk(list_->Id(row)), target);
    delete list_->takeTopLevelItem(row);
    store_.Save(MailboxFile());
  }
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  ShowCount();
  update();
}

void CFolderPage::OnSelectAll() {
  int& state = Module().selectAllState;
  if (state != 0 && state != 1) return;
  // State 0 checks every row and becomes 1; state 1 clears every row and becomes 0.
  for (int row = 0; row < list_->RowCount(); ++row) list_->SetChecked(row, state == 0);
  state = state == 0 ? 1 : 0;
}

void CFolderPage::ShowOwnControls(bool show) {
  for (CShowButton* b : buttons_) b->setVisible(show);
  list_->setVisible(show);
  title_->setVisible(show);
  count_->setVisible(show);
}

// Each folder has its own reload id, so a message meant for another folder is ignored. The
// refilled rows are unchecked, hence the select-all state returns to 0.
void CFolderPage::OnMailMessage(uint32_t id) {
  if (id != traits().reload) return;
  LoadList();
  FillRows();
  ShowCount();
  ShowOwnControls(true);
  update();
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  Module().selectAllState = 0;
}

void CFolderPage::OpenRow(int row) {
  // Also catches -1, which indexOfTopLevelItem gives for an item that is not in the list.
  if (row < 0 || row >= list_->RowCount()) return;
  const std::string id = ToGbk(list_->Id(row));
  // The read mark goes onto the mailbox as it is now, not as the list saw it.
  if (LoadMailbox(store_, true) != webmail::MailboxLoad::kLoaded) return;
  Open(store_, folder_, id);
  // Must come before the refresh message: the main page reads the file itself and would otherwise
  // still count this letter as unread.
  store_.Save(MailboxFile());
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  const webmail::CLetter& letter = OpenOf(store_, folder_);
  if (folder_ == Folder::kDraft) {
    auto* write = new CWrite(this);
    ShowPageAt(write, 0, 0, 1020, 880);
    // The id and the "yes" flag tell the compose page that it is working on a stored draft rather
    // than a new letter.
    write->m_draftId = id;
    write->m_fromDraft = "yes";
    const std::string* names[3] = {&letter.attachment1, &letter.attachment2, &letter.attachment3};
    const std::string* paths[3] = {&letter.path1, &letter.path2, &letter.path3};
    const std::string* sizes[3] = {&letter.size1, &letter.size2, &letter.size3};
    for (int k = 0; k < 3; ++k) write->SetSlot(k, {*names[k], *paths[k], *sizes[k]});
    write->subject->setText(FromGbk(letter.item));
    write->to->setText(FromGbk(letter.collector));
    // Stored text separates lines with CR LF while the editor is given plain LF, so "A\r\nB" is
    // set as "A\nB".
    write->body->setPlainText(FromGbk(letter.content).replace("\r\n", "\n"));
    write->cc->setText(FromGbk(letter.CC));
    write->bcc->setText(FromGbk(letter.MCC));
    write->sender->setText(FromGbk(letter.sender));
    cover_ = write;
  } else {
    // Besides the row and its id, the view receives the id of the last row. The range check above
    // guarantees that the list is not empty here.
    auto* view = new CLetterView(this, row, id, ToGbk(list_->Id(list_->RowCount() - 1)));
    ShowPageAt(view, 0, 0, 1020, 880);
    view->Fill(letter);
    cover_ = view;
  }
  // The list stays hidden behind the cover until the folder's reload message arrives and
  // OnMailMessage shows it again.
  ShowOwnControls(false);
}

}  // namespace brastel
