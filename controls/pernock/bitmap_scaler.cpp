/*
 * Resizes 24-bit bitmaps by area averaging and converts them to and from QImage. Scale calls
 * Shares once per axis, spreads each source pixel over the destination cells it overlaps, and then
 * turns the sums into averages. The conversions swap the colour order between the two pixel
 * layouts.
 */
#include "controls/pernock/bitmap_scaler.h"

#include <QImage>

#include <algorithm>

namespace pernock {

// A size below 1 gives a bitmap with no bits, which Scale tests for. The cast makes the size
// calculation run in size_t, so large bitmaps do not overflow int.
Dib24 Dib24::Blank(int width, int height) {
  Dib24 dib;
  if (width < 1 || height < 1) return dib;
  dib.width = width;
  dib.height = height;
  dib.bits.assign(static_cast<size_t>(Stride(width)) * height, 0);
  return dib;
}

namespace {

// For each source index, the destination cells it overlaps with the
// fraction of the source pixel that falls into each.
struct Share {
  int cell;
  double fraction;
};
// The fractions of one source pixel add up to 1, apart from rounding. Going from 3 to 2, the
// middle pixel covers 0.67 to 1.33 and gives half to each cell.
std::vector<std::vector<Share>> Shares(int from, int to) {
  std::vector<std::vector<Share>> shares(from);
  const double scale = static_cast<double>(to) / from;  // source pixel length in destination units
  for (int s = 0; s < from; ++s) {
    const double begin = s * scale, end = (s + 1) * scale;
    // The d < to test stops a rounded-up end from reaching a cell past the last one.
    for (int d = static_cast<int>(begin); d < to && d < end; ++d) {
      const double overlap = std::min(end, d + 1.0) - std::max(begin, static_cast<double>(d));
      if (overlap > 0) shares[s].push_back({d, overlap / scale});
    }
  }
  return shares;
}

}  // namespace

Dib24 CBitmapScaler::Scale(const Dib24& source, int n, int m) {
  Dib24 out = Dib24::Blank(n, m);
  if (out.bits.empty() || source.width < 1 || source.height < 1) return out;
  const auto columns = Shares(source.width, n);
  const auto rows = Shares(source.height, m);
  std::vector<double> sums(static_cast<size_t>(n) * m * 3, 0.0);
  for (int y = 0; y < source.height; ++y)
    for (const Share& r : rows[y])
      for (int x = 0; x < source.width; ++x) {
        const uint8_t* p = source.Pixel(x, y);
        for (const Share& c : columns[x]) {
          // The axes are independent, so the product is the part of the pixel's area that falls
          // into this cell.
          const double weight = r.fraction * c.fraction;
          double* sum = &sums[(static_cast<size_t>(r.cell) * n + c.cell) * 3];
          for (int k = 0; k < 3; ++k) sum[k] += p[k] * weight;
        }
      }
  // Turns sums into averages: from 4x4 to 2x2 each cell collects four pixels, and the factor is 4
  // / 16 = 0.25.
  const double factor = static_cast<double>(n) * m / (static_cast<double>(source.width) * source.height);
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < n; ++x)
      for (int k = 0; k < 3; ++k) {
        // The cast below cuts off decimals, so adding 0.5 rounds to nearest; the clamp brings
        // 255.5 back to 255.
        const double value = sums[(static_cast<size_t>(y) * n + x) * 3 + k] * factor + 0.5;
        out.Pixel(x, y)[k] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
      }
  return out;
}

Dib24 CBitmapScaler::FromImage(const QImage& image) {
  // Converting first guarantees three bytes per pixel, which the indexing below relies on.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  Dib24 dib = Dib24::Blank(rgb.width(), rgb.height());
  for (int y = 0; y < dib.height; ++y) {
    const uchar* line = rgb.constScanLine(y);
    for (int x = 0; x < dib.width; ++x) {
      uint8_t* p = dib.Pixel(x, y);
      // RGB888 stores red first, while the bitmap keeps blue first.
      p[0] = line[x * 3 + 2];
      p[1] = line[x * 3 + 1];
      p[2] = line[x * 3];
    }
  }
  return dib;
}

QImage CBitmapScaler::ToImage(const Dib24& dib) {
  QImage image(dib.width, dib.height, QImage::Format_RGB888);
  for (int y = 0; y < dib.height; ++y) {
    // Rows of a QImage can be padded, so each address is asked for and not computed from the
    // width.
    uchar* line = image.scanLine(y);
    for (int x = 0; x < dib.width; ++x) {
      const uint8_t* p = dib.Pixel(x, y);
      line[x * 3] = p[2];
      line[x * 3 + 1] = p[1];
      line[x * 3 + 2] = p[0];
    }
  }
  return image;
}

}  // namespace pernock
