// The geometry rules of the work panel, apart from the window: where the
// corner and bar layouts put the panel, its controls and the question's
// application window on a desktop of W x H pixels; when a move of the panel
// sends it back to the corner; and how a drag that would make the panel
// smaller than 280 x 250 is corrected.
#pragma once

#include <QRect>
#include <QSize>

namespace velmora::examscreen {

struct PanelGeometry {
  QRect panel, app, clock, zoom, toThis, toMain;
  QPoint combo;  // the combo box keeps its own size
  bool editorShown = true;
};

// Corner: panel 400 x 250 at (W - 400, H - 280), the application above it
// over the whole width; bar: panel W x 60 at the top, the application below.
PanelGeometry CornerLayout(QSize desktop, QSize combo);
PanelGeometry BarLayout(QSize desktop, QSize combo);

// A move to (x, y) that leaves the panel too far right, too low or too far
// left sends it back to the corner layout.
bool MoveSnapsToCorner(QPoint to, QSize desktop);

// Edges of a drag (WM_SIZING numbering).
enum SizingEdge { kLeft = 1, kRight = 2, kTop = 3, kTopLeft = 4, kTopRight = 5, kBottom = 6, kBottomLeft = 7, kBottomRight = 8 };
inline constexpr int kPanelMinWidth = 280;
inline constexpr int kPanelMinHeight = 250;
// The dragged rectangle made at least 280 x 250: the left or top edge
// moves when it is the one being dragged, else the right or bottom edge.
QRect CorrectSizing(QRect dragged, int edge);

}  // namespace velmora::examscreen
