/*
 * Shows one letter of a folder page and carries out what can be done with it. The constructor lays
 * out the controls from a template chosen by folder, but leaves the texts empty until Fill gets a
 * letter. Delete and move load the mailbox file afresh, change it, save it, and then let
 * ShowNextLetter fill the same window with the next row of the page's list or close it. Reply and
 * forward put a CWrite page over the view and hide the controls until the folder page's restore
 * message arrives.
 */
#include "controls/brastel/letter_view.h"

#include <QFrame>
#include <QMenu>
#include <QMouseEvent>

#include "controls/brastel/write_page.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "webmail/mail_resource.h"

namespace brastel {

namespace {

using platform::ui::FromGbk;
using platform::ui::ToGbk;
using Folder = CFolderPage::Folder;

}  // namespace

namespace {

// Where the three templates (2092 inbox, 219 deleted/junk, 214 sent) put
// the view's controls, in dialog units; an empty rectangle where a
// template has no such control.
struct ViewTemplate {
  // Height of the whole template; PageRect needs it to keep the bottom row on the page, so it has
  // to change together with the rectangles.
  int height;
  QRect panel, rule, body;
  int reply, forward, erase, move, mark, report;  // x of the top buttons; -1: none
  // The last field stays empty in all three templates, since names and links stand beside the
  // attachment caption; the constructor therefore makes text labels from fields 0 to 3 only.
  QRect subject, sender, labels[5], fields[5];    // labels: time, to, cc, bcc, attachments
  QRect names[3], links[3];
};

const ViewTemplate kInbox{319, {7, 20, 495, 115}, {7, 136, 499, 1}, {7, 138, 358, 151},
                          59, 89, 142, 172, 220, 260,
                          {10, 18, 166, 14}, {10, 30, 166, 14},
                          {{7, 41, 37, 14}, {7, 52, 37, 14}, {7, 65, 37, 14}, {7, 79, 37, 14}, {7, 91, 37, 14}},
                          {{45, 41, 166, 14}, {45, 52, 166, 14}, {45, 65, 166, 14}, {45, 79, 166, 14}, {}},
                          {{51, 91, 117, 14}, {51, 107, 117, 14}, {51, 123, 117, 14}},
                          {{172, 91, 37, 14}, {172, 107, 37, 14}, {172, 124, 37, 14}}};
const ViewTemplate kDeleted{323, {7, 21, 541, 132}, {7, 153, 539, 1}, {8, 158, 360, 128},
                            59, -1, 89, 129, 183, 223,
                            {10, 20, 175, 15}, {10, 34, 175, 15},
                            {{7, 49, 37, 14}, {7, 64, 37, 14}, {7, 79, 37, 14}, {7, 94, 37, 14}, {7, 109, 37, 14}},
                            {{45, 49, 175, 15}, {45, 64, 175, 15}, {45, 79, 175, 15}, {45, 94, 175, 15}, {}},
                            {{46, 108, 127, 15}, {46, 123, 127, 15}, {46, 137, 127, 15}},
                            {{174, 108, 49, 15}, {174, 123, 49, 14}, {174, 137, 49, 14}}};
const ViewTemplate kSent{320, {6, 20, 397, 125}, {6, 146, 398, 1}, {9, 151, 392, 134},
                         -1, 66, 168, 106, 198, 251,
                         {10, 19, 197, 14}, {10, 32, 197, 14},
                         {{8, 45, 37, 14}, {8, 58, 37, 14}, {8, 72, 37, 14}, {8, 85, 37, 14}, {8, 101, 37, 14}},
                         {{45, 45, 197, 14}, {45, 58, 197, 14}, {45, 72, 197, 14}, {45, 85, 197, 14}, {}},
                         {{45, 101, 121, 14}, {45, 114, 121, 14}, {45, 127, 121, 14}},
                         {{166, 101, 35, 14}, {166, 113, 35, 14}, {166, 127, 35, 14}}};

// Junk shares the layout of the deleted page. A folder not named here falls back to the inbox
// layout, so one with other controls needs its own case.
const ViewTemplate& TemplateOf(Folder folder) {
  if (folder == Folder::kSend) return kSent;
  if (folder == Folder::kDeleteBox || folder == Folder::kGarmail) return kDeleted;
  return kInbox;
}

}  // namespace

// rowIndex is the row of currentId in the page's list, and lastId is the id at which the walk
// through that list ends; neither is checked here. The page is also the Qt parent, so it outlives
// the view and page_ stays valid.
CLetterView::CLetterView(CFolderPage* page, int rowIndex, std::string currentId, std::string lastId)
    : CMailPage(page),
      page_(page),
      folder_(page->folder()),
      rowIndex_(rowIndex),
      currentId_(std::move(currentId)),
      lastId_(std::move(lastId)) {
  setObjectName("letterview");
  store_.Load(MailboxFile());
  const ViewTemplate& t = TemplateOf(folder_);
  const auto at = [&t](const QRect& dlu) { return PageRect(dlu, t.height); };
  const bool deleted = folder_ == Folder::kDeleteBox || folder_ == Folder::kGarmail;

  auto* panel = new QLabel(this);
  panel->setObjectName("279");
  panel->setGeometry(at(t.panel));
  panel->setStyleSheet("background: rgb(245,245,245);");
  auto* rule = new QFrame(this);
  // One dialog unit may scale to more than one pixel. Moving the bottom edge by 1 minus the height
  // makes the line exactly one pixel high, for example 2 + (1 - 2) = 1.
  rule->setGeometry(at(t.rule).adjusted(0, 0, 0, 1 - at(t.rule).height()));
  rule->setStyleSheet("background: black;");

  // The top row at y 0 and its twins at y 295, the same actions.
  auto button = [&](int top, int bottom, int x, std::function<void(CShowButton*)> action) {
    // A negative x means the template lacks the button: no reply on the sent page, no forward on
    // the deleted and junk pages.
    if (x < 0) return;
    for (int id : {top, bottom}) {
      auto* b = new CShowButton(id, this);
      // Only the top left corner counts, since the size comes from the button's face. With 13
      // pixels to 8 units the lower row lands near 295 * 13 / 8 = 479, and a face 30 pixels high
      // ends at about 509, inside the 550 of the page.
      b->move(at({x, id == top ? 0 : 295, 0, 0}).topLeft());
      // The action is handed the button itself because one action serves both twins, and the move
      // menu has to open at the one that was clicked.
      if (action) connect(b, &QPushButton::clicked, this, [action, b] { action(b); });
      controls_ << b;
    }
  };
  button(2452, 2481, 7, [this](CShowButton*) { OnBack(); });
  button(2461, 2491, t.reply, [this](CShowButton*) { OnReply(); });
  button(284, 2501, t.forward, [this](CShowButton*) { OnForward(); });
  // The id decides the caption as well: 2462 and 249 have the face for deleting for good.
  button(deleted ? 2462 : 240, deleted ? 249 : 244, t.erase, [this](CShowButton*) { OnDelete(); });
  button(2411, 2451, t.move, [this](CShowButton* b) {
    QMenu menu(this);
    for (const char* target : page_->traits().targets) menu.addAction(FromGbk(target));
    // Below the top button, above the bottom one.
    const QPoint where = b->y() == 0 ? b->mapToGlobal(QPoint(0, b->height()))
                                     : b->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu.sizeHint().height());
    // exec gives null when the menu is dismissed, and then nothing moves. The caption is turned
    // back to GBK, the form the target has in the page's traits.
    if (QAction* chosen = menu.exec(where)) OnMoveTo(ToGbk(chosen->text()));
  });
  button(253, 252, t.mark, {});    // "标记为": no action
  button(247, 250, t.report, {});  // "举报": no action

  const QString grey = "color: rgb(155,155,155);";
  auto text = [&](const QRect& dlu, int id, const QString& style) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::number(id));
    label->setGeometry(at(dlu));
    label->setStyleSheet(style);
    label->setTextFormat(Qt::PlainText);
    // Listed so that ShowControls can hide it under a reply or forward page; the panel and the
    // rule are not listed and stay.
    controls_ << label;
    return label;
  };
  subject = text(t.subject, 2231, "color: black;");
  subject->setFont(platform::ui::LogicalFont(14, 0, 700, QStringLiteral("宋体")));
  sender = text(t.sender, 2121, "color: black;");
  const char* captions[5] = {"时  间：", "收件人：", "抄  送：", "密  送：", "附  件："};
  const int labelIds[5] = {216, 2171, 2182, 2192, 224};
  for (int i = 0; i < 5; ++i) {
    QLabel* label = text(t.labels[i], labelIds[i], grey);
    label->setText(FromGbk(captions[i]));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  }
  time = text(t.fields[0], 2132, grey);
  collector = text(t.fields[1], 2201, grey);
  cc = text(t.fields[2], 2211, grey);
  bcc = text(t.fields[3], 2221, grey);
  const QColor linkColour = folder_ == Folder::kSend ? QColor(0, 84, 144) : QColor(0, 85, 144);
  // Slot i gets the ids 2251 + 10 * i for the name and 2282 + 10 * i for the link, so slot 2 has
  // 2271 and 2302. The links stay out of controls_, because whether one may be shown depends on
  // its slot.
  for (int i = 0; i < 3; ++i) {
    names[i] = text(t.names[i], 2251 + 10 * i, grey);
    downloadLinks[i] = new CLink(QStringLiteral("下载"), linkColour, this, [this, i] { OnDownload(i); });
    downloadLinks[i]->setObjectName(QString::number(2282 + 10 * i));
    downloadLinks[i]->setGeometry(at(t.links[i]));
    if (folder_ == Folder::kCollect) downloadLinks[i]->setAlignment(Qt::AlignCenter);
    downloadLinks[i]->hide();
  }
  body = new QPlainTextEdit(this);
  body->setObjectName("2321");
  body->setReadOnly(true);
  body->setFrameShape(QFrame::NoFrame);
  body->setStyleSheet("color: rgb(155,155,155);");
  body->setGeometry(at(t.body));
  controls_ << body;
}

// The labels filled here are also the source for later actions: reply, forward and download read
// sender, time, file names and body back from them, so a change to a text here changes what those
// actions write.
void CLetterView::Fill(const webmail::CLetter& letter) {
  // A subject of any length is shown whole in one line, elided at the end.
  subject->setText(subject->fontMetrics().elidedText(FromGbk(letter.item), Qt::ElideRight, subject->width()));
  // The label may hold a shortened subject, so the tool tip keeps the full one; OnReply, OnForward
  // and OnDownload take the subject from there.
  subject->setToolTip(FromGbk(letter.item));
  sender->setText(FromGbk(letter.sender));
  collector->setText(FromGbk(letter.collector));
  time->setText(FromGbk(letter.time));
  cc->setText(FromGbk(letter.CC));
  bcc->setText(FromGbk(letter.MCC));
  // Line ends become the single line feeds of the editor; OnForward widens them to CRLF again when
  // it quotes the body.
  body->setPlainText(FromGbk(letter.content).replace("\r\n", "\n"));
  const std::string* attachments[3] = {&letter.attachment1, &letter.attachment2, &letter.attachment3};
  for (int k = 0; k < 3; ++k) {
    names[k]->setText(FromGbk(*attachments[k]));
    downloadLinks[k]->setVisible(!attachments[k]->empty());
  }
}

// Runs after the current letter was deleted or moved. The view asks the page to reload only when
// the walk ends, so until then rowIndex_ counts in the rows already listed: with rows 0 to 2, row
// 1 open and lastId in row 2, the first call shows row 2 and the next one closes the view.
void CLetterView::ShowNextLetter() {
  if (folder_ == Folder::kCollect) SendMailMessage(page_->parentWidget(), UM_REFRESH_COUNTS);
  if (currentId_ == lastId_) {
    SendMailMessage(page_, page_->traits().reload);
    close();
    return;
  }
  ++rowIndex_;
  // Ends the walk when no later row carried lastId; without this bound Id would be asked for a row
  // that does not exist.
  if (rowIndex_ >= page_->list()->RowCount()) {
    SendMailMessage(page_, page_->traits().reload);
    close();
    return;
  }
  currentId_ = ToGbk(page_->list()->Id(rowIndex_));
  store_.Load(MailboxFile());
  CFolderPage::Open(store_, folder_, currentId_);
  if (folder_ == Folder::kCollect) {
    // The inbox writes the opening at once and before the refresh message, so a count taken from
    // the file then includes it.
    store_.Save(MailboxFile());
    SendMailMessage(page_->parentWidget(), UM_REFRESH_COUNTS);
  } else {
    openPending_ = true;
  }
  Fill(CFolderPage::OpenOf(store_, folder_));
}

void CLetterView::OnBack() {
  SendMailMessage(page_, page_->traits().reload);
  close();
}

// Comes first in the actions that write the mailbox. The file is read anew, so an opening made
// only in memory has to be repeated on the new content. currentId_ must still name the opened
// letter at this point, which is why ShowNextLetter is called last.
void CLetterView::LoadForAction() {
  store_.Load(MailboxFile());
  if (openPending_) CFolderPage::Open(store_, folder_, currentId_);
  openPending_ = false;
}

void CLetterView::OnDelete() {
  LoadForAction();
  store_.DeleteLetters(page_->traits().deleteKind, currentId_);
  // A letter deleted for good takes its attachments along, once the
  // mailbox without it is on disk.
  if (store_.Save(MailboxFile()) == webmail::MailboxSave::kSaved && page_->traits().purges)
    if (const auto folder = ResourceDir(currentId_)) webmail::DeleteFolderTree(*folder);
  // Last, because it moves currentId_ on to the next letter, while the attachment folder above is
  // found by the id of the deleted one.
  ShowNextLetter();
}

void CLetterView::OnMoveTo(const std::string& target) {
  LoadForAction();
  CFolderPage::Move(store_, folder_, currentId_, target);
  // Saved before ShowNextLetter, which loads the file again and would otherwise work on a mailbox
  // without the move.
  store_.Save(MailboxFile());
  ShowNextLetter();
}

void CLetterView::ShowControls(bool show) {
  for (QWidget* w : controls_) w->setVisible(show);
  // A link comes back only where its slot has a file name, the same condition Fill applies.
  for (int k = 0; k < 3; ++k) downloadLinks[k]->setVisible(show && !names[k]->text().isEmpty());
}

// The reply page is a child of this view, so it is destroyed along with it, and messages it sends
// to its parent arrive in OnMailMessage.
CWrite* CLetterView::OnReply() {
  auto* write = new CWrite(this);
  ShowPageAt(write, 0, 0, folder_ == Folder::kCollect ? 810 : 1020, folder_ == Folder::kCollect ? 700 : 750);
  write->m_reply = "yes";
  write->to->setText(sender->text());
  write->subject->setText("reply:" + subject->toolTip());
  ShowControls(false);
  return write;
}

CWrite* CLetterView::OnForward() {
  ShowControls(false);
  auto* write = new CWrite(this);
  ShowPageAt(write, 0, 0, 1020, 750);
  const std::string item = ToGbk(subject->toolTip());
  // The attachment paths and sizes are not in the labels, so the letter is opened again in store_
  // to get them. Nothing here saves the store, and the actions that do save load the file first.
  CFolderPage::Open(store_, folder_, currentId_);
  const webmail::CLetter& letter = CFolderPage::OpenOf(store_, folder_);
  const std::string* names[3] = {&letter.attachment1, &letter.attachment2, &letter.attachment3};
  const std::string* paths[3] = {&letter.path1, &letter.path2, &letter.path3};
  const std::string* sizes[3] = {&letter.size1, &letter.size2, &letter.size3};
  // The sent view forwards the sizes too; the inbox view leaves them empty.
  for (int k = 0; k < 3; ++k)
    write->SetSlot(k, {*names[k], *paths[k], folder_ == Folder::kSend ? *sizes[k] : std::string()});
  write->m_forward = "yes";
  write->subject->setText(FromGbk("转发:" + item));
  // The parts are joined as GBK bytes with CRLF line ends, the body's line feeds being widened to
  // match; the finished text is then reduced to line feeds once for the editor.
  const std::string text = "\r\n\r\n\r\n\r\n--------转发的邮件--------\r\n\r\n发件人:" + ToGbk(sender->text()) +
                           "\r\n\r\n时间:" + ToGbk(time->text()) + "\r\n\r\n收件人:" + ToGbk(collector->text()) +
                           "\r\n\r\n主题:" + item + "\r\n\r\n" + ToGbk(body->toPlainText().replace("\n", "\r\n"));
  write->body->setPlainText(FromGbk(text).replace("\r\n", "\n"));
  return write;
}

// The restore message ends a reply or forward by showing the controls again. A count refresh is
// only passed on, since a page lying over this view reaches the view as its parent and not the
// parent of the folder page.
void CLetterView::OnMailMessage(uint32_t id) {
  if (id == page_->traits().restore) ShowControls(true);
  if (id == UM_REFRESH_COUNTS) SendMailMessage(page_->parentWidget(), UM_REFRESH_COUNTS);
}

// Saves the attachment of one slot under a name the user picks. A cancelled chooser returns before
// anything is copied or logged. After that the download entry is written whether or not the copy
// worked, and only the closing message differs.
void CLetterView::OnDownload(int slot) {
  const std::string name = ToGbk(names[slot]->text());
  const std::string target = Module().chooseSaveFile(name);
  if (target.empty()) return;
  const auto source = webmail::AttachmentPath(Module().resourceFolder, currentId_, name);
  // When there is no path for this id and name, the && skips the copy and the download counts as
  // failed.
  const bool copied = source && webmail::CopyOneFile(false, *source, target);
  // The log names the other party: the recipient for a letter of the sent page, the sender for the
  // rest.
  const std::string person = ToGbk(folder_ == Folder::kSend ? collector->text() : sender->text());
  LoadForAction();
  store_.AddDownloadLog(currentId_, page_->traits().downloadKey, ToGbk(subject->toolTip()), person, name);
  store_.Save(MailboxFile());
  if (copied) platform::ui::MessageBox("下载成功", "提示");
  else platform::ui::MessageBox("附件不存在，无法下载", "提示");
  update();
}

}  // namespace brastel
