/*
 * Takes a code of up to six digits and hands it to WriteCheckFile for folder_. The button, the
 * Enter key and the timer all lead to Write, which ends the dialog with 1 only when the file was
 * written.
 */
#include "client/app/review_password_dlg.h"

#include <QRegularExpressionValidator>

#include "client/app/check_file.h"
#include "platform/qt/qt_text.h"

namespace client {

CReviewPasswordDlg::CReviewPasswordDlg(QWidget* owner) : CClientDialog(owner, {199, 118, true, 396, true, false}) {
  setWindowTitle(QStringLiteral("正在交卷..."));
  code_ = new QLineEdit(this);
  Place(code_, QRect(79, 34, 62, 14));
  code_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), code_));
  // Typed or pasted text beyond six characters is cut back to the first six.
  connect(code_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // setText fires textChanged again, but with six characters the test fails and the recursion
    // stops.
    if (text.size() > 6) code_->setText(text.left(6));
  });
  connect(code_, &QLineEdit::returnPressed, this, [this] { OnConfirm(); });
  confirm_ = IconButton(QRect(78, 95, 33, 12), 264, 266, 265);
  connect(confirm_, &QAbstractButton::clicked, this, [this] { OnConfirm(); });
  timer_ = platform::ui::MakeWindowTimer([this] { OnTimer(); });
}

CReviewPasswordDlg::~CReviewPasswordDlg() = default;

void CReviewPasswordDlg::OnInitDialog() { timer_->Start(30000); }

void CReviewPasswordDlg::OnConfirm() {
  // An empty entry is accepted and writes the same empty text as the timeout.
  Write(platform::ui::ToGbk(code_->text().trimmed().left(6)));
}

void CReviewPasswordDlg::OnTimer() {
  // Stopped first, so the timeout acts once.
  timer_->Stop();
  Write("");
}

void CReviewPasswordDlg::Write(const std::string& password) {
  if (WriteCheckFile(folder_, password)) done(1);
}

}  // namespace client
