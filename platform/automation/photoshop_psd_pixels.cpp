#include "platform/automation/photoshop_psd_pixels.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace platform::automation::photoshop {

namespace {

constexpr size_t kNone = std::string_view::npos;

// The first and last non-zero byte of bytes, kNone when all are zero;
// whole blocks are compared at once (a row may be 120,000 bytes).
size_t FirstNonZero(std::string_view bytes) {
  static const char kZeros[4096] = {};
  for (size_t at = 0; at < bytes.size(); at += sizeof kZeros) {
    const size_t n = std::min(sizeof kZeros, bytes.size() - at);
    if (std::memcmp(bytes.data() + at, kZeros, n) == 0) continue;
    for (size_t i = at;; ++i)
      if (bytes[i] != 0) return i;
  }
  return kNone;
}

size_t LastNonZero(std::string_view bytes) {
  static const char kZeros[4096] = {};
  for (size_t end = bytes.size(); end > 0;) {
    const size_t n = std::min(sizeof kZeros, end);
    end -= n;
    if (std::memcmp(bytes.data() + end, kZeros, n) == 0) continue;
    for (size_t i = end + n - 1;; --i)
      if (bytes[i] != 0) return i;
  }
  return kNone;
}

// The byte span [first, last] of a row's non-zero bytes.
struct Span {
  size_t first = kNone, last = 0;
  void Add(size_t from, size_t to) {
    first = std::min(first, from);
    last = std::max(last, to);
  }
};

void AddBytes(Span& span, std::string_view bytes, size_t at) {
  const size_t first = FirstNonZero(bytes);
  if (first != kNone) span.Add(at + first, at + LastNonZero(bytes));
}

// A PackBits row: a count byte n, then n + 1 literal bytes (n < 128) or one
// byte repeated 257 - n times (n > 128); 128 is nothing. Its non-zero bytes
// are found run by run; false when the row does not come out at exactly
// its size.
bool ScanPackedRow(std::string_view in, size_t size, Span& span) {
  size_t out = 0;
  for (size_t i = 0; i < in.size();) {
    const auto n = static_cast<unsigned char>(in[i++]);
    if (n < 128) {
      const size_t count = size_t{n} + 1;
      if (count > in.size() - i || count > size - out) return false;
      AddBytes(span, in.substr(i, count), out);
      i += count;
      out += count;
    } else if (n > 128) {
      const size_t count = 257 - size_t{n};
      if (i >= in.size() || count > size - out) return false;
      if (in[i++] != 0) span.Add(out, out + count - 1);
      out += count;
    }
  }
  return out == size;
}

// The most bytes PackBits gives a row of size bytes: all literals, a count
// byte for every 128.
uint64_t MaxPackedRow(uint64_t size) { return size + (size + 127) / 128; }

}  // namespace

OpaqueArea OpaqueBounds(PsdSource& source, uint64_t offset, uint64_t length, uint32_t width, uint32_t height,
                        int depth, std::array<int64_t, 4>& bounds) {
  if (depth != 8 && depth != 16 && depth != 32) return OpaqueArea::kUnreadable;
  if (width > kMaxSide || height > kMaxSide) return OpaqueArea::kUnreadable;
  if (width == 0 || height == 0) return OpaqueArea::kEmpty;
  const size_t sample = static_cast<size_t>(depth / 8);
  const size_t rowBytes = size_t{width} * sample;
  std::string piece;
  if (length < 2 || !source.Read(offset, 2, piece)) return OpaqueArea::kUnreadable;
  const int compression = (static_cast<unsigned char>(piece[0]) << 8) | static_cast<unsigned char>(piece[1]);
  const uint64_t dataEnd = offset + length;
  uint64_t at = offset + 2;
  std::string counts;
  if (compression == 0) {
    if (uint64_t{rowBytes} * height > length - 2) return OpaqueArea::kUnreadable;
  } else if (compression == 1) {
    if (uint64_t{height} * 2 > length - 2 || !source.Read(at, size_t{height} * 2, counts)) return OpaqueArea::kUnreadable;
    at += uint64_t{height} * 2;
  } else {
    return OpaqueArea::kUnreadable;  // ZIP data is not read
  }
  int64_t left = width, top = height, right = -1, bottom = -1;
  std::string row;
  for (uint32_t y = 0; y < height; ++y) {
    Span span;
    if (compression == 0) {
      // Rows in a hole of a sparse file are zero: passed over unread.
      if (const uint64_t data = source.DataFrom(at); data >= at + rowBytes) {
        const uint64_t rows = std::min<uint64_t>((data - at) / rowBytes, height - y);
        y += static_cast<uint32_t>(rows - 1);
        at += rows * rowBytes;
        continue;
      }
      if (!source.Read(at, rowBytes, row)) return OpaqueArea::kUnreadable;
      at += rowBytes;
      AddBytes(span, row, 0);
    } else {
      const size_t n = (static_cast<unsigned char>(counts[2 * y]) << 8) | static_cast<unsigned char>(counts[2 * y + 1]);
      if (n > MaxPackedRow(rowBytes) || n > dataEnd - at || !source.Read(at, n, row) ||
          !ScanPackedRow(row, rowBytes, span))
        return OpaqueArea::kUnreadable;
      at += n;
    }
    if (span.first == kNone) continue;
    left = std::min<int64_t>(left, static_cast<int64_t>(span.first / sample));
    right = std::max<int64_t>(right, static_cast<int64_t>(span.last / sample));
    top = std::min<int64_t>(top, y);
    bottom = y;
  }
  if (right < 0) return OpaqueArea::kEmpty;
  bounds = {left, top, right + 1, bottom + 1};
  return OpaqueArea::kBounds;
}

}  // namespace platform::automation::photoshop
