// The cells of the segment display: seven-segment (digits, blank, minus),
// fourteen-segment (letters, "*", "+", and digits on request) and the narrow
// three-dot cell (":" and "."). Each segment is an outline on the cell's
// grid (x from the left, y from the top; cells are 83 units high), in a
// smooth (curved) or a straight style.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace examscreen {

enum : int { kSegmentStyleSmooth = 1, kSegmentStyleFourteen = 2, kSegmentStyleProportional = 4 };
inline constexpr int kCellHeight = 83;

// One segment outline.
class CSegmentPath {
 public:
  enum Kind : uint8_t { kMoveTo = 6, kLineTo = 2, kCurve = 4 };
  struct Point {
    int32_t x, y;
    Kind kind;
  };
  CSegmentPath() = default;
  explicit CSegmentPath(std::vector<Point> points) : points_(std::move(points)) {}
  const std::vector<Point>& points() const { return points_; }
  CSegmentPath MirrorX() const;  // about x = 24
  CSegmentPath MirrorY() const;  // about y = 41
  CSegmentPath Reflect() const;  // through (24, 41)

 private:
  std::vector<Point> points_;
};

class CSegmentChar {
 public:
  enum class Kind { kSeven, kFourteen, kDots };
  CSegmentChar(Kind kind, uint16_t mask, int style);
  Kind kind() const { return kind_; }
  int width() const { return kind_ == Kind::kDots ? 18 : 49; }
  uint16_t mask() const { return mask_; }
  const std::vector<CSegmentPath>& segments() const { return segments_; }
  bool lit(int segment) const { return (mask_ >> segment) & 1; }

 private:
  Kind kind_;
  uint16_t mask_;
  std::vector<CSegmentPath> segments_;
};

// The masks of the tables; nullopt for a character the cell cannot show.
std::optional<uint16_t> SevenSegmentMask(char c);
std::optional<uint16_t> FourteenSegmentMask(char c);
std::optional<uint16_t> DotsMask(char c);

// The cell for one (upper-case) character with the style; nullopt for a
// character that gets no cell.
std::optional<CSegmentChar> CellFor(char c, int style);

}  // namespace examscreen
