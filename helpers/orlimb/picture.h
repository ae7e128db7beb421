// A picture read pixel by pixel: any format Qt's image readers know (PNG,
// JPEG, BMP, GIF ...), chosen by the file's content. Colours are the
// system's colour values: red in the low byte, then green, then blue.
#pragma once

#include <QImage>
#include <cstdint>
#include <string_view>

namespace orlimb {

class CPicture {
 public:
  // False when the file is missing or is not a picture.
  bool Load(std::string_view path);
  bool IsNull() const { return image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width() && y < Height(); }
  // REQUIRES: Contains(x, y).
  uint32_t GetPixel(int x, int y) const;

 private:
  QImage image_;  // Format_RGB32 once loaded
};

inline uint8_t RedOf(uint32_t colour) { return static_cast<uint8_t>(colour); }
inline uint8_t GreenOf(uint32_t colour) { return static_cast<uint8_t>(colour >> 8); }
inline uint8_t BlueOf(uint32_t colour) { return static_cast<uint8_t>(colour >> 16); }

}  // namespace orlimb
