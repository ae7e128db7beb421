/*
 * Computes rectangles for the work panel from the desktop size, tests whether a move should snap
 * it back, and enforces its minimum size during a drag. The functions are pure: the caller applies
 * the results.
 */
#include "client/examscreen/screen/panel_layout.h"

namespace velmora::examscreen {
namespace {

constexpr int kButtonWidth = 76;
constexpr int kButtonHeight = 31;

QRect Button(int x, int y) { return QRect(x, y, kButtonWidth, kButtonHeight); }

}  // namespace

PanelGeometry CornerLayout(QSize desktop, QSize /*combo*/) {
  const int w = desktop.width(), h = desktop.height();
  PanelGeometry g;
  g.app = QRect(0, 0, w, h - 30);
  // On a 1024 x 768 desktop the panel starts at (624, 488) and ends at 738, level with the
  // application's bottom edge.
  g.panel = QRect(w - 400, h - 280, 400, 250);
  g.clock = Button(314, 5);
  g.zoom = Button(314, 56);
  g.toThis = Button(314, 107);
  g.toMain = Button(314, 188);
  g.combo = QPoint(10, 5);
  g.editorShown = true;
  return g;
}

PanelGeometry BarLayout(QSize desktop, QSize combo) {
  const int w = desktop.width(), h = desktop.height();
  PanelGeometry g;
  g.app = QRect(0, 60, w, h - 90);
  g.panel = QRect(0, 0, w, 60);
  g.clock = Button(w - 86, 5);
  // Buttons step left by 116 pixels, 76 of width plus a gap of 40; the combo box keeps the same
  // gap.
  g.toMain = Button(w - 202, 5);
  g.toThis = Button(w - 318, 5);
  g.zoom = Button(w - 434, 5);
  g.combo = QPoint(w - combo.width() - 474, 5);
  g.editorShown = false;
  return g;
}

bool MoveSnapsToCorner(QPoint to, QSize desktop) {
  // At x = -370 a panel 400 wide still shows 30 pixels; -371 snaps.
  return to.x() > desktop.width() - 30 || to.y() > desktop.height() - 50 || to.x() < -370;
}

QRect CorrectSizing(QRect r, int edge) {
  if (r.width() < kPanelMinWidth) {
    if (edge == kLeft || edge == kTopLeft || edge == kBottomLeft) {
      // QRect::right() is left + width - 1, hence the + 1: edges 100 and 299 give a new left of
      // 20.
      r.setLeft(r.right() + 1 - kPanelMinWidth);
    } else {
      r.setWidth(kPanelMinWidth);
    }
  }
  if (r.height() < kPanelMinHeight) {
    if (edge == kTop || edge == kTopLeft || edge == kTopRight) {
      r.setTop(r.bottom() + 1 - kPanelMinHeight);
    } else {
      r.setHeight(kPanelMinHeight);
    }
  }
  return r;
}

}  // namespace velmora::examscreen
