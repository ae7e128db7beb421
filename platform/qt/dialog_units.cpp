/*
 * Converts dialog units to pixels and sizes, places and fits widgets with the result. A caller
 * first gets base units for a font, fixed, computed or measured, and then passes that same pair to
 * each conversion, since controls placed with different pairs would not line up. Every conversion
 * goes through one rounding helper, so the dialog's size and its controls' rectangles round alike.
 */
#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "platform/qt/fonts.h"

namespace platform::ui {

namespace {

// a × b / c rounded half away from zero, as MulDiv.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  long long p = static_cast<long long>(a) * b;
  long long d = c;
  if (d < 0) p = -p, d = -d;
  // Half the divisor is added to the magnitude before dividing: -3 × 6 / 4 is -4.5 and gives -((18
  // + 2) / 4) = -5.
  return static_cast<int>(p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d));
}

}  // namespace

DialogBaseUnits BaseUnitsFor(const QString& face, int pointSize) {
  if (face.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0) return {};
  const int points = pointSize > 0 ? pointSize : 9;
  if (IsChineseFace(face)) {
    // 10 points give 960 / 72 = 13 pixels, and the odd cell halves upwards to 7.
    const int cell = MulDiv(points, 96, 72);
    return {(cell + 1) / 2, cell};
  }
  QFont font(face);
  font.setPointSize(points);
  return MeasureBaseUnits(font);
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
  QFontMetrics m(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int width = m.horizontalAdvance(letters);
  DialogBaseUnits base;
  // 52 letters divided by 26 is twice the average, so adding 1 and halving rounds it: 390 gives
  // 15, then 8.
  base.x = (width / 26 + 1) / 2;
  base.y = m.height();
  if (base.x <= 0) base.x = 1;
  if (base.y <= 0) base.y = 1;
  return base;
}

int DluXToPixels(int x, DialogBaseUnits base) { return MulDiv(x, base.x, 4); }
int DluYToPixels(int y, DialogBaseUnits base) { return MulDiv(y, base.y, 8); }

QRect DluToPixels(const QRect& dlu, DialogBaseUnits base) {
  // Both corners are converted, as MapDialogRect does, so that adjacent
  // controls stay adjacent.
  int left = DluXToPixels(dlu.x(), base), top = DluYToPixels(dlu.y(), base);
  // The width follows from the edges, so equal widths may differ by a pixel: with base.x 7, units
  // 1 to 2 become pixels 2 to 4, units 2 to 3 pixels 4 to 5.
  int right = DluXToPixels(dlu.x() + dlu.width(), base);
  int bottom = DluYToPixels(dlu.y() + dlu.height(), base);
  return QRect(left, top, right - left, bottom - top);
}

void PlaceInDialogUnits(QWidget* control, const QRect& dlu, DialogBaseUnits base) {
  if (control) control->setGeometry(DluToPixels(dlu, base));
}

void SizeInDialogUnits(QWidget* dialog, int widthDlu, int heightDlu, DialogBaseUnits base) {
  if (dialog) dialog->setFixedSize(DluXToPixels(widthDlu, base), DluYToPixels(heightDlu, base));
}

void FitOnScreen(QWidget* window) {
  if (!window || !window->screen()) return;
  const QRect area = window->screen()->availableGeometry();
  const QSize size = window->size().boundedTo(area.size());
  if (size != window->size()) window->setFixedSize(size);
  // QRect's right() is the last pixel inside, hence the + 1. The size was bounded to the area
  // above, which keeps the upper limit from falling below the lower one, as std::clamp requires.
  const int x = std::clamp(window->x(), area.left(), area.right() + 1 - size.width());
  const int y = std::clamp(window->y(), area.top(), area.bottom() + 1 - size.height());
  window->move(x, y);
}

}  // namespace platform::ui
