// CSetTopic: the authoring page (命题箱) with which a question author
// prepares the starting mailbox of a web-mail question. It writes a letter
// with a chosen id, sender, recipients, time, body and up to three
// attachments straight into one of the five folders, sets the account,
// clears the operation log, or restores the empty initial mailbox. Its store
// has authoring rights; the main page offers it only in authoring mode.
//
// A letter save ends the page; an account-only save, a clear and a restore
// leave it open. A mailbox that cannot be written is reported and nothing
// after that step runs (the attachments of a restore stay until the reset
// mailbox is written).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>

#include "client/servers/mail_account_setup.h"
#include "controls/brastel/attachment_slots.h"
#include "controls/brastel/mail_page.h"
#include "controls/brastel/owner_drawn.h"

namespace brastel {

// The domain the account fields start with: the exam's mail domain.
inline constexpr const char* kDefaultMailDomain = velmora::servers::kExamMailDomain;

// A letter id that is not all digits is refused with this; nothing is
// written.
inline constexpr const char kMessageBadId[] = "邮件ID只能由数字组成";

class CSetTopic : public CMailPage {
 public:
  explicit CSetTopic(QWidget* parent);

  void OnSave();
  void OnClearLog();
  void OnRestoreMailbox();
  void OnCancelTopic();
  void OnForceId();
  void OnCheckId();
  void OnAddAttachment();
  void OnRemoveAttachment(int slot);  // 0..2

  QLineEdit *id, *sender, *to, *cc, *bcc, *subject, *time;
  QLineEdit *login, *domain, *password;
  QPlainTextEdit* body;
  QComboBox* location;
  QCheckBox* accountOnly;
  QLabel* names[3];
  QLabel* removeLinks[3];
  AttachmentSlot m_attach[3];

 private:
  void FinishSave();
  // Writes the page's document; false (after a message) when it cannot.
  bool WriteMailbox();
  void ClearTopicButton();

  webmail::CMailStore store_{webmail::MailStoreRights::kAuthoring};
};

}  // namespace brastel
