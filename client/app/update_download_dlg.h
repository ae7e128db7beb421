// CUpdateDownloadDlg (template 399): the modeless "下载更新包" notice while an
// update pack arrives. A line of dots grows by one a second and starts
// again at 60. Enter and Esc do nothing; Close ends it.
#pragma once

#include <QLabel>

#include <memory>

#include "client/app/client_dialog.h"
#include "platform/qt/window_timer.h"

namespace client {

class CUpdateDownloadDlg : public CClientDialog {
 public:
  explicit CUpdateDownloadDlg(QWidget* owner = nullptr);
  ~CUpdateDownloadDlg() override;

  // Shows the notice and starts the dots.
  void Open();
  // Stops the dots and ends the window if it is up.
  void Close();
  QLabel* dots() const { return dots_; }

 protected:
  void OnInitDialog() override;

 private:
  void OnTimer();

  QLabel* dots_;
  std::unique_ptr<platform::ui::WindowTimer> timer_;
};

}  // namespace client
