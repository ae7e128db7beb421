// CReviewPasswordDlg (template 393): at hand-in, the candidate may type a
// paper-review password (up to 6 digits). 确定 (or Enter) writes it into
// Check.dll of the question folder and ends with 1; after 30 seconds an
// empty password is written. A file that cannot be written keeps the dialog
// open (确定 tries again); Esc ends it without a file. The close command is
// ignored.
#pragma once

#include <QLineEdit>

#include <memory>
#include <string>

#include "client/app/client_dialog.h"
#include "platform/qt/window_timer.h"

namespace client {

class CReviewPasswordDlg : public CClientDialog {
 public:
  explicit CReviewPasswordDlg(QWidget* owner = nullptr);
  ~CReviewPasswordDlg() override;

  void SetFolder(const std::string& folder) { folder_ = folder; }
  QLineEdit* codeBox() const { return code_; }
  examscreen::CHLBtnST* confirmButton() const { return confirm_; }
  void accept() override { OnConfirm(); }

 protected:
  void OnInitDialog() override;

 private:
  void OnConfirm();
  void OnTimer();
  void Write(const std::string& password);

  examscreen::CHLBtnST* confirm_;
  QLineEdit* code_;
  std::string folder_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

}  // namespace client
