// CExamEndDlg (template 303): the end-of-exam picture over the whole
// desktop, topmost, for eleven one-second ticks; always ends with 2. Titled
// "HLVM_EXAMEND"; the close command, Enter and Esc do nothing.
#pragma once

#include <memory>

#include "client/app/client_dialog.h"
#include "platform/qt/window_timer.h"

namespace client {

class CExamEndDlg : public CClientDialog {
 public:
  explicit CExamEndDlg(QWidget* owner = nullptr);
  ~CExamEndDlg() override;
  int remainingSeconds() const { return remaining_; }

 protected:
  void OnInitDialog() override;

 private:
  void OnTimer();

  int remaining_ = 0;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

}  // namespace client
