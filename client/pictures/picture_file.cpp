/*
 * Painting goes through the loader, whose null image stands for every failure, while the choice of
 * photo path tests only that the candidate's file exists, so a corrupt one is not replaced by the
 * default photo.
 */
#include "client/pictures/picture_file.h"

#include "platform/fs/fs.h"

namespace client {

QImage LoadPictureFile(const std::string& path) {
  QImage picture;
  std::string data;
  if (platform::fs::ReadWholeFile(path, data) && !data.empty())
    picture.loadFromData(reinterpret_cast<const uchar*>(data.data()), static_cast<int>(data.size()));
  return picture;
}

bool PaintPictureFile(QPainter* dc, const std::string& path, const QRect& rect) {
  if (!dc) return false;
  const QImage picture = LoadPictureFile(path);
  if (picture.isNull()) return false;
  dc->drawImage(rect, picture);
  return true;
}

std::string PhotoPath(const std::string& examFolder, const std::string& examineeId) {
  std::string path = examFolder;
  // The empty test must come first, since back() on an empty string is undefined.
  if (path.empty() || path.back() != '\\') path += '\\';
  path += examineeId + ".JPG";
  if (platform::fs::Exists(path)) return path;
  return (platform::fs::ProgramFolder() / "DefaultPhoto.JPG").string();
}

}  // namespace client
