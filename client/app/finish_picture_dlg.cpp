#include "client/app/finish_picture_dlg.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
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

void CFinishPictureDlg::SetHeading(const std::string& heading) {
  heading_ = platform::ui::FromGbk(heading);
  repaint();
}

void CFinishPictureDlg::paintEvent(QPaintEvent*) {
  if (bitmap_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(rect(), bitmap_);
  if (heading_.isEmpty()) return;
  // The picture's heading band (its top 27 of 384 units, above the rule):
  // each line filled with the face's colour at its left edge, the heading
  // written over it as the picture writes its own.
  const double sx = double(width()) / bitmap_.width(), sy = double(height()) / bitmap_.height();
  const int band = bitmap_.height() * 26 / 384;
  for (int y = 2; y < band; ++y)
    painter.fillRect(QRectF(2 * sx, y * sy, (bitmap_.width() - 4) * sx, sy + 1), bitmap_.pixelColor(2, y));
  QFont face(QStringLiteral("WenQuanYi Zen Hei"));
  face.setBold(true);
  face.setPixelSize(std::max(1, int(std::max(14, std::min(28, bitmap_.height() / 12)) * sy)));
  painter.setFont(face);
  painter.setPen(QColor(235, 242, 255));
  painter.drawText(QRectF(0, 4 * sy * bitmap_.height() / 384, width(), 22 * sy * bitmap_.height() / 384),
                   Qt::AlignCenter, heading_);
}

}  // namespace client
