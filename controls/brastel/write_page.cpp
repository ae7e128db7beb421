/*
 * Builds the compose page and, after a send, the confirmation laid over it. ReadForm turns the
 * fields into a letter, PrepareStore hands the attachment paths and sizes to the store, and
 * SaveWritten saves the mailbox and copies the files. Sending and saving a draft share that path,
 * and both load the mailbox again before they write to it. An attachment is held in m_attach and
 * also shown by a label and a remove link, and these have to change together.
 */
#include "controls/brastel/write_page.h"

#include <QMouseEvent>

#include <cstdio>

#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "webmail/mail_resource.h"

namespace brastel {

namespace {

using platform::ui::DluToPixels;
using platform::ui::FromGbk;
using platform::ui::ToGbk;

// Template 9 is 320 units tall; the confirmation's template 205 is 377.
platform::ui::DialogBaseUnits Units() { return PageUnits(320); }

QLabel* Label(const QString& text, QWidget* parent, const QRect& dlu) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(DluToPixels(dlu, Units()));
  label->setStyleSheet("color: rgb(145,145,145);");
  return label;
}

const QColor kLinkColour(1, 69, 142);

}  // namespace

CSendSucc::CSendSucc(QWidget* parent) : CMailPage(parent) {
  setObjectName("205");
  auto* picture = new QLabel(QStringLiteral("邮件发送成功！"), this);
  picture->setObjectName("2111");
  picture->setAlignment(Qt::AlignCenter);
  picture->setGeometry(PageRect({10, 47, 281, 149}, 377));
  picture->setStyleSheet("background: rgb(236,246,236); color: rgb(40,120,40); font-size: 20px;");
}

CWrite::CWrite(QWidget* parent) : CMailPage(parent) {
  setObjectName("9");
  // Only the top left corner of the rectangle is used, so the zero widths and heights in the calls
  // below have no effect.
  auto button = [this](int id, QRect dlu, void (CWrite::*handler)()) {
    auto* b = new CShowButton(id, this);
    b->move(DluToPixels(dlu, Units()).topLeft());
    connect(b, &QPushButton::clicked, this, handler);
    controls_ << b;
  };
  // Send, save and cancel each appear twice, at 0 above the fields and at 288 below the body,
  // which ends at 145 + 140 = 285. Both copies run the same handler.
  button(2121, {7, 0, 0, 0}, &CWrite::OnSend);
  button(2331, {7, 288, 0, 0}, &CWrite::OnSend);
  button(2131, {51, 0, 0, 0}, &CWrite::OnSaveDraft);
  button(2341, {51, 288, 0, 0}, &CWrite::OnSaveDraft);
  button(2243, {104, 0, 0, 0}, nullptr);
  button(2372, {104, 288, 0, 0}, nullptr);
  button(2141, {148, 0, 0, 0}, &CWrite::OnCancelWrite);
  button(235, {148, 288, 0, 0}, &CWrite::OnCancelWrite);
  auto* panel = new QLabel(this);
  panel->setGeometry(DluToPixels({7, 21, 354, 122}, Units()));
  panel->setStyleSheet("background: rgb(245,245,245);");
  panel->lower();
  const char* labels[5] = {"发件人", "收件人", "抄  送", "密  送", "主  题"};
  for (int i = 0; i < 5; ++i) Label(FromGbk(labels[i]), this, {8, 21 + 13 * i, 34, 12});
  sender = Label(QStringLiteral("发件人"), this, {44, 19, 315, 14});
  sender->setObjectName("2191");
  QLineEdit** edits[4] = {&to, &cc, &bcc, &subject};
  const int editIds[4] = {2201, 2211, 2221, 2231};
  for (int i = 0; i < 4; ++i) {
    *edits[i] = new QLineEdit(this);
    (*edits[i])->setObjectName(QString::number(editIds[i]));
    (*edits[i])->setGeometry(DluToPixels({44, 37 + 13 * i, 316, 12}, Units()));
    controls_ << *edits[i];
  }
  addLink = new CLink(QStringLiteral("添加附件"), kLinkColour, this, [this] { OnAddAttachment(); });
  addLink->setObjectName("277");
  addLink->setGeometry(DluToPixels({41, 91, 38, 13}, Units()));
  controls_ << addLink;
  // Rows are 14 units apart: the third starts at 104 + 28 = 132 and ends at 144, just above the
  // body. Ids step by 10, so that row has name 2271 and link 2301.
  for (int i = 0; i < 3; ++i) {
    names[i] = Label("", this, {47, 104 + 14 * i, 124, 12});
    names[i]->setObjectName(QString::number(2251 + 10 * i));
    removeLinks[i] = new CLink(QStringLiteral("删除"), kLinkColour, this, [this, i] { OnRemoveAttachment(i); });
    removeLinks[i]->setObjectName(QString::number(2281 + 10 * i));
    removeLinks[i]->setGeometry(DluToPixels({171, 104 + 14 * i, 20, 12}, Units()));
    removeLinks[i]->hide();
    controls_ << removeLinks[i];
  }
  body = new QPlainTextEdit(this);
  body->setObjectName("2321");
  body->setGeometry(DluToPixels({7, 145, 356, 140}, Units()));
  controls_ << body;

  SendMailMessage(parent, UM_RELOAD_DRAFT);
  m_store.Load(MailboxFile());
  m_store.mail = m_store.GetMailAddress(Module().webFolder);
  m_store.LoadAccount(Module().webFolder);
  sender->setText(FromGbk(m_store.login + "@" + m_store.mail));
}

webmail::CLetter CWrite::ReadForm() {
  webmail::CLetter letter;
  letter.collector = ToGbk(to->text());
  letter.CC = ToGbk(cc->text());
  letter.MCC = ToGbk(bcc->text());
  letter.item = ToGbk(subject->text());
  // The body keeps the dialog's line ends.
  letter.content = ToGbk(body->toPlainText().replace("\n", "\r\n"));
  // "%y-%m-%d %X" of the local time, from the injectable clock.
  const platform::time::LocalTime now = platform::time::Now();
  char text[64];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d %02d:%02d:%02d", now.year % 100, now.month, now.day, now.hour,
                now.minute, now.second);
  m_timeText = text;
  letter.time = m_timeText;
  // Only the names travel in the letter; paths and sizes reach the store through PrepareStore.
  letter.attachment1 = m_attach[0].name;
  letter.attachment2 = m_attach[1].name;
  letter.attachment3 = m_attach[2].name;
  return letter;
}

// Copies all three slots, empty ones too, so that no path or size from an earlier save by this
// page stays in m_store.
void CWrite::PrepareStore(const webmail::CLetter&) {
  m_store.txtMark.clear();  // the txt box is never shown
  std::string* paths[3] = {&m_store.attachPath1, &m_store.attachPath2, &m_store.attachPath3};
  std::string* sizes[3] = {&m_store.attachSize1, &m_store.attachSize2, &m_store.attachSize3};
  for (int i = 0; i < 3; ++i) *paths[i] = m_attach[i].path, *sizes[i] = m_attach[i].size;
}

void CWrite::CopyAttachments() { CopySlotsToResource(m_store.newId, m_attach); }

void CWrite::OnSend() {
  webmail::CLetter letter = ReadForm();
  if (letter.collector.empty() || letter.collector == " ") {
    platform::ui::MessageBox("收件人不能为空", "提示");
    return;
  }
  // The letter goes onto the mailbox as it is now (other pages may have
  // written it since this page opened). The draft it came from leaves in
  // the same save, and its attachment folder only once that save is done:
  // a mailbox that cannot be read or written keeps the draft whole.
  m_store.Load(MailboxFile());
  const bool fromDraft = m_fromDraft == "yes";
  // A draft takes precedence: the forward and reply marks are set only for a letter that did not
  // come from one.
  if (fromDraft) {
    m_store.DeleteLetters("Draft", m_draftId);
  } else if (m_forward == "yes") {
    m_store.forwardMark = "转发";
  } else if (m_reply == "yes") {
    m_store.replyMark = "回复";
  }
  PrepareStore(letter);
  if (!SaveWritten(m_store.SendLetter(letter))) return;
  if (fromDraft) {
    // SaveWritten has copied the attachments by now, so a slot whose path lies in the draft's
    // folder was read before the folder goes.
    if (const auto folder = ResourceDir(m_draftId)) webmail::DeleteFolderTree(*folder);
    SendMailMessage(parentWidget(), UM_RELOAD_DRAFT);
  }
  SendMailMessage(parentWidget(), UM_REFRESH_COUNTS);
  delete sent_.data();
  sent_ = new CSendSucc(this);
  ShowPageAt(sent_, 0, 0, 1020, 880);
  // Hidden widgets cannot take the keyboard focus, so Tab does not reach the fields under the
  // confirmation. The name labels are not in controls_ and need their own loop.
  for (QWidget* w : controls_) w->hide();
  for (QLabel* n : names) n->hide();
}

// A letter the store refused (written false) is never passed to Save, so the file stays as it was.
// True means the mailbox was saved; the copying that follows does not affect the result.
bool CWrite::SaveWritten(bool written) {
  // Nothing lost on a failure: the letter stays on the page for another
  // try. The attachments go to the new letter's folder only when there is
  // a new letter (the id would otherwise be an older letter's).
  if (!written || m_store.Save(MailboxFile()) != webmail::MailboxSave::kSaved) {
    const std::string why = m_store.GetError().empty() ? webmail::kMailboxDamaged : m_store.GetError();
    platform::ui::MessageBox("邮件未能保存：" + why, "提示");
    // Goes back to what the file holds, dropping the letter and any draft removal that were made
    // only in memory.
    m_store.Load(MailboxFile());
    return false;
  }
  CopyAttachments();
  return true;
}

// Unlike OnSend, accepts an empty recipient, sets no reply or forward mark and leaves the letter
// m_draftId names alone, so saving an opened draft adds another.
void CWrite::OnSaveDraft() {
  webmail::CLetter letter = ReadForm();
  m_store.Load(MailboxFile());
  PrepareStore(letter);
  if (!SaveWritten(m_store.SaveDraft(letter))) return;
  QWidget* w = parentWidget();
  // Starts at the parent and climbs at most three levels, stopping early at a widget without a
  // parent.
  for (int i = 0; i < 3 && w; ++i, w = w->parentWidget()) SendMailMessage(w, UM_REFRESH_COUNTS);
  platform::ui::MessageBox("已保存草稿箱", "提示");
  update();
}

void CWrite::OnCancelWrite() {
  if (QWidget* p = parentWidget()) {
    for (uint32_t id : {UM_RESTORE_COLLECTLETTER, UM_RELOAD_DRAFT, UM_RESTORE_SENDLETTER, UM_RESTORE_DELETELETTER,
                        UM_REFRESH_COUNTS})
      SendMailMessage(p, id);
  }
  close();
}

// An empty name hides the remove link, so passing an empty Slot clears the row.
void CWrite::SetSlot(int slot, const Slot& value) {
  m_attach[slot] = value;
  names[slot]->setText(FromGbk(value.name));
  removeLinks[slot]->setVisible(!value.name.empty());
}

void CWrite::OnAddAttachment() {
  if (const auto picked = PickAttachment(names)) SetSlot(picked->slot, picked->value);
}

// Clears the row where it is; later rows do not move up. With files in slots 0 and 1, removing 0
// leaves the other in slot 1, and ReadForm still gives it as attachment2.
void CWrite::OnRemoveAttachment(int slot) {
  names[slot]->clear();
  removeLinks[slot]->hide();
  m_attach[slot] = {};
  update();
}

}  // namespace brastel
