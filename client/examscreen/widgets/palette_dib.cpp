/*
 * Keeps header, palette and pixel rows in one byte vector and edits them in place. Create lays the
 * block out and sets the sizes that the other methods use for their offsets and bounds; without a
 * block, the edits and drawing do nothing. Draw copies 8-bit images into a QImage that is kept
 * between calls, with a fresh colour table each time, so palette changes show at the next drawing.
 */
#include "client/examscreen/widgets/palette_dib.h"

#include <algorithm>
#include <cstring>

namespace examscreen {

namespace {

void Put32(uint8_t* p, uint32_t v) {
  // Writes the low byte first whatever the machine's byte order: 40 becomes 40, 0, 0, 0.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF, p[1] = v >> 8; }

}  // namespace

uint8_t* CPaletteDib::Create(int width, int height, int bitCount) {
  // Everything is reset before the sizes are checked, so a refused size leaves an empty image. The
  // cached section_ must go too, as its size may no longer match.
  block_.clear();
  section_ = QImage();
  width_ = height_ = bitCount_ = lineWidth_ = entries_ = 0;
  if (width <= 0 || height <= 0 || bitCount <= 0 || bitCount > 32) return nullptr;
  // Rounds a row up to whole 32-bit units: 10 pixels of 8 bits are 80 bits, (80 + 31) / 32 = 3
  // units, 12 bytes.
  const long long line = (static_cast<long long>(width) * bitCount + 31) / 32 * 4;
  const int entries = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
  const long long size = 40 + 4LL * entries + line * height;
  // The sum is made in 64 bits; the limit then lets line and size fit an int.
  if (size > (1LL << 28)) return nullptr;
  width_ = width, height_ = height, bitCount_ = bitCount;
  lineWidth_ = static_cast<int>(line);
  entries_ = entries;
  block_.resize(static_cast<size_t>(size));
  uint8_t* h = block_.data();
  std::memset(h, 0, 40);
  Put32(h, 40);
  Put32(h + 4, static_cast<uint32_t>(width));
  // A positive height tells DIB readers that the rows run bottom-up.
  Put32(h + 8, static_cast<uint32_t>(height));
  Put16(h + 12, 1);
  Put16(h + 14, static_cast<uint16_t>(bitCount));
  Put32(h + 20, static_cast<uint32_t>(line * height));
  return block_.data();
}

int CPaletteDib::Clone(const CPaletteDib& other) {
  // Create also drops the cached section_. Cloning an empty image returns 0 and leaves this one
  // empty.
  if (!Create(other.width_, other.height_, other.bitCount_)) return 0;
  block_ = other.block_;
  return static_cast<int>(block_.size());
}

void CPaletteDib::SetPaletteIndex(int index, int red, int green, int blue) {
  // Only the low byte counts, so 256 means entry 0.
  const int i = index & 0xFF;
  if (block_.empty() || entries_ == 0 || i >= entries_) return;
  uint8_t* entry = block_.data() + 40 + 4 * i;
  entry[0] = static_cast<uint8_t>(blue), entry[1] = static_cast<uint8_t>(green);
  entry[2] = static_cast<uint8_t>(red), entry[3] = 0;
}

void CPaletteDib::BlendPalette(COLORREF colour, int percent) {
  if (block_.empty() || entries_ == 0) return;
  const int p = std::min(percent, 100);
  const int target[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
  for (int i = 0; i < entries_; ++i) {
    uint8_t* entry = block_.data() + 40 + 4 * i;
    // A channel of 100 moved 25 percent toward 200 becomes (200 * 25 + 100 * 75) / 100 = 125.
    for (int c = 0; c < 3; ++c) entry[c] = static_cast<uint8_t>((target[c] * p + entry[c] * (100 - p)) / 100);
  }
}

COLORREF CPaletteDib::PaletteColour(int index) const {
  if (index < 0 || index >= entries_) return 0;
  const uint8_t* entry = block_.data() + 40 + 4 * index;
  return RGB(entry[2], entry[1], entry[0]);
}

void CPaletteDib::Clear(uint8_t value) {
  if (block_.empty()) return;
  std::memset(bits(), value, static_cast<size_t>(lineWidth_) * height_);
}

void CPaletteDib::SetPixelIndex(int x, int y, uint8_t index) {
  if (block_.empty() || bitCount_ != 8 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
  bits()[static_cast<size_t>(height_ - y - 1) * lineWidth_ + x] = index;
}

uint8_t CPaletteDib::GetPixelIndex(int x, int y) const {
  if (block_.empty() || bitCount_ != 8 || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return block_[40 + 4 * entries_ + static_cast<size_t>(height_ - y - 1) * lineWidth_ + x];
}

void CPaletteDib::Draw(QPainter* dc, int x, int y) {
  if (!dc || block_.empty() || bitCount_ != 8) return;
  if (section_.isNull()) {
    section_ = QImage(width_, height_, QImage::Format_Indexed8);
    if (section_.isNull()) return;
  }
  QList<QRgb> table(entries_);
  for (int i = 0; i < entries_; ++i) table[i] = ToQColor(PaletteColour(i)).rgb();
  section_.setColorTable(table);
  for (int row = 0; row < height_; ++row)
    std::memcpy(section_.scanLine(height_ - row - 1), bits() + static_cast<size_t>(row) * lineWidth_,
                static_cast<size_t>(width_));
  dc->drawImage(x, y, section_);
}

}  // namespace examscreen
