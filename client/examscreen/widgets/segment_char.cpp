/*
 * Turns a character into the cell of a segment display. CellFor chooses a segment set and looks up
 * the character's bit mask, and the CSegmentChar constructor then builds the outlines for that
 * set. A mask numbers the segments by their place in the vector, lowest bit first, so the order of
 * the outlines and the mask tables must change together. Outlines lie on a grid 48 wide and 82
 * high, and many are mirrored from a few given in full.
 */
#include "client/examscreen/widgets/segment_char.h"

#include <cstring>

namespace examscreen {

namespace {

using P = CSegmentPath::Point;
constexpr auto M = CSegmentPath::kMoveTo;
constexpr auto L = CSegmentPath::kLineTo;
constexpr auto C = CSegmentPath::kCurve;

CSegmentPath Path(std::initializer_list<P> points) { return CSegmentPath(std::vector<P>(points)); }

std::vector<CSegmentPath> SevenSegments(bool smooth) {
  // Segment 0 is the top bar, 1 and 2 the upper left and right, 3 the middle bar, 4 and 5 the
  // lower left and right, 6 the bottom bar.
  std::vector<CSegmentPath> s(7);
  if (smooth) {
    s[0] = Path({{6, 4, M}, {5, 5, C}, {5, 6, C}, {8, 9, C}, {12, 11, L}, {36, 11, L}, {39, 4, L}});
    s[1] = Path({{4, 9, M}, {4, 39, L}, {6, 40, C}, {7, 40, C}, {9, 38, C}, {11, 36, L}, {11, 12, L}});
    s[2] = Path({{37, 36, M}, {39, 38, C}, {41, 40, C}, {42, 40, L}, {44, 39, L}, {44, 6, L}, {42, 4, C},
                 {41, 4, C}, {39, 8, C}, {37, 12, L}});
    s[3] = Path({{8, 41, M}, {12, 45, L}, {36, 45, L}, {40, 41, L}, {36, 37, L}, {12, 37, L}});
    s[4] = s[1].MirrorY();
    // The right side has its own outline in this style, so the lower right mirrors segment 2
    // instead of reflecting segment 1.
    s[5] = s[2].MirrorY();
    s[6] = s[0].MirrorY();
  } else {
    s[0] = Path({{5, 4, M}, {12, 11, L}, {36, 11, L}, {43, 4, L}});
    s[1] = Path({{4, 6, M}, {4, 40, L}, {11, 36, L}, {11, 13, L}});
    s[2] = s[1].MirrorX();
    s[3] = Path({{6, 41, M}, {14, 45, L}, {34, 45, L}, {42, 41, L}, {34, 37, L}, {14, 37, L}});
    s[4] = s[1].MirrorY();
    s[5] = s[1].Reflect();
    s[6] = s[0].MirrorY();
  }
  return s;
}

std::vector<CSegmentPath> FourteenSegments(bool smooth) {
  // Segments 0 and 5 are the upper and lower centre strokes, 1 to 4 the diagonals (upper left,
  // upper right, lower left, lower right), 6 and 7 the halves of the middle bar, 8 and 9 the upper
  // and lower left, 10 the bottom bar, 11 and 12 the lower and upper right, 13 the top bar.
  std::vector<CSegmentPath> s(14);
  if (smooth) {
    s[0] = Path({{20, 12, M}, {20, 25, L}, {22, 36, C}, {23, 39, C}, {24, 40, C}, {25, 39, C}, {26, 36, C},
                 {28, 25, L}, {28, 12, L}, {26, 10, C}, {24, 9, C}, {22, 10, C}, {20, 12, L}});
    s[1] = Path({{10, 10, M}, {10, 13, C}, {11, 20, C}, {13, 28, C}, {21, 38, L}, {21, 37, L}, {19, 26, C},
                 {15, 16, C}, {11, 10, C}, {10, 10, L}});
    s[6] = Path({{8, 41, M}, {12, 45, L}, {16, 45, L}, {23, 41, L}, {16, 37, L}, {12, 37, L}});
    s[8] = Path({{4, 7, M}, {4, 39, L}, {5, 40, C}, {6, 40, C}, {9, 37, C}, {11, 33, C}, {11, 25, L}, {9, 14, C},
                 {5, 6, C}, {4, 7, L}});
    s[13] = Path({{8, 4, M},   {7, 5, C},   {7, 6, C},   {9, 8, C},   {12, 9, C},  {14, 11, L},
                  {19, 11, L}, {21, 9, C},  {24, 7, C},  {27, 9, C},  {29, 11, L}, {34, 11, L},
                  {36, 9, C},  {39, 8, C},  {41, 6, C},  {41, 5, C},  {40, 4, L}});
  } else {
    s[0] = Path({{20, 13, M}, {20, 36, L}, {24, 40, L}, {28, 36, L}, {28, 13, L}});
    s[1] = Path({{5, 5, M}, {15, 35, L}, {20, 37, L}, {18, 25, L}, {20, 13, M}});
    s[6] = Path({{6, 41, M}, {14, 45, L}, {18, 45, L}, {22, 41, L}, {18, 37, L}, {14, 37, L}});
    s[8] = Path({{4, 7, M}, {4, 40, L}, {11, 36, L}, {11, 26, L}});
    s[13] = Path({{6, 4, M}, {11, 11, L}, {37, 11, L}, {42, 4, L}});
  }
  // Needs segments 0, 1, 6, 8 and 13 filled in by either branch above.
  s[2] = s[1].MirrorX();
  s[3] = s[1].MirrorY();
  s[4] = s[1].Reflect();
  s[5] = s[0].MirrorY();
  s[7] = s[6].MirrorX();
  s[9] = s[8].MirrorY();
  s[10] = s[13].MirrorY();
  s[11] = s[8].Reflect();
  s[12] = s[8].MirrorX();
  return s;
}

std::vector<CSegmentPath> DotSegments() {
  // Three squares from top to bottom: the first two make the colon, the lowest the full stop.
  return {Path({{4, 23, M}, {4, 32, L}, {13, 32, L}, {13, 23, L}}),
          Path({{4, 50, M}, {4, 59, L}, {13, 59, L}, {13, 50, L}}),
          Path({{4, 68, M}, {4, 77, L}, {13, 77, L}, {13, 68, L}})};
}

}  // namespace

CSegmentPath CSegmentPath::MirrorX() const {
  CSegmentPath out = *this;
  // Mirrors about the centre line x = 24: 5 becomes 43, and a second call restores it.
  for (Point& p : out.points_) p.x = 48 - p.x;
  return out;
}

CSegmentPath CSegmentPath::MirrorY() const {
  CSegmentPath out = *this;
  // Mirrors about y = 41, the height of the middle bar: 4 becomes 78.
  for (Point& p : out.points_) p.y = 82 - p.y;
  return out;
}

CSegmentPath CSegmentPath::Reflect() const { return MirrorX().MirrorY(); }

CSegmentChar::CSegmentChar(Kind kind, uint16_t mask, int style) : kind_(kind), mask_(mask) {
  // The style affects the outlines only; the mask is stored as given and must belong to the same
  // kind.
  const bool smooth = style & kSegmentStyleSmooth;
  switch (kind) {
    case Kind::kSeven: segments_ = SevenSegments(smooth); break;
    case Kind::kFourteen: segments_ = FourteenSegments(smooth); break;
    case Kind::kDots: segments_ = DotSegments(); break;
  }
}

std::optional<uint16_t> SevenSegmentMask(char c) {
  // 0 is 119, every bit but 3, so all segments except the middle bar; 1 is 36 = 4 + 32, segments 2
  // and 5.
  static const uint16_t digits[] = {119, 36, 93, 109, 46, 107, 123, 37, 127, 111};
  if (c >= '0' && c <= '9') return digits[c - '0'];
  // A blank is a real cell with no segment lit, unlike nullopt, which means the character has no
  // pattern.
  if (c == ' ') return 0;
  if (c == '-') return 8;
  return std::nullopt;
}

std::optional<uint16_t> FourteenSegmentMask(char c) {
  static const uint16_t digits[] = {0x3f00, 0x1800, 0x36c0, 0x3cc0, 0x19c0, 0x2dc0, 0x2fc0, 0x3800, 0x3fc0, 0x3dc0};
  // Capitals only, in order from A. T is 0x2021, bits 13, 5 and 0: the top bar over both centre
  // strokes.
  static const uint16_t letters[] = {0x3bc0, 0x3ca1, 0x2700, 0x3c21, 0x27c0, 0x23c0, 0x2f80, 0x1bc0, 0x2421,
                                     0x1e00, 0x0354, 0x0700, 0x1b06, 0x1b12, 0x3f00, 0x33c0, 0x3f10, 0x33d0,
                                     0x2dc0, 0x2021, 0x1f00, 0x030c, 0x1b18, 0x001e, 0x11e0, 0x240c};
  if (c >= '0' && c <= '9') return digits[c - '0'];
  if (c >= 'A' && c <= 'Z') return letters[c - 'A'];
  switch (c) {
    case ' ': return 0x0000;
    case '-': return 0x00c0;
    case '*': return 0x00ff;
    case '+': return 0x00e1;
    default: return std::nullopt;
  }
}

std::optional<uint16_t> DotsMask(char c) {
  if (c == '.') return 4;
  if (c == ':') return 3;
  return std::nullopt;
}

std::optional<CSegmentChar> CellFor(char c, int style) {
  using K = CSegmentChar::Kind;
  if (auto seven = SevenSegmentMask(c)) {
    // The lookup is dereferenced unchecked, which holds because the digits, space and minus that
    // reach this point are all in the fourteen-segment table as well. A character added to
    // SevenSegmentMask must be added there too.
    if (style & kSegmentStyleFourteen) return CSegmentChar(K::kFourteen, *FourteenSegmentMask(c), style);
    return CSegmentChar(K::kSeven, *seven, style);
  }
  // Letters, star and plus have no seven-segment form, so they get fourteen segments whatever the
  // style asks for.
  if (auto fourteen = FourteenSegmentMask(c)) return CSegmentChar(K::kFourteen, *fourteen, style);
  if (auto dots = DotsMask(c)) return CSegmentChar(K::kDots, *dots, style);
  return std::nullopt;
}

}  // namespace examscreen
