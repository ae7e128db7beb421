#include "platform/automation/photoshop_psd_pixels.h"

#include <algorithm>
#include <string>

namespace platform::automation::photoshop {

namespace {

// PackBits: a count byte n, then n + 1 literal bytes (n < 128) or one byte
// repeated 257 - n times (n > 128); 128 is nothing. False when the row does
// not come out at exactly its size.
bool UnpackBits(const std::string& in, std::string& row, size_t size) {
  row.clear();
  for (size_t i = 0; i < in.size();) {
    const auto n = static_cast<unsigned char>(in[i++]);
    if (n < 128) {
      const size_t count = size_t{n} + 1;
      if (count > in.size() - i || row.size() + count > size) return false;
      row.append(in, i, count);
      i += count;
    } else if (n > 128) {
      const size_t count = 257 - size_t{n};
      if (i >= in.size() || row.size() + count > size) return false;
      row.append(count, in[i++]);
    }
  }
  return row.size() == size;
}

}  // namespace

OpaqueArea OpaqueBounds(PsdSource& source, uint64_t offset, uint64_t length, uint32_t width, uint32_t height,
                        int depth, std::array<int64_t, 4>& bounds) {
  if (depth != 8 && depth != 16 && depth != 32) return OpaqueArea::kUnreadable;
  const size_t sample = static_cast<size_t>(depth / 8);
  const uint64_t rowBytes = uint64_t{width} * sample;
  std::string piece;
  if (length < 2 || !source.Read(offset, 2, piece)) return OpaqueArea::kUnreadable;
  const int compression = (static_cast<unsigned char>(piece[0]) << 8) | static_cast<unsigned char>(piece[1]);
  const uint64_t dataEnd = offset + length;
  uint64_t at = offset + 2;
  std::string counts;
  if (compression == 0) {
    if (rowBytes * height > length - 2) return OpaqueArea::kUnreadable;
  } else if (compression == 1) {
    if (uint64_t{height} * 2 > length - 2 || !source.Read(at, size_t{height} * 2, counts)) return OpaqueArea::kUnreadable;
    at += uint64_t{height} * 2;
  } else {
    return OpaqueArea::kUnreadable;  // ZIP data is not read
  }
  int64_t left = width, top = height, right = -1, bottom = -1;
  std::string row;
  for (uint32_t y = 0; y < height; ++y) {
    if (compression == 0) {
      if (!source.Read(at, static_cast<size_t>(rowBytes), row)) return OpaqueArea::kUnreadable;
      at += rowBytes;
    } else {
      const size_t n = (static_cast<unsigned char>(counts[2 * y]) << 8) | static_cast<unsigned char>(counts[2 * y + 1]);
      if (n > dataEnd - at || !source.Read(at, n, piece) || !UnpackBits(piece, row, static_cast<size_t>(rowBytes)))
        return OpaqueArea::kUnreadable;
      at += n;
    }
    for (uint32_t x = 0; x < width; ++x) {
      bool opaque = false;
      for (size_t b = 0; b < sample && !opaque; ++b) opaque = row[x * sample + b] != 0;
      if (!opaque) continue;
      left = std::min<int64_t>(left, x);
      right = std::max<int64_t>(right, x);
      top = std::min<int64_t>(top, y);
      bottom = y;
    }
  }
  if (right < 0) return OpaqueArea::kEmpty;
  bounds = {left, top, right + 1, bottom + 1};
  return OpaqueArea::kBounds;
}

}  // namespace platform::automation::photoshop
