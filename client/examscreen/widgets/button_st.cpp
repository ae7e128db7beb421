/*
 * Draws a button from a handful of flags and two pictures. The setters and the enter, leave and
 * enable events change that state and request a repaint, and paintEvent then lays down background,
 * icon, caption and border in that order. CurrentIcon is the one place that chooses between the
 * pictures, and the background and border steps are virtual so that a subclass can replace them
 * alone.
 */
#include "client/examscreen/widgets/button_st.h"

#include <QEnterEvent>
#include <QIcon>
#include <QPainter>

#include "client/examscreen/widgets/colorref.h"

namespace examscreen {

QPixmap LoadIconResource(int id) { return QPixmap(QStringLiteral(":/ICON/%1").arg(id)); }

CButtonST::CButtonST(QWidget* parent) : QAbstractButton(parent) {
  setAttribute(Qt::WA_Hover);
  // Focus comes by the Tab key; a click leaves it where it was.
  setFocusPolicy(Qt::TabFocus);
}

void CButtonST::SetIcon(const QPixmap& normal, const QPixmap& hover) {
  normal_ = normal;
  hover_ = hover;
  update();
}

void CButtonST::DrawTransparent(bool transparent) {
  transparent_ = transparent;
  update();
}

const QPixmap& CButtonST::CurrentIcon() const {
  // A disabled button ignores the pointer, and a null hover picture falls back to the normal one.
  return hovered_ && !hover_.isNull() && isEnabled() ? hover_ : normal_;
}

QSize CButtonST::sizeHint() const {
  // Leaves three pixels on each side of the icon, so 32 by 32 asks for 38 by 38.
  return normal_.isNull() ? QSize(75, 23) : normal_.size() + QSize(6, 6);
}

void CButtonST::OnDrawBackground(QPainter& painter) {
  if (!transparent_) painter.fillRect(rect(), ToQColor(GetSysColor(COLOR_BTNFACE)));
}

void CButtonST::OnDrawBorder(QPainter& painter) {
  if (!drawBorder_ || !isEnabled()) return;
  // Flat: a thin raised edge while the pointer is over it, sunk while down.
  const bool down = isDown();
  // The down state counts by itself, since the button can also be pressed from the keyboard with
  // the pointer elsewhere.
  if (!hovered_ && !down) return;
  const QRect r = rect().adjusted(0, 0, -1, -1);
  const QColor light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
  const QColor dark = ToQColor(GetSysColor(COLOR_BTNSHADOW));
  painter.setPen(down ? dark : light);
  painter.drawLine(r.topLeft(), r.topRight());
  painter.drawLine(r.topLeft(), r.bottomLeft());
  // Drawn second, this pair's colour wins at the two corners it shares with the first.
  painter.setPen(down ? light : dark);
  painter.drawLine(r.bottomLeft(), r.bottomRight());
  painter.drawLine(r.topRight(), r.bottomRight());
}

void CButtonST::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  OnDrawBackground(painter);
  const QPixmap& icon = CurrentIcon();
  const QString caption = text();
  const int offset = isDown() ? 1 : 0;
  int iconWidth = icon.isNull() ? 0 : icon.width();
  int textWidth = caption.isEmpty() ? 0 : painter.fontMetrics().horizontalAdvance(caption);
  int gap = iconWidth && textWidth ? 4 : 0;
  // Centres icon, gap and caption as one block. At width 100, an icon of 16 and a caption of 40
  // make 60 with the gap, so the icon starts at 20 and the caption at 40. Pressing shifts both by
  // one pixel.
  int x = (width() - iconWidth - gap - textWidth) / 2 + offset;
  if (!icon.isNull()) {
    // Out of use: the icon greyed, as the kit draws a disabled state.
    const QPixmap shown = isEnabled() ? icon : QIcon(icon).pixmap(icon.size(), QIcon::Disabled);
    painter.drawPixmap(x, (height() - icon.height()) / 2 + offset, shown);
    x += iconWidth + gap;
  }
  if (!caption.isEmpty()) {
    painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(QRect(x, offset, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
  }
  OnDrawBorder(painter);
}

void CButtonST::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void CButtonST::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void CButtonST::changeEvent(QEvent* event) {
  // Icon, caption colour and border all depend on the enabled state.
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

}  // namespace examscreen
