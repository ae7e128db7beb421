// The answer sheet window's layout formulas, as pure functions of the
// client width W, the vertical scroll bar's width SB (always subtracted)
// and the row's data. Rectangles are in window pixels; y is the row's top
// on screen (its place less the scroll position).
#pragma once

#include <QRect>

#include <string_view>

namespace pernock::layout {

inline constexpr int kLabelWidth = 35;      // label column
inline constexpr int kRightTextWidth = 5;   // right-hand text of a uniform fill-in row
inline constexpr int kOptionSpacing = 3;    // extra pixels per option index
inline constexpr int kOptionOffset = -5;    // added to every option's x
inline constexpr int kResampleHeight = 50;  // height of a shrunken picture
inline constexpr int kLongLabelShift = 300; // width lost beside a long label

// Vertical space added to each row: row height + 10, or 32 for height 0.
int RowGap(int rowHeight);

// A uniform choice row's label is long from 5 bytes on (GBK: a Chinese
// character counts two); long labels are 580 wide and push the options below.
bool IsLongLabel(std::string_view gbkLabel);
QRect ChoiceLabelRect(int y, int rowHeight, bool longLabel);
// The separator line above a uniform choice row.
QRect SeparatorRect(int y);

// Whether a picture cell is shown at its own size: not wider than
// W / (n + 1) and not taller than the row.
bool CellFits(int cellWidth, int cellHeight, int w, int optionCount, int rowHeight);
// x of option j of n: (W − SB − 35 − shrink) × j / n + 3j − 5 + 35, where
// shrink is 300 beside a long label.
int OptionX(int w, int sb, int j, int n, bool longLabel);
// The option's button. A cell that fits gives its own size; otherwise
// 40 × 35 (30 × 25 for a row of height 0 beside a short label). Beside a
// long label the buttons sit row height + 40 lower.
QRect OptionRect(int w, int sb, int y, int j, int n, int rowHeight, bool longLabel, bool fits, QSize cell);
// The size a picture that does not fit is resampled to: 40 × 50 chosen,
// 50 × 50 not chosen (uniform rows); per-row rows keep the cell's aspect at
// 50 pixels high.
QSize ResampledSize(bool uniform, bool chosen, QSize cell);

// Fill-in rows: label, answer edit and right-hand text.
struct FillRects {
  QRect label, answer, right;
};
FillRects UniformFillRects(int w, int sb, int y, int rowHeight);
FillRects PerRowFillRects(int w, int sb, int y, int rowHeight);

// The label number of a uniform fill-in row: the decimal value of the text
// plus one, or 1 for an empty text.
int FillLabelNumber(std::string_view text);

// Scrolling: the position kept within 0 and content − client.
int ClampScroll(int position, int contentHeight, int clientHeight);

}  // namespace pernock::layout
