// The ruler's and the tab-stop drag's arithmetic, apart from any window.
//
// Pixels and twips convert with the screen's pixels per inch, each rounded
// to the nearest integer. The scale shows centimetres from the text's left
// edge (the margin), shifted left by the edit's horizontal scroll position.
#pragma once

#include <vector>

namespace feltran::ruler {

inline constexpr int kTabCount = 32;
inline constexpr int kDefaultTabStep = 640;  // twips

int TwipsToPixels(int twips, int pixelsPerInch);
int PixelsToTwips(int pixels, int pixelsPerInch);

// The 32 default tab stops: 640, 1280, ... 20480 twips.
std::vector<int> DefaultTabsTwips();

struct Scale {
  int boxLeft, boxTop, boxRight, boxBottom, mid;
  int centimetre;              // pixels of one centimetre
  std::vector<int> ticks;      // x of each half-centimetre tick
  std::vector<int> numbers;    // x of the numbers 1, 2, 3 ...
  std::vector<int> tabMarks;   // x of each tab mark that is drawn
};
Scale Layout(int width, int height, int margin, int scroll, int pixelsPerInch, const std::vector<int>& tabsPixels);

// The tab-stop drag of the editor window; x in the window's coordinates.
class TabDrag {
 public:
  // Button down at (x, y): starts a drag when a tab mark is hit (the last
  // of several). Returns true then; guideX() is where the guide stands.
  bool Press(const std::vector<int>& tabsPixels, int margin, int scroll, int x, int y);
  // Mouse move while dragging: the guide follows within the neighbours'
  // limits (3 pixels apart) and 5 pixels before the right edge.
  void Move(const std::vector<int>& tabsPixels, int margin, int scroll, int clientWidth, int x);
  // Button up: the dragged tab's new position in pixels; the drag ends.
  int Release(int margin, int scroll);

  bool active() const { return index_ >= 0; }
  int index() const { return index_; }
  int guideX() const { return guideX_; }

 private:
  int index_ = -1, grab_ = 0, guideX_ = 0;
};

}  // namespace feltran::ruler
