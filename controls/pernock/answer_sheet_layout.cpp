/*
 * Places the parts of a sheet row from widths and heights alone, without any state; divisions are
 * in integers and truncate. For a choice row the results of IsLongLabel() and CellFits() are
 * passed into OptionRect(), which takes its x from OptionX(). ResampledSize() serves pictures that
 * did not fit, and fill-in rows have one function for each row style.
 */
#include "controls/pernock/answer_sheet_layout.h"

#include <algorithm>
#include <string>

#include "foundation/media/play_control_file.h"
#include "platform/text/blank_text.h"

namespace pernock::layout {

int RowGap(int rowHeight) { return rowHeight == 0 ? 32 : rowHeight + 10; }

bool IsLongLabel(std::string_view gbkLabel) { return gbkLabel.size() >= 5; }

QRect ChoiceLabelRect(int y, int rowHeight, bool longLabel) {
  return QRect(0, y + 9, longLabel ? 580 : 20, rowHeight + 30);
}

// Lies 10 pixels above the row, the same 10 that RowGap() adds beyond a row's height.
QRect SeparatorRect(int y) { return QRect(0, y - 10, 1000, 1); }

bool CellFits(int cellWidth, int cellHeight, int w, int optionCount, int rowHeight) {
  return cellWidth <= w / (optionCount + 1) && cellHeight <= rowHeight;
}

int OptionX(int w, int sb, int j, int n, bool longLabel) {
  // Avoids dividing by zero when a row has no options.
  if (n <= 0) return kLabelWidth + kOptionOffset;
  const int spread = w - sb - kLabelWidth - (longLabel ? kLongLabelShift : 0);
  // Multiplying before dividing loses less: a spread of 551 with j 2 of n 4 gives 275, while 551 /
  // 4 * 2 would give 274.
  return spread * j / n + kOptionSpacing * j + kOptionOffset + kLabelWidth;
}

QRect OptionRect(int w, int sb, int y, int j, int n, int rowHeight, bool longLabel, bool fits, QSize cell) {
  QSize size = fits ? cell : (rowHeight == 0 && !longLabel ? QSize(30, 25) : QSize(40, 35));
  const int top = y + (longLabel ? rowHeight + 40 : 0);
  return QRect(QPoint(OptionX(w, sb, j, n, longLabel), top), size);
}

QSize ResampledSize(bool uniform, bool chosen, QSize cell) {
  if (uniform) return chosen ? QSize(40, kResampleHeight) : QSize(kResampleHeight, kResampleHeight);
  // A 1 x 200 cell would scale to width 0 and is raised to 1; a cell without height becomes 50 x
  // 50.
  const int width = cell.height() > 0 ? std::max(1, cell.width() * kResampleHeight / cell.height()) : kResampleHeight;
  return QSize(width, kResampleHeight);
}

FillRects UniformFillRects(int w, int sb, int y, int rowHeight) {
  return {QRect(0, y, kLabelWidth, rowHeight), QRect(kLabelWidth, y, w - sb - kRightTextWidth - kLabelWidth, rowHeight),
          QRect(w - sb, y, kRightTextWidth, rowHeight)};
}

FillRects PerRowFillRects(int w, int sb, int y, int rowHeight) {
  return {QRect(0, y, kLabelWidth, rowHeight), QRect(kLabelWidth, y, w - 5 - sb - kLabelWidth, rowHeight),
          QRect(w - sb - kLabelWidth, y, kLabelWidth, rowHeight)};
}

int FillLabelNumber(std::string_view text) {
  const std::string_view trimmed = platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text));
  // Text made only of blanks counts as empty too.
  return trimmed.empty() ? 1 : foundation::ParseAttribInt(std::string(trimmed)) + 1;
}

int ClampScroll(int position, int contentHeight, int clientHeight) {
  // The lower bound is applied last, so content shorter than the window gives 0 and not a negative
  // position.
  return std::max(0, std::min(position, contentHeight - clientHeight));
}

}  // namespace pernock::layout
