// CResultReportDlg (template 359, "结果报表"): the list of unanswered
// objective questions, a heading and a list, shown modeless and owned by
// the exam screen; 返回 ends it. The close command is ignored.
#pragma once

#include <QPlainTextEdit>

#include <string>

#include "client/app/client_dialog.h"

namespace client {

class CResultReportDlg : public CClientDialog {
 public:
  explicit CResultReportDlg(QWidget* owner = nullptr);
  void SetTitle(const std::string& heading) { heading_ = heading; }
  void SetReport(const std::string& list) { list_ = list; }
  // Opens the window modeless.
  void Open();

  QPlainTextEdit* headingBox() const { return headingBox_; }
  QPlainTextEdit* listBox() const { return listBox_; }

 protected:
  void OnInitDialog() override;

 private:
  QPlainTextEdit* listBox_;
  QPlainTextEdit* headingBox_;
  std::string heading_, list_;
};

}  // namespace client
