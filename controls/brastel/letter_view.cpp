#include "controls/brastel/letter_view.h"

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

CLetterView::CLetterView(CFolderPage* page, int rowIndex, std::string currentId, std::string lastId)
    : CMailPage(page),
      page_(page),
      folder_(page->folder()),
      rowIndex_(rowIndex),
      currentId_(std::move(currentId)),
      lastId_(std::move(lastId)) {
  setObjectName("letterview");
  store_.Load(MailboxFile());
  const bool inbox = folder_ == Folder::kCollect;
  const bool junk = folder_ == Folder::kDeleteBox || folder_ == Folder::kGarmail;
  int x = 10;
  auto button = [&](int id, std::function<void()> action) {
    auto* b = new CShowButton(id, this);
    b->move(x, 4);
    x += b->width() + 4;
    connect(b, &QPushButton::clicked, this, std::move(action));
    controls_ << b;
    return b;
  };
  button(2452, [this] { OnBack(); });
  if (inbox || junk) button(2461, [this] { OnReply(); });
  if (!junk) button(284, [this] { OnForward(); });
  button(junk ? 2462 : 240, [this] { OnDelete(); });
  CShowButton* move = button(2411, {});
  connect(move, &QPushButton::clicked, this, [this, move] {
    QMenu menu(this);
    for (const char* target : page_->traits().targets) menu.addAction(FromGbk(target));
    if (QAction* chosen = menu.exec(move->mapToGlobal(QPoint(0, move->height()))))
      OnMoveTo(ToGbk(chosen->text()));
  });
  auto* panel = new QLabel(this);
  panel->setGeometry(10, 40, 660, 120);
  panel->setStyleSheet("background: rgb(245,245,245);");
  auto field = [&](const char* label, int y, int id) {
    auto* l = new QLabel(FromGbk(label), this);
    l->setGeometry(16, y, 56, 18);
    l->setStyleSheet("color: rgb(155,155,155);");
    auto* value = new QLabel(this);
    value->setObjectName(QString::number(id));
    value->setGeometry(76, y, 580, 18);
    value->setStyleSheet("color: rgb(155,155,155);");
    controls_ << l << value;
    return value;
  };
  subject = new QLabel(this);
  subject->setObjectName("2231");
  subject->setGeometry(16, 44, 640, 22);
  subject->setFont(platform::ui::LogicalFont(14, 0, 700, QStringLiteral("宋体")));
  subject->setTextFormat(Qt::PlainText);
  controls_ << subject;
  sender = field("发件人:", 70, 2121);
  sender->setStyleSheet("color: black;");
  time = field("时  间:", 88, 2132);
  collector = field("收件人:", 106, 2201);
  cc = field("抄  送:", 124, 2211);
  bcc = field("密  送:", 142, 2221);
  for (int i = 0; i < 3; ++i) {
    names[i] = new QLabel(this);
    names[i]->setObjectName(QString::number(2251 + 10 * i));
    names[i]->setGeometry(16, 168 + 18 * i, 300, 16);
    downloadLinks[i] = new CLink(QStringLiteral("下载"), QColor(0, 85, 144), this, [this, i] { OnDownload(i); });
    downloadLinks[i]->setObjectName(QString::number(2282 + 10 * i));
    downloadLinks[i]->setGeometry(320, 168 + 18 * i, 40, 16);
    downloadLinks[i]->hide();
    controls_ << names[i];
  }
  body = new QPlainTextEdit(this);
  body->setObjectName("2321");
  body->setReadOnly(true);
  body->setGeometry(10, 224, 660, 300);
  controls_ << body;
}

void CLetterView::Fill(const webmail::CLetter& letter) {
  // A subject of any length is shown whole in one line, elided at the end.
  subject->setText(subject->fontMetrics().elidedText(FromGbk(letter.item), Qt::ElideRight, subject->width()));
  subject->setToolTip(FromGbk(letter.item));
  sender->setText(FromGbk(letter.sender));
  collector->setText(FromGbk(letter.collector));
  time->setText(FromGbk(letter.time));
  cc->setText(FromGbk(letter.CC));
  bcc->setText(FromGbk(letter.MCC));
  body->setPlainText(FromGbk(letter.content).replace("\r\n", "\n"));
  const std::string* attachments[3] = {&letter.attachment1, &letter.attachment2, &letter.attachment3};
  for (int k = 0; k < 3; ++k) {
    names[k]->setText(FromGbk(*attachments[k]));
    downloadLinks[k]->setVisible(!attachments[k]->empty());
  }
}

void CLetterView::ShowNextLetter() {
  if (folder_ == Folder::kCollect) SendMailMessage(page_->parentWidget(), UM_REFRESH_COUNTS);
  if (currentId_ == lastId_) {
    SendMailMessage(page_, page_->traits().reload);
    close();
    return;
  }
  ++rowIndex_;
  if (rowIndex_ >= page_->list()->RowCount()) {
    SendMailMessage(page_, page_->traits().reload);
    close();
    return;
  }
  currentId_ = ToGbk(page_->list()->Id(rowIndex_));
  CFolderPage::Open(store_, folder_, currentId_);
  if (folder_ == Folder::kCollect) {
    store_.Save(MailboxFile());
    SendMailMessage(page_->parentWidget(), UM_REFRESH_COUNTS);
  }
  Fill(CFolderPage::OpenOf(store_, folder_));
}

void CLetterView::OnBack() {
  SendMailMessage(page_, page_->traits().reload);
  close();
}

void CLetterView::OnDelete() {
  store_.Load(MailboxFile());
  if (page_->traits().purges)
    if (const auto folder = ResourceDir(currentId_)) webmail::DeleteFolderTree(*folder);
  store_.DeleteLetters(page_->traits().deleteKind, currentId_);
  store_.Save(MailboxFile());
  ShowNextLetter();
}

void CLetterView::OnMoveTo(const std::string& target) {
  store_.Load(MailboxFile());
  CFolderPage::Move(store_, folder_, currentId_, target);
  store_.Save(MailboxFile());
  ShowNextLetter();
}

void CLetterView::ShowControls(bool show) {
  for (QWidget* w : controls_) w->setVisible(show);
  for (int k = 0; k < 3; ++k) downloadLinks[k]->setVisible(show && !names[k]->text().isEmpty());
}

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
  const std::string text = "\r\n\r\n\r\n\r\n--------转发的邮件--------\r\n\r\n发件人:" + ToGbk(sender->text()) +
                           "\r\n\r\n时间:" + ToGbk(time->text()) + "\r\n\r\n收件人:" + ToGbk(collector->text()) +
                           "\r\n\r\n主题:" + item + "\r\n\r\n" + ToGbk(body->toPlainText().replace("\n", "\r\n"));
  write->body->setPlainText(FromGbk(text).replace("\r\n", "\n"));
  return write;
}

void CLetterView::OnMailMessage(uint32_t id) {
  if (id == page_->traits().restore) ShowControls(true);
  if (id == UM_REFRESH_COUNTS) SendMailMessage(page_->parentWidget(), UM_REFRESH_COUNTS);
}

void CLetterView::OnDownload(int slot) {
  const std::string name = ToGbk(names[slot]->text());
  const std::string target = Module().chooseSaveFile(name);
  if (target.empty()) return;
  const auto source = webmail::AttachmentPath(Module().resourceFolder, currentId_, name);
  const bool copied = source && webmail::CopyOneFile(false, *source, target);
  const std::string person = ToGbk(folder_ == Folder::kSend ? collector->text() : sender->text());
  store_.Load(MailboxFile());
  store_.AddDownloadLog(currentId_, page_->traits().downloadKey, ToGbk(subject->toolTip()), person, name);
  store_.Save(MailboxFile());
  if (copied) platform::ui::MessageBox("下载成功", "提示");
  else platform::ui::MessageBox("附件不存在，无法下载", "提示");
  update();
}

}  // namespace brastel
