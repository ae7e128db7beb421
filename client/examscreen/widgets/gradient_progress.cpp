/*
 * Draws a bar as nested one-pixel lines in shades worked out once from a single colour. The
 * setters clamp the position and request a repaint; Render turns the position into a pixel length
 * and builds the whole picture, which paintEvent copies to the widget. RenderHorizontal alone
 * draws the bevel, so the vertical style paints a lying bar in a second image and turns it.
 */
#include "client/examscreen/widgets/gradient_progress.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <initializer_list>

namespace examscreen {

namespace {

// Lines as the drawing calls draw them: every pixel from the start up to
// but not including the end; axis-parallel only (the bevel has no others).
void Line(QImage& image, QPoint from, QPoint to, COLORREF colour) {
  const QRgb rgb = ToQColor(colour).rgb();
  const int dx = (to.x() > from.x()) - (to.x() < from.x());
  const int dy = (to.y() > from.y()) - (to.y() < from.y());
  // The loop stops only on meeting the end point exactly, which is why both points must share a
  // row or a column.
  for (QPoint p = from; p != to; p += QPoint(dx, dy)) {
    // Clipping each pixel lets the bevel code pass points outside the image, as it does for very
    // short or full bars.
    if (image.rect().contains(p)) image.setPixel(p, rgb);
    if (dx == 0 && dy == 0) break;
  }
}

// A pen moved through the points (each segment excludes its end point,
// which the next one draws).
void Poly(QImage& image, std::initializer_list<QPoint> points, COLORREF colour) {
  // The last point of the list is never drawn, as no segment follows it.
  const QPoint* previous = nullptr;
  for (const QPoint& p : points) {
    if (previous) Line(image, *previous, p, colour);
    previous = &p;
  }
}

void Pixel(QImage& image, QPoint p, COLORREF colour) {
  if (image.rect().contains(p)) image.setPixel(p, ToQColor(colour).rgb());
}

// The midpoint of two channels: 128 and 64 give 128 + (-64) / 2 = 96.
int Shadow2Channel(int s3, int s1) { return s3 + (s1 - s3) / 2; }

}  // namespace

COLORREF CGradientProgress::Lighten(COLORREF c) {
  // A channel that would pass 255 stays as it is instead of being capped: 204 becomes 255, but 205
  // remains 205.
  auto up = [](int v) { return v + 51 < 256 ? v + 51 : v; };
  return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF CGradientProgress::Darken(COLORREF c) {
  // Likewise 51 becomes 0, while 50 remains 50.
  auto down = [](int v) { return v >= 51 ? v - 51 : v; };
  return RGB(down(GetRValue(c)), down(GetGValue(c)), down(GetBValue(c)));
}

CGradientProgress::CGradientProgress(QWidget* parent, bool vertical) : QWidget(parent), vertical_(vertical) {
  Colours& c = colours_;
  // From pure blue the light shades are (51,51,255), (102,102,255) and (153,153,255), and the dark
  // ones (0,0,204) and (0,0,153). Each derives from the one before, so the order matters.
  c.base = kBarColour;
  c.light1 = Lighten(c.base);
  c.light2 = Lighten(c.light1);
  c.light3 = Lighten(c.light2);
  c.dark1 = Darken(c.base);
  c.dark2 = Darken(c.dark1);
  c.shadow1 = GetSysColor(COLOR_3DDKSHADOW);
  c.shadow3 = GetSysColor(COLOR_BTNSHADOW);
  c.shadow2 = RGB(Shadow2Channel(GetRValue(c.shadow3), GetRValue(c.shadow1)),
                  Shadow2Channel(GetGValue(c.shadow3), GetGValue(c.shadow1)),
                  Shadow2Channel(GetBValue(c.shadow3), GetBValue(c.shadow1)));
  setAttribute(Qt::WA_OpaquePaintEvent);  // no separate background erase
}

void CGradientProgress::SetRange(int32_t lower, int32_t upper) {
  lower_ = lower, upper_ = upper;
  // The bounds may come in either order, but std::clamp needs the lower one first.
  pos_ = std::clamp(pos_, std::min(lower_, upper_), std::max(lower_, upper_));
  update();
}

void CGradientProgress::SetPos(int32_t pos) {
  pos_ = std::clamp(pos, std::min(lower_, upper_), std::max(lower_, upper_));
  update();
}

void CGradientProgress::RenderHorizontal(QImage& image, int e) const {
  const Colours& c = colours_;
  const int l = 0, t = 0, b = image.height();
  // e is the column just past the bar. The fill comes first because the bevel lines replace its
  // edges; the middle keeps this lightest shade.
  QPainter(&image).fillRect(QRect(l, t, e - l, b - t), ToQColor(c.light3));
  Line(image, {l + 2, b - 4}, {e - 2, b - 4}, c.light1);
  Line(image, {l + 2, t + 2}, {e - 2, t + 2}, c.light1);
  Pixel(image, {l + 1, b - 3}, c.light1);
  Pixel(image, {l + 1, t + 1}, c.light1);
  Poly(image, {{l + 2, b - 5}, {e - 3, b - 5}, {e - 3, t + 3}, {l + 1, t + 3}}, c.light2);
  Pixel(image, {l + 1, b - 4}, c.light2);
  Pixel(image, {l + 1, t + 2}, c.light2);
  Poly(image, {{l, b - 1}, {l, t}, {l + 2, t}}, c.base);
  Pixel(image, {l + 1, b - 2}, c.base);
  Line(image, {l + 2, b - 3}, {e - 2, b - 3}, c.base);
  Line(image, {l + 2, t + 1}, {e - 1, t + 1}, c.base);
  Poly(image, {{l + 2, b - 2}, {e - 2, b - 2}, {e - 2, t + 1}}, c.dark1);
  Line(image, {l + 2, t}, {e, t}, c.dark1);
  Pixel(image, {l + 1, b - 1}, c.dark1);
  Poly(image, {{l + 2, b - 1}, {e - 1, b - 1}, {e - 1, t}}, c.dark2);
  // The shadow takes the two columns beyond the bar and is clipped away when the bar fills the
  // image.
  Line(image, {e, t}, {e, b}, c.shadow2);
  Line(image, {e + 1, t}, {e + 1, b}, c.shadow3);
}

QImage CGradientProgress::Render(QSize size) const {
  // At least one pixel, so that a widget without a size still gets a valid image to paint on.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
  // An empty range draws the face alone (the owners always set one).
  if (upper_ == lower_) return image;
  // A reversed range works too: from 100 to 0, position 75 gives -25 / -100 = 0.25.
  const double share = static_cast<double>(pos_ - lower_) / (upper_ - lower_);
  if (!vertical_) {
    const int end = static_cast<int>(share * size.width());
    if (end > 0) RenderHorizontal(image, end);
    return image;
  }
  const int height = size.height();
  const int filled = static_cast<int>(share * height);
  if (filled <= 0) return image;
  const int top = height - filled;
  // Under four rows there is no room for the bevel, so a plain outlined box stands in. The outline
  // adds one pixel to the rectangle, hence the -1.
  if (filled < 4) {
    QPainter p(&image);
    p.setPen(ToQColor(colours_.dark1));
    p.setBrush(ToQColor(colours_.base));
    p.drawRect(QRect(0, top, size.width(), filled).adjusted(0, 0, -1, -1));
    return image;
  }
  // Taller bars: the same shades, turned to run from the bottom up.
  QImage turned(height, size.width(), QImage::Format_RGB32);
  turned.fill(ToQColor(GetSysColor(COLOR_BTNFACE)));
  RenderHorizontal(turned, filled);
  QImage upright = turned.transformed(QTransform().rotate(-90));
  QPainter(&image).drawImage(0, 0, upright);
  return image;
}

void CGradientProgress::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Render(size()));
}

}  // namespace examscreen
