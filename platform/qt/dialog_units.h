// Dialog units to pixels.
//
// The dialogs are laid out in dialog units on painted background pictures,
// so every control is placed through this one conversion: x units are a
// quarter of the font's average character width, y units an eighth of its
// height (MulDiv rounding, as the dialog manager does it).
#pragma once

#include <QFont>
#include <QRect>

class QWidget;

namespace platform::ui {

struct DialogBaseUnits {
  int x = 8;   // average character width in pixels
  int y = 16;  // character height in pixels
};

// The base units of a template font, so that the layout of the dialogs
// does not depend on the fonts a machine has. "System" (the stock dialog
// font) has fixed units 8 × 16 whatever its point size; the Chinese faces
// (宋体, 黑体) have the units of the original faces, which the substitute
// family would make a third larger: the cell is the point size at 96 dots
// per inch, the Latin letters half of it (宋体 9 points: 6 × 12). Other
// faces are measured.
DialogBaseUnits BaseUnitsFor(const QString& face, int pointSize);
// The base units measured from a font (average of the 52 Latin letters).
DialogBaseUnits MeasureBaseUnits(const QFont& font);

// (x, y, width, height) in dialog units to pixels.
QRect DluToPixels(const QRect& dlu, DialogBaseUnits base);
int DluXToPixels(int x, DialogBaseUnits base);
int DluYToPixels(int y, DialogBaseUnits base);

// Places a control at a rectangle given in dialog units.
void PlaceInDialogUnits(QWidget* control, const QRect& dlu, DialogBaseUnits base);
// Gives a dialog its client size in dialog units.
void SizeInDialogUnits(QWidget* dialog, int widthDlu, int heightDlu, DialogBaseUnits base);
// Keeps a window of fixed size inside its screen's available area: shrunk
// to it where larger (a rounding pixel), moved into it where it sticks out.
void FitOnScreen(QWidget* window);

}  // namespace platform::ui
