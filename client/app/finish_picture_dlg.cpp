#include "client/app/finish_picture_dlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cstring>

#include "platform/fs/fs.h"
#include "platform/qt/qt_text.h"

namespace client {

CFinishPictureDlg::CFinishPictureDlg(QWidget* owner) : CClientDialog(owner, {512, 384, false, 0, false, true}) {
  number_ = new examscreen::CTransparentEdit(this);
  number_->setReadOnly(true);
  Place(number_, QRect(194, 164, 135, 12));
  step_ = new QLineEdit(this);
  step_->setReadOnly(true);
  step_->setAlignment(Qt::AlignCenter);
  step_->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: white; border: 2px inset gray; }"));
  Place(step_, QRect(185, 205, 156, 14));
  // Created hidden by the exam screen for its whole life: open it now.
  Prepare();
}

void CFinishPictureDlg::OnInitDialog() {
  const std::filesystem::path file = platform::fs::ProgramFolder() / "RES" / "HSINIF.DLL";
  bitmap_ = QImage(QString::fromStdString(file.string()), "BMP");
  candidate_ = StudentInfoRecord{};
  number_->DisableFocus();
}

void CFinishPictureDlg::ShowFullSize(bool full) {
  if (!full) {
    hide();
    return;
  }
  resize(1024, 768);
  show();
  // Centred by the sizes: a rectangle's centre point lies half a pixel up
  // and left, which would leave the screen's last column and row bare.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
  }
}

void CFinishPictureDlg::SetText(const std::string& step) {
  number_->SetText(std::string(candidate_.ExamineeID, strnlen(candidate_.ExamineeID, sizeof candidate_.ExamineeID)));
  step_->setText(platform::ui::FromGbk(step));
  step_->repaint();
  number_->repaint();
}

void CFinishPictureDlg::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), bitmap_);
}

}  // namespace client
