// The letter views of the inbox, sent, deleted and junk pages: a letter's
// header, body and attachment download links over its folder page, with
// back, delete (for good on the deleted and junk pages), move-to and reply.
// After a delete or move the view walks to the next row of the page's
// list, and goes back to the page after the last one.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>

#include <string>

#include "controls/brastel/folder_page.h"

namespace brastel {

class CWrite;

class CLetterView : public CMailPage {
 public:
  CLetterView(CFolderPage* page, int rowIndex, std::string currentId, std::string lastId);
  void OnMailMessage(uint32_t id) override;

  void Fill(const webmail::CLetter& letter);
  void OnBack();
  void OnDelete();
  void OnMoveTo(const std::string& target);
  CWrite* OnReply();
  CWrite* OnForward();  // inbox and sent views
  void OnDownload(int slot);  // 0..2

  QLabel *subject, *sender, *collector, *time, *cc, *bcc;
  QLabel* names[3];
  QLabel* downloadLinks[3];
  QPlainTextEdit* body;
  const std::string& currentId() const { return currentId_; }

 private:
  void ShowNextLetter();
  void ShowControls(bool show);

  CFolderPage* page_;
  CFolderPage::Folder folder_;
  webmail::CMailStore store_;
  int rowIndex_;
  std::string currentId_, lastId_;
  // The sent, deleted and junk views open a further letter without writing
  // the file; the opening (read mark, Read entry) goes onto the mailbox
  // with the view's next action that writes it, and Back leaves it out.
  bool openPending_ = false;
  // Loads the mailbox and applies a pending opening.
  void LoadForAction();
  QList<QWidget*> controls_;
};

}  // namespace brastel
