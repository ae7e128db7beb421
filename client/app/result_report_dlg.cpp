/*
 * Shows two GBK texts, stored beforehand through the setters, in a pair of text boxes until the
 * button ends the dialog with 1.
 */
#include "client/app/result_report_dlg.h"

#include <QPushButton>

#include "platform/qt/qt_text.h"

namespace client {

CResultReportDlg::CResultReportDlg(QWidget* owner) : CClientDialog(owner, {276, 228, true, 0, true, false}) {
  setWindowTitle(QStringLiteral("结果报表"));
  headingBox_ = new QPlainTextEdit(this);
  Place(headingBox_, QRect(0, 0, 276, 22));
  listBox_ = new QPlainTextEdit(this);
  Place(listBox_, QRect(0, 22, 276, 191));
  auto* back = new QPushButton(QStringLiteral("返回"), this);
  Place(back, QRect(226, 214, 50, 14));
  connect(back, &QAbstractButton::clicked, this, [this] { done(1); });
}

// Copies the texts as they are now; a later SetTitle or SetReport changes only the stored strings.
void CResultReportDlg::OnInitDialog() {
  headingBox_->setPlainText(platform::ui::FromGbk(heading_));
  listBox_->setPlainText(platform::ui::FromGbk(list_));
}

void CResultReportDlg::Open() {
  Prepare();
  show();
}

}  // namespace client
