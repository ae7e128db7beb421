// CBitmapScaler: resampling of 24-bit pictures by area averaging.
//
// Every source pixel is spread over the destination pixels it overlaps,
// weighted by the overlapping fraction of the source pixel in each
// direction, into floating-point sums per colour channel; each sum is then
// multiplied by (n × m) / (w × h) and rounded (add 0.5, truncate). Pictures
// are device-independent bitmaps: rows of B, G, R bytes, each row padded to
// a multiple of 4 bytes, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QImage;

namespace pernock {

struct Dib24 {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;  // height rows of Stride(width) bytes

  static int Stride(int width) { return (width * 3 + 3) & ~3; }
  // An all-black picture of that size (nothing for sizes below 1).
  static Dib24 Blank(int width, int height);
  uint8_t* Pixel(int x, int y) { return bits.data() + static_cast<size_t>(y) * Stride(width) + x * 3; }
  const uint8_t* Pixel(int x, int y) const { return bits.data() + static_cast<size_t>(y) * Stride(width) + x * 3; }
};

class CBitmapScaler {
 public:
  // The picture as n × m pixels; an empty picture when either size is
  // below 1.
  static Dib24 Scale(const Dib24& source, int n, int m);

  // Between Qt pictures and bitmaps (alpha is dropped).
  static Dib24 FromImage(const QImage& image);
  static QImage ToImage(const Dib24& dib);
};

}  // namespace pernock
