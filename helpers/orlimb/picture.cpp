/*
 * Loads a picture into memory as 32-bit RGB and reads its pixels as colour values; the image is
 * emptied first, so a failed Load leaves no earlier picture behind.
 */
#include "helpers/orlimb/picture.h"

#include <QImageReader>
#include <QString>

#include "platform/fs/fs.h"

namespace orlimb {

bool CPicture::Load(std::string_view path) {
  image_ = QImage();
  auto native = platform::fs::ToNative(path);
  if (!native || !platform::fs::Exists(path) || platform::fs::IsDirectory(path)) return false;
  QImageReader reader(QString::fromStdString(native->string()));
  reader.setDecideFormatFromContent(true);
  QImage image = reader.read();
  if (image.isNull()) return false;
  // Transparency is not part of a colour value: only red, green and blue count.
  image_ = image.convertToFormat(QImage::Format_RGB32);
  return !image_.isNull();
}

uint32_t CPicture::GetPixel(int x, int y) const {
  const QRgb rgb = reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x];
  // Qt holds red above green and blue, so the channels change places: qRgb(1, 2, 3) becomes
  // 0x030201.
  return static_cast<uint32_t>(qRed(rgb)) | static_cast<uint32_t>(qGreen(rgb)) << 8 |
         static_cast<uint32_t>(qBlue(rgb)) << 16;
}

}  // namespace orlimb
