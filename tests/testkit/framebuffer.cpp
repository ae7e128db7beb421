/*
 * Turns the XWD file of a test's screen into a QImage, with the root window as fallback.
 * ScreenPicture reads the file named by the environment and grabs the window when that gives a
 * null image. ReadXwdFramebuffer loads the whole file, decodes its header into an array indexed by
 * XwdField, checks the header against the file's size, and only then converts pixels through the
 * header's colour masks.
 */
#include "tests/testkit/framebuffer.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace velmora::test {

namespace {

// The header fields of an XWD file: 25 big-endian 32-bit numbers.
enum XwdField {
  kHeaderSize = 0, kFormat = 2, kWidth = 4, kHeight = 5, kByteOrder = 7, kBitsPerPixel = 11,
  kBytesPerLine = 12, kRedMask = 14, kGreenMask = 15, kBlueMask = 16, kColours = 19, kFieldCount = 25
};
constexpr uint32_t kZPixmap = 2, kColourSize = 12;

uint32_t BigEndian(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The value of a pixel's channel scaled to 0..255.
int Channel(uint32_t pixel, uint32_t mask) {
  // Without this return the loop below would look for a set bit for ever.
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask >> shift & 1)) ++shift;
  const uint32_t max = mask >> shift;
  // With mask 0xF800 the shift is 11 and max is 31, so a full channel gives 31 * 255 / 31 = 255.
  return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

QImage ReadXwdFramebuffer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < kFieldCount * 4) return QImage();
  uint32_t h[kFieldCount];
  for (int i = 0; i < kFieldCount; ++i) h[i] = BigEndian(bytes.data() + 4 * i);
  if (h[kFormat] != kZPixmap || h[kBitsPerPixel] != 32 || h[kWidth] == 0 || h[kHeight] == 0 || h[kWidth] > 16384 ||
      h[kHeight] > 16384 || h[kBytesPerLine] < h[kWidth] * 4)
    return QImage();
  // Pixels start after the header and the colour table: a header size of 160 with 256 colours
  // gives 160 + 256 * 12 = 3232. The 64-bit sums cannot wrap, so the size check below holds for
  // any header values.
  const uint64_t data = uint64_t(h[kHeaderSize]) + uint64_t(h[kColours]) * kColourSize;
  if (data + uint64_t(h[kBytesPerLine]) * h[kHeight] > bytes.size()) return QImage();
  QImage image(static_cast<int>(h[kWidth]), static_cast<int>(h[kHeight]), QImage::Format_RGB32);
  for (uint32_t y = 0; y < h[kHeight]; ++y) {
    // Rows are stepped by the header's line length, which may be larger than width * 4.
    const unsigned char* row = bytes.data() + data + uint64_t(y) * h[kBytesPerLine];
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
    for (uint32_t x = 0; x < h[kWidth]; ++x) {
      const unsigned char* p = row + 4 * x;
      // Byte order 0 is LSBFirst.
      const uint32_t pixel = h[kByteOrder] == 0 ? uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]
                                                : BigEndian(p);
      out[x] = qRgb(Channel(pixel, h[kRedMask]), Channel(pixel, h[kGreenMask]), Channel(pixel, h[kBlueMask]));
    }
  }
  return image;
}

QImage ScreenPicture() {
  if (const char* file = std::getenv(kFramebufferVariable); file && *file) {
    QImage image = ReadXwdFramebuffer(file);
    if (!image.isNull()) return image;
  }
  if (!QGuiApplication::primaryScreen()) return QImage();
  return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace velmora::test
