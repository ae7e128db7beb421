/*
 * Builds the page on which a question's mailbox is prepared and turns its fields into a letter, an
 * account or a reset of the mailbox file. The constructor lays out the widgets and loads the file
 * into store_; the handlers change that in-memory document and write it through WriteMailbox,
 * which loads the file again when the write fails. Picked files wait in m_attach until OnSave
 * copies them into a folder named after the letter's id. Text passes between the widgets and the
 * store through ToGbk and FromGbk.
 */
#include "controls/brastel/set_topic.h"

#include <charconv>

#include "controls/brastel/demo_dlg.h"
#include "platform/fs/fs.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_text.h"
#include "platform/ui/ui.h"
#include "webmail/mail_resource.h"

namespace brastel {

namespace {

using platform::ui::FromGbk;
using platform::ui::ToGbk;

const QColor kLinkColour(1, 69, 142);

// Where template 215 (374 x 334 units) puts a control, in pixels.
QRect At(const QRect& dlu) { return PageRect(dlu, 334); }

QLabel* Caption(const char* gbk, QWidget* parent, const QRect& dlu) {
  auto* label = new QLabel(FromGbk(gbk), parent);
  label->setGeometry(At(dlu));
  return label;
}

// The control id becomes the object name in decimal, so the field can be found by it; the parent
// owns the widget.
QLineEdit* Edit(int id, QWidget* parent, const QRect& dlu) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::number(id));
  edit->setGeometry(At(dlu));
  return edit;
}

// The counter plus one, in decimal; the leading digits count (none: 0).
std::string NextId(const std::string& counter) {
  // Stays 0 when there are no leading digits, because from_chars then leaves it untouched. So
  // "10101005" gives "10101006", "12ab" gives "13" and an empty counter gives "1".
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(counter.data(), counter.data() + counter.size(), value);
  (void)end;
  // A number too large to parse also leaves value at 0; without this return the counter would
  // restart at 1.
  if (error == std::errc::result_out_of_range) return counter;
  return std::to_string(value + 1);
}

}  // namespace

CSetTopic::CSetTopic(QWidget* parent) : CMailPage(parent) {
  setObjectName("215");
  auto* title = new QLabel(QStringLiteral("题目命制"), this);
  title->setObjectName("2371");
  title->setFont(platform::ui::LogicalFont(20, 0, 700, QStringLiteral("宋体 ")));
  title->setGeometry(At({16, 0, 68, 30}));
  auto* panel = new QLabel(this);
  panel->setObjectName("279");
  panel->setGeometry(At({9, 28, 361, 154}));
  panel->setStyleSheet("background: rgb(245,245,245);");

  const char* captions[7] = {"邮件ID：", "发件人：", "收件人：", "抄  送：", "密  送：", "主  题：", "时  间："};
  const int rows[7] = {35, 49, 63, 76, 90, 104, 118};
  const int ids[7] = {2561, 2121, 201, 2211, 2221, 2231, 2132};
  // Addresses of the members, in the order of the captions, rows and ids above, so the four tables
  // must be changed together.
  QLineEdit** edits[7] = {&id, &sender, &to, &cc, &bcc, &subject, &time};
  for (int i = 0; i < 7; ++i) {
    Caption(captions[i], this, {12, rows[i] + 1, 30, 10});
    *edits[i] = Edit(ids[i], this, {42, rows[i], 214, 12});
  }
  id->setReadOnly(true);

  // Only the top left corner of the rectangle is used, which is why the lower row of buttons can
  // pass a width and height of 0.
  auto button = [this](int buttonId, QRect dlu, void (CSetTopic::*handler)()) {
    auto* b = new CShowButton(buttonId, this);
    b->move(At(dlu).topLeft());
    connect(b, &QPushButton::clicked, this, handler);
  };
  button(268, {257, 34, 42, 13}, &CSetTopic::OnCheckId);
  button(267, {301, 34, 42, 13}, &CSetTopic::OnForceId);

  auto* add = new CLink(QStringLiteral("添加附件"), kLinkColour, this, [this] { OnAddAttachment(); });
  add->setObjectName("277");
  add->setGeometry(At({43, 132, 43, 13}));
  const int nameRows[3] = {144, 159, 171}, linkRows[3] = {142, 158, 169};
  const int nameIds[3] = {2251, 2261, 2271}, linkIds[3] = {258, 244, 2601};
  // The lambda captures i by value, so each link keeps its own slot number after the loop ends. A
  // link stays hidden until OnAddAttachment fills its slot.
  for (int i = 0; i < 3; ++i) {
    names[i] = new QLabel(this);
    names[i]->setObjectName(QString::number(nameIds[i]));
    names[i]->setGeometry(At({50, nameRows[i], 86, 10}));
    removeLinks[i] = new CLink(QStringLiteral("删除"), kLinkColour, this, [this, i] { OnRemoveAttachment(i); });
    removeLinks[i]->setObjectName(QString::number(linkIds[i]));
    removeLinks[i]->setGeometry(At({138, linkRows[i], 20, 12}));
    removeLinks[i]->hide();
  }

  Caption("内  容：", this, {12, 184, 28, 10});
  body = new QPlainTextEdit(this);
  body->setObjectName("2321");
  body->setGeometry(At({40, 182, 324, 94}));

  Caption("选择保存位置:", this, {40, 281, 49, 10});
  location = new QComboBox(this);
  location->setObjectName("261");
  location->setEditable(true);  // a drop-down: the author may type a name
  location->setGeometry(At({89, 279, 46, 12}));
  for (const char* folder : {"收件箱", "草稿箱", "发件箱", "已删除", "垃圾邮件"}) location->addItem(FromGbk(folder));
  location->model()->sort(0);
  // A combo box selects its first item when one is added to it, so the selection and the text are
  // cleared to make the author choose a folder.
  location->setCurrentIndex(-1);
  location->setEditText({});
  Caption("邮箱账号：", this, {138, 281, 40, 10});
  login = Edit(2593, this, {179, 279, 44, 12});
  Caption("@", this, {224, 281, 6, 10});
  domain = Edit(276, this, {230, 279, 36, 12});
  Caption("邮箱密码：", this, {267, 281, 39, 10});
  password = Edit(274, this, {306, 278, 58, 12});
  accountOnly = new QCheckBox(QStringLiteral("只保存账号信息"), this);
  accountOnly->setObjectName("275");
  accountOnly->setGeometry(At({282, 296, 68, 13}));

  button(262, {44, 295, 0, 0}, &CSetTopic::OnSave);
  button(264, {101, 295, 0, 0}, &CSetTopic::OnClearLog);
  button(265, {169, 295, 0, 0}, &CSetTopic::OnRestoreMailbox);
  button(285, {237, 295, 0, 0}, &CSetTopic::OnCancelTopic);

  // The file is loaded before its counter is read. The raised counter is held in store_ and shown
  // as the proposed id; opening the page saves nothing.
  store_.Load(MailboxFile());
  store_.ReadIdCounter();
  store_.idCounter = NextId(store_.idCounter);
  id->setText(FromGbk(store_.idCounter));
  domain->setText(FromGbk(kDefaultMailDomain));
}

void CSetTopic::OnForceId() { id->setReadOnly(false); }

// Ids are compared whole, so "1010100" does not match "10101001". The first match is reported, and
// a free id gives no message.
void CSetTopic::OnCheckId() {
  const std::string wanted = ToGbk(id->text());
  store_.GetAllIds();
  for (const std::string& existing : store_.ids) {
    if (existing == wanted) {
      platform::ui::MessageBox("此ID已存在", "提示");
      return;
    }
  }
}

// The reload after a failed write drops the change from memory, so a later save does not carry it
// along. Callers use the result to decide whether to go on.
bool CSetTopic::WriteMailbox() {
  if (store_.Save(MailboxFile()) == webmail::MailboxSave::kSaved) return true;
  platform::ui::MessageBox("邮箱未能保存：" + store_.GetError(), "提示");
  store_.Load(MailboxFile());
  return false;
}

void CSetTopic::ClearTopicButton() {
  if (auto* main = dynamic_cast<CDemoDlg*>(parentWidget()))
    main->folderButton(CDemoDlg::Kind::kTopic)->setChecked(false);
}

void CSetTopic::OnSave() {
  webmail::CLetter letter;
  letter.id = ToGbk(id->text());
  letter.sender = ToGbk(sender->text());
  letter.collector = ToGbk(to->text());
  letter.item = ToGbk(subject->text());
  letter.CC = ToGbk(cc->text());
  letter.MCC = ToGbk(bcc->text());
  // The body keeps the dialog's line ends; the time is stored as typed.
  letter.content = ToGbk(body->toPlainText().replace("\n", "\r\n"));
  letter.time = ToGbk(time->text());
  letter.attachment1 = m_attach[0].name;
  letter.attachment2 = m_attach[1].name;
  letter.attachment3 = m_attach[2].name;
  std::string* paths[3] = {&store_.attachPath1, &store_.attachPath2, &store_.attachPath3};
  std::string* sizes[3] = {&store_.attachSize1, &store_.attachSize2, &store_.attachSize3};
  // SaveTopic is passed only the folder and the letter, so the attachments' paths and sizes go
  // through store_ and must be set before it. No separator is added after resourceFolder, which
  // must end with one.
  for (int i = 0; i < 3; ++i) {
    *paths[i] = Module().resourceFolder + "resource\\" + letter.id + "\\" + m_attach[i].name;
    *sizes[i] = m_attach[i].size;
  }
  const std::string where = ToGbk(location->currentText());

  if (accountOnly->isChecked()) {
    const std::string l = ToGbk(login->text()), p = ToGbk(password->text()), d = ToGbk(domain->text());
    if (l.empty() || p.empty() || d.empty()) {
      platform::ui::MessageBox("账号或密码不能为空", "提示");
      return;
    }
    // Reloaded so that the account is added to the file as it stands now, not as it was when the
    // page opened.
    store_.Load(MailboxFile());
    store_.SaveAccount(l, d, p);
    if (!WriteMailbox()) return;
    platform::ui::MessageBox("保存成功", "提示");
    login->clear();
    password->clear();
    accountOnly->setChecked(false);
    return;
  }

  // The id names the letter's attachment folder and becomes the mailbox's
  // id counter: only digits.
  if (!webmail::IsLetterId(letter.id)) {
    platform::ui::MessageBox(kMessageBadId, "提示");
    return;
  }
  if (where.empty()) platform::ui::MessageBox("请选择保存位置", "提示");
  // Stays false for an empty or unknown location and for a failed write; the page then stays open
  // with its fields.
  bool saved = false;
  for (const char* folder : {"收件箱", "草稿箱", "发件箱", "已删除", "垃圾邮件"}) {
    if (where != folder) continue;
    // The inbox's recipient and the sender of drafts and sent letters are replaced whatever was
    // typed; the other two folders keep both names as entered.
    if (where == "收件箱") letter.collector = "我";
    if (where == "草稿箱" || where == "发件箱") letter.sender = "我";
    store_.SaveTopic(where, letter);
    saved = WriteMailbox();
    break;
  }
  // The attachments go into place whether or not a letter was written.
  CopySlotsToResource(letter.id, m_attach);
  if (saved) FinishSave();
}

void CSetTopic::FinishSave() {
  platform::ui::MessageBox("保存成功", "提示");
  const std::string l = ToGbk(login->text()), p = ToGbk(password->text()), d = ToGbk(domain->text());
  // The domain is not tested here: a letter save with login and password writes it even when it is
  // empty, unlike the account-only save.
  if (!l.empty() && !p.empty()) {
    store_.Load(MailboxFile());
    store_.SaveAccount(l, d, p);
    WriteMailbox();
  }
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  ClearTopicButton();
  hide();
  // This runs inside the clicked signal of a button on the page, so the deletion waits for the
  // event loop; deleting at once would destroy the button while it is still emitting.
  deleteLater();
}

void CSetTopic::OnClearLog() {
  store_.ClearLog();
  if (WriteMailbox()) platform::ui::MessageBox("清除成功", "提示");
}

void CSetTopic::OnRestoreMailbox() {
  store_.ResetMailbox();
  // The attachments go only once the empty mailbox is on disk, so a failed
  // write leaves letters and their files together.
  if (!WriteMailbox()) return;
  webmail::EmptyFolder(Module().resourceFolder + "resource");
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  // The first id of a reset mailbox, whose counter stands at 10101000.
  id->setText(QStringLiteral("10101001"));
  update();
  if (auto* main = dynamic_cast<CDemoDlg*>(parentWidget())) {
    main->welcome()->hide();
    main->picture()->hide();
  }
  platform::ui::MessageBox("已恢复", "提示");
}

// The page is hidden but not deleted, and nothing is written; it lives on until the main page
// replaces it.
void CSetTopic::OnCancelTopic() {
  ClearTopicButton();
  hide();
}

void CSetTopic::OnAddAttachment() {
  const auto picked = PickAttachment(names);
  if (!picked) return;
  m_attach[picked->slot] = picked->value;
  names[picked->slot]->setText(FromGbk(picked->value.name));
  removeLinks[picked->slot]->show();
}

// The label and the slot are cleared together: OnSave copies what m_attach holds, while the author
// sees only the label. Later slots do not move up.
void CSetTopic::OnRemoveAttachment(int slot) {
  names[slot]->clear();
  removeLinks[slot]->hide();
  m_attach[slot] = {};
  update();
}

}  // namespace brastel
