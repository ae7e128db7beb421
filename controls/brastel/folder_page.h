// The folder pages (inbox, drafts, sent, deleted, junk): one family, told
// apart by Folder. A page lists its folder, one row per letter with a
// check box (an envelope marks an unread one); delete and move act on the
// checked rows from the last to the first, each loading the file, applying
// one store operation and saving; a click on a row opens the letter view
// (the drafts page opens the compose page on the draft). Select-all checks
// or clears every row by the shared select-all state.
#pragma once

#include <QLabel>
#include <QPointer>

#include <string>
#include <vector>

#include "controls/brastel/mail_page.h"
#include "controls/brastel/owner_drawn.h"

namespace brastel {

class CFolderPage : public CMailPage {
 public:
  enum class Folder { kCollect, kDraft, kSend, kDeleteBox, kGarmail };
  // What the pages and their letter views differ in.
  struct Traits {
    const char* title;
    const char* deleteKind;  // DeleteLetters kind
    uint32_t reload;         // the page's reload message
    uint32_t restore;        // its letter view's restore message
    bool showsCollector;     // column 0: collector instead of sender
    bool purges;             // delete is for good (attachments too)
    const char* downloadKey; // AddDownloadLog folder key
    const char* targets[4];  // the move-to menu
  };
  static const Traits& TraitsOf(Folder folder);

  CFolderPage(Folder folder, QWidget* parent);
  void OnMailMessage(uint32_t id) override;

  void OnDelete();
  void OnSelectAll();
  void OnMoveTo(const std::string& target);  // GBK display name
  void OpenRow(int row);
  Folder folder() const { return folder_; }
  const Traits& traits() const { return TraitsOf(folder_); }
  CMyList* list() const { return list_; }
  QLabel* countLabel() const { return count_; }
  QWidget* cover() const { return cover_.data(); }
  // The store's list and open letter of the page's folder.
  static std::vector<webmail::CLetter>& ListOf(webmail::CMailStore& store, Folder folder);
  static webmail::CLetter& OpenOf(webmail::CMailStore& store, Folder folder);
  static bool Open(webmail::CMailStore& store, Folder folder, const std::string& id);
  static bool Move(webmail::CMailStore& store, Folder folder, const std::string& id, const std::string& target);

 private:
  void LoadList();
  void FillRows();
  void ShowCount();
  void ShowOwnControls(bool show);
  void ClearTicks();
  void ShowMoveMenu(QWidget* button);

  Folder folder_;
  webmail::CMailStore store_;
  CMyList* list_;
  QLabel* title_;
  QLabel* count_;
  std::vector<CShowButton*> buttons_;
  QPointer<QWidget> cover_;
};

}  // namespace brastel
