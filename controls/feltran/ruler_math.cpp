/*
 * Converts lengths, lays out the ruler as plain x positions and tracks one dragged tab stop. The
 * drag keeps state between calls: Press picks the tab and stores the grab offset, Move uses both
 * to clamp the guide, and Release turns the guide into a position.
 */
#include "controls/feltran/ruler_math.h"

#include <algorithm>
#include <cmath>

namespace feltran::ruler {

int TwipsToPixels(int twips, int pixelsPerInch) {
  return int(std::lround(double(twips) * pixelsPerInch / 1440.0));
}

// Rounding makes a round trip inexact: at 96 pixels per inch 640 twips become 43 pixels, which
// come back as 645.
int PixelsToTwips(int pixels, int pixelsPerInch) {
  return int(std::lround(pixels / (pixelsPerInch / 1440.0)));
}

std::vector<int> DefaultTabsTwips() {
  std::vector<int> tabs;
  for (int i = 1; i <= kTabCount; ++i) tabs.push_back(i * kDefaultTabStep);
  return tabs;
}

Scale Layout(int width, int height, int margin, int scroll, int pixelsPerInch, const std::vector<int>& tabsPixels) {
  Scale s{};
  s.boxLeft = margin - 2;
  s.boxTop = 3;
  s.boxRight = width - 3;
  s.boxBottom = height - 5;
  const int h = s.boxBottom - s.boxTop;
  s.mid = s.boxTop + h / 2;
  const int x0 = margin - scroll;
  s.centimetre = int(std::lround(pixelsPerInch * 0.39370078740157477));
  const int half = s.centimetre / 2;
  // A zero step would never advance x, so the loop would not end.
  if (half > 0)
    for (int x = x0 + half; x < width - margin; x += half) s.ticks.push_back(x);
  if (s.centimetre > 0)
    for (int k = 1; x0 + k * s.centimetre < width - margin; ++k) s.numbers.push_back(x0 + k * s.centimetre);
  for (int t : tabsPixels) {
    const int x = x0 + t;
    if (x - 2 > s.boxLeft && x + 1 < s.boxRight) s.tabMarks.push_back(x);
  }
  return s;
}

bool TabDrag::Press(const std::vector<int>& tabs, int margin, int scroll, int x, int y) {
  index_ = -1;
  for (int i = 0; i < int(tabs.size()); ++i) {
    const int tx = tabs[i] + margin - scroll;
    if (x >= tx - 2 && x < tx + 3 && y >= 16 && y < 20) {
      index_ = i;
      grab_ = x + scroll - tabs[i] - margin;
    }
  }
  if (index_ >= 0) guideX_ = x - grab_;
  return index_ >= 0;
}

void TabDrag::Move(const std::vector<int>& tabs, int margin, int scroll, int clientWidth, int x) {
  if (index_ < 0 || index_ >= int(tabs.size())) return;
  const int base = margin + grab_;
  // The limits include grab_ because Release subtracts it: a guide held at low gives the previous
  // tab's position plus 3.
  const int low = index_ == 0 ? base : tabs[index_ - 1] + base - scroll + 3;
  const int last = grab_ + clientWidth - 5;
  int high = index_ + 1 < int(tabs.size()) ? tabs[index_ + 1] + base - scroll - 3 : last;
  high = std::min(high, last);
  guideX_ = x - grab_;
  guideX_ = std::max(guideX_, low);
  // Applied last, so high wins if the limits cross.
  guideX_ = std::min(guideX_, high);
}

int TabDrag::Release(int margin, int scroll) {
  const int position = guideX_ + scroll - grab_ - margin;
  // Read index() before calling Release, since it is -1 afterwards.
  index_ = -1;
  return position;
}

}  // namespace feltran::ruler
