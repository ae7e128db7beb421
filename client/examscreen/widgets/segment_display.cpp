/*
 * Draws a short text as a row of segment cells. The setters store text, colours or style and ask
 * for a repaint; changes of text or style also mark the cells stale, and Characters() rebuilds
 * them at the next use. A paint goes through Render(), which lays the cells side by side, turns
 * each segment outline into a path on whole pixels and fills it in the lit or the unlit colour.
 */
#include "client/examscreen/widgets/segment_display.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "client/examscreen/widgets/bezier_fit.h"

namespace examscreen {

namespace {

// 1/4 background + 3/4 colour, per channel.
QColor PenColour(COLORREF back, COLORREF colour) {
  // The cast drops the fraction: over a background of 0, a channel of 255 gives 191 and one of 52
  // gives 39.
  auto mix = [](int b, int c) { return static_cast<int>(b * 0.25 + c * 0.75); };
  return QColor(mix(GetRValue(back), GetRValue(colour)), mix(GetGValue(back), GetGValue(colour)),
                mix(GetBValue(back), GetBValue(colour)));
}

// The outline in device points, with runs of curve points fitted as Beziers.
QPainterPath Outline(const CSegmentPath& segment, const QRectF& box, int cellWidth) {
  const auto& pts = segment.points();
  auto device = [&](const CSegmentPath::Point& p) {
    // Adding 0.5 before the cast rounds non-negative positions to the nearest pixel, so segments
    // meet on whole pixels at any scale.
    return QPointF(static_cast<int>(box.left() + p.x * box.width() / cellWidth + 0.5),
                   static_cast<int>(box.top() + p.y * box.height() / kCellHeight + 0.5));
  };
  QPainterPath path;
  bool open = false;
  for (size_t i = 0; i < pts.size(); ++i) {
    const auto& p = pts[i];
    if (p.kind == CSegmentPath::kMoveTo) {
      if (open) path.closeSubpath();
      path.moveTo(device(p));
      open = true;
    } else if (p.kind == CSegmentPath::kLineTo) {
      path.lineTo(device(p));
    } else {
      // The whole run is collected first, because a single cubic replaces all its points and ends
      // at the point after them.
      size_t end = i;
      while (end < pts.size() && pts[end].kind == CSegmentPath::kCurve) ++end;
      std::vector<QPointF> run;
      for (size_t k = i; k < end; ++k) run.push_back(device(pts[k]));
      if (end == pts.size()) {
        // A run with no point after it: straight edges.
        for (const QPointF& r : run) path.lineTo(r);
        i = end - 1;
        continue;
      }
      const QPointF e = device(pts[end]);
      const BezierControls c = FitBezier(path.currentPosition(), run, e);
      path.cubicTo(QPointF(std::round(c.c1.x()), std::round(c.c1.y())),
                   QPointF(std::round(c.c2.x()), std::round(c.c2.y())), e);
      i = end;  // the point after the run is the curve's end
    }
  }
  if (open) path.closeSubpath();
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

}  // namespace

// Qt does not erase an opaque widget before a paint; this holds because Render() fills the whole
// image with the back colour first.
CSegmentDisplay::CSegmentDisplay(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CSegmentDisplay::RequestRepaint() {
  ++repaints_;
  update();
}

void CSegmentDisplay::SetText(std::string_view text) {
  if (text == text_) return;
  text_ = text;
  modified_ = true;
  RequestRepaint();
}

// Leaves modified_ alone: the cells hold masks and outlines but no colours.
void CSegmentDisplay::SetColours(COLORREF off, COLORREF on) {
  if (off == off_ && on == on_) return;
  off_ = off, on_ = on;
  RequestRepaint();
}

void CSegmentDisplay::SetBackColour(COLORREF colour) {
  if (colour == back_) return;
  back_ = colour;
  RequestRepaint();
}

bool CSegmentDisplay::ModifyDisplayStyle(int remove, int add) {
  if (remove & add) return false;
  style_ = (style_ | add) & ~remove;
  modified_ = true;
  RequestRepaint();
  return true;
}

void CSegmentDisplay::Rebuild() {
  // CellFor() wants upper case. The text is changed in place, so text() returns capitals after a
  // rebuild.
  for (char& c : text_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  chars_.clear();
  for (char c : text_)
    if (auto cell = CellFor(c, style_)) chars_.push_back(*cell);
  modified_ = false;
}

const std::vector<CSegmentChar>& CSegmentDisplay::Characters() {
  if (modified_) Rebuild();
  return chars_;
}

QImage CSegmentDisplay::Render(QSize size) {
  // At least one pixel, since a QImage of size zero is null and cannot be painted on.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(ToQColor(back_));
  const auto& cells = Characters();
  int total = 0;
  for (const CSegmentChar& c : cells) total += c.width();
  // Without cells the divisions by total below would be by zero, so only the background is
  // returned.
  if (total == 0) return image;
  const double W = size.width(), H = size.height();
  double sx = W / total, sy = H / kCellHeight, ox = 0, oy = 0;
  if (style_ & kSegmentStyleProportional) {
    // The smaller scale wins and the rest becomes margin. Four 49-wide cells and one 18-wide dot
    // cell make 214; in 300 x 80 the scales are 1.40 and 0.96, so 0.96 is used and ox is about
    // 46.9.
    sx = sy = std::min(W / total, H / kCellHeight);
    ox = (W - total * sx) / 2;
    oy = (H - kCellHeight * sy) / 2;
  }
  QPainter painter(&image);
  const QBrush onBrush(ToQColor(on_)), offBrush(ToQColor(off_));
  const QPen onPen(PenColour(back_, on_), 1), offPen(PenColour(back_, off_), 1);
  double left = ox;
  for (const CSegmentChar& cell : cells) {
    const QRectF box(left, oy, cell.width() * sx, kCellHeight * sy);
    for (size_t s = 0; s < cell.segments().size(); ++s) {
      const bool lit = cell.lit(static_cast<int>(s));
      painter.setPen(lit ? onPen : offPen);
      painter.setBrush(lit ? onBrush : offBrush);
      painter.drawPath(Outline(cell.segments()[s], box, cell.width()));
    }
    left += cell.width() * sx;
  }
  return image;
}

void CSegmentDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Render(size()));
}

}  // namespace examscreen
