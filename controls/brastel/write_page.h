// CWrite: the compose page (recipient, copies, subject, body, up to three
// attachments). Send writes the letter into the sent folder and copies the
// attachments into resource\<new id>\, then covers the page with the sent
// confirmation CSendSucc; save writes a further draft and tells every
// ancestor to refresh the counts; cancel sends the restore messages to
// the opener and closes the page. An empty or one-blank recipient is
// refused with "收件人不能为空"; a fourth attachment with
// "附件添加不能超过3个"; a file that cannot be opened with a message and
// no slot taken.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <string>

#include "controls/brastel/attachment_slots.h"
#include "controls/brastel/mail_page.h"
#include "controls/brastel/owner_drawn.h"

namespace brastel {

class CSendSucc : public CMailPage {
 public:
  explicit CSendSucc(QWidget* parent);
};

class CWrite : public CMailPage {
 public:
  using Slot = AttachmentSlot;
  explicit CWrite(QWidget* parent);

  void OnSend();
  void OnSaveDraft();
  void OnCancelWrite();
  void OnAddAttachment();
  void OnRemoveAttachment(int slot);  // 0..2
  // Fills slot (0..2) as an opener does and shows its name and remove link.
  void SetSlot(int slot, const Slot& value);

  std::string m_forward, m_reply, m_fromDraft, m_draftId;
  Slot m_attach[3];
  QLineEdit *to, *cc, *bcc, *subject;
  QPlainTextEdit* body;
  QLabel* sender;
  QLabel* names[3];
  QLabel* removeLinks[3];
  QLabel* addLink;
  CSendSucc* sentPage() const { return sent_.data(); }

 private:
  webmail::CLetter ReadForm();
  void PrepareStore(const webmail::CLetter& letter);
  void CopyAttachments();
  // Saves the store after a letter was written into it (written: what the
  // store said) and copies the attachments; false, told, when not saved.
  bool SaveWritten(bool written);
  webmail::CMailStore m_store;
  std::string m_timeText;
  QPointer<CSendSucc> sent_;
  QList<QWidget*> controls_;
};

}  // namespace brastel
