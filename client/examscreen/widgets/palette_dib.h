// CPaletteDib: a small device-independent bitmap with its own palette
// (1, 4 or 8 bits per pixel) in one block: the 40-byte BITMAPINFOHEADER,
// the palette (blue, green, red, 0 per entry), then the pixel rows bottom-up,
// each padded to 4 bytes, as the Windows DIB format has them.
#pragma once

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <vector>

#include "client/examscreen/widgets/colorref.h"

namespace examscreen {

class CPaletteDib {
 public:
  // Releases any previous image; the palette and pixels are not cleared.
  // Null for sizes the block cannot hold.
  uint8_t* Create(int width, int height, int bitCount);
  // Copies another image whole; the number of bytes copied.
  int Clone(const CPaletteDib& other);
  void SetPaletteIndex(int index, int red, int green, int blue);
  // Moves every palette entry toward the colour by percent (at most 100).
  void BlendPalette(COLORREF colour, int percent);
  void Clear(uint8_t value);
  // Column x, line y from the top; ignored outside the image.
  void SetPixelIndex(int x, int y, uint8_t index);
  uint8_t GetPixelIndex(int x, int y) const;
  // Copies the image unchanged to (x, y).
  void Draw(QPainter* dc, int x, int y);

  int width() const { return width_; }
  int height() const { return height_; }
  int lineWidth() const { return lineWidth_; }
  int bitCount() const { return bitCount_; }
  int paletteEntries() const { return entries_; }
  uint8_t* bits() { return block_.empty() ? nullptr : block_.data() + 40 + 4 * entries_; }
  const std::vector<uint8_t>& block() const { return block_; }
  // Palette entry i as a colour.
  COLORREF PaletteColour(int index) const;

 private:
  std::vector<uint8_t> block_;
  int width_ = 0, height_ = 0, bitCount_ = 0, lineWidth_ = 0;
  int entries_ = 0;
  QImage section_;  // made on the first drawing and kept
};

}  // namespace examscreen
