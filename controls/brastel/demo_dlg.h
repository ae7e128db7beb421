// CDemoDlg: the main mailbox page. Folder buttons on the left (收信 and
// 写信 on top; 收件箱(n) shows the unread letters, 草稿箱(n) the drafts), a welcome
// text and picture until the first page opens, then exactly one page in
// the working area (170, 5, 690 x 550). Pressing a folder button always
// replaces that page with a fresh one. UM_REFRESH_COUNTS reloads the file
// and redraws the counts. The 命题箱 button and its authoring page exist
// only in authoring mode (Module().authoring).
#pragma once

#include <QLabel>
#include <QPointer>

#include "controls/brastel/mail_page.h"
#include "controls/brastel/owner_drawn.h"

namespace brastel {

class CDemoDlg : public CMailPage {
 public:
  enum class Kind { kWrite, kCollect, kDraft, kSend, kDeleteBox, kGarmail, kTopic };
  static constexpr QRect kPageRect{170, 5, 690, 550};

  explicit CDemoDlg(QWidget* parent);
  void OnMailMessage(uint32_t id) override;

  void OpenPage(Kind kind);
  QWidget* Page(Kind kind) const;
  CTwoButton* collectButton() const { return collect_; }
  CTwoButton* writeButton() const { return write_; }
  // 2031, 204, 2051, 2061, 2071, 2081 in this order.
  CMyButton* folderButton(Kind kind) const;
  QLabel* welcome() const { return welcome_; }
  QLabel* picture() const { return picture_; }

 private:
  void ShowCounts();

  webmail::CMailStore store_;
  CTwoButton* collect_;
  CTwoButton* write_;
  CMyButton* folders_[6];
  QLabel* welcome_;
  QLabel* picture_;
  QPointer<QWidget> pages_[7];
};

}  // namespace brastel
