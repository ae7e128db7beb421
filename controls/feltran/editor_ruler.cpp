/*
 * Draws the ruler and passes mouse actions on, without keeping any drag state or changing a tab
 * stop itself. Each paint asks for the scroll position, has ruler::Layout turn size, margin,
 * resolution and tab stops into pixel positions, and draws these into an image that is then copied
 * to the widget. Both callbacks are optional: without scrollPosition the scroll counts as 0, and
 * without onTrack the mouse goes unreported.
 */
#include "controls/feltran/editor_ruler.h"

#include <QFontDatabase>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "controls/feltran/ruler_math.h"

namespace feltran {

CEditorRuler::CEditorRuler(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the paint covers everything
  setMouseTracking(true);                 // moves are reported captured or not
  pixelsPerInch_ = logicalDpiX();
}

// Paints at once, whereas SetTabStops only stores, so after that call the repaint is left to the
// caller.
void CEditorRuler::SetMargin(int pixels) {
  margin_ = pixels;
  repaint();
}

void CEditorRuler::paintEvent(QPaintEvent*) {
  const int scroll = scrollPosition ? scrollPosition() : 0;
  const int w = width(), h = height();
  const ruler::Scale s = ruler::Layout(w, h, margin_, scroll, pixelsPerInch_, tabs_);
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(11);
    p.setFont(font);
    const int boxH = s.boxBottom - s.boxTop;
    for (int x : s.ticks) p.drawLine(x, s.mid - 1, x, s.mid + 1);
    for (size_t k = 0; k < s.numbers.size(); ++k) {
      const int x = s.numbers[k];
      const QRect r(x - boxH / 2, s.boxTop + 2, boxH, boxH - 4);
      p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, QString::number(k + 1));
    }
    // The strips are painted after the ticks and numbers so that they cover whatever runs past the
    // box.
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    // The strips around the box in the button face colour.
    p.fillRect(QRect(QPoint(0, 0), QPoint(s.boxLeft - 1, h - 1)), face);
    p.fillRect(QRect(QPoint(s.boxRight, 0), QPoint(w - 1, h - 1)), face);
    p.fillRect(QRect(QPoint(0, 0), QPoint(w - 1, s.boxTop - 1)), face);
    p.fillRect(QRect(QPoint(0, s.boxBottom), QPoint(w - 1, h - 1)), face);
    // Sunken frame: shadow/highlight outside, dark/light one pixel inside.
    const auto frame = [&](QRect r, QColor topLeft, QColor bottomRight) {
      p.setPen(topLeft);
      p.drawLine(r.left(), r.top(), r.right() - 1, r.top());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
      p.setPen(bottomRight);
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    };
    // boxRight and boxBottom lie just outside the box, while a QRect made from two points includes
    // both, hence the - 1.
    const QRect box(QPoint(s.boxLeft, s.boxTop), QPoint(s.boxRight - 1, s.boxBottom - 1));
    frame(box, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    frame(box.adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow), pal.color(QPalette::Midlight));
    p.setPen(Qt::black);
    // A mark at x = 100 is a bar over 98 to 102 with a stem below it on 100 and 101.
    for (int x : s.tabMarks) {
      p.fillRect(x - 2, s.mid + 5, 5, 2, Qt::black);
      p.fillRect(x, s.mid + 7, 2, 3, Qt::black);
    }
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(1, 0, w - 2, 0);
  }
  QPainter(this).drawImage(0, 0, image);
}

void CEditorRuler::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Keeps the moves and the release coming once the pointer leaves the strip, so reported
    // positions can lie outside the ruler.
    grabMouse();
    if (onTrack) onTrack(1, event->position().toPoint());
  }
  QWidget::mousePressEvent(event);
}

void CEditorRuler::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    releaseMouse();
    if (onTrack) onTrack(0, event->position().toPoint());
  }
  QWidget::mouseReleaseEvent(event);
}

void CEditorRuler::mouseMoveEvent(QMouseEvent* event) {
  // No button is checked, so hovering is reported too and the receiver has to know whether a drag
  // is on.
  if (onTrack) onTrack(2, event->position().toPoint());
  QWidget::mouseMoveEvent(event);
}

}  // namespace feltran
