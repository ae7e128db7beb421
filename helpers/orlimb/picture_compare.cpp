/*
 * Compares pictures pixel by pixel and keeps the result of a scan in a point file. Two functions
 * scan column by column and write such a file; ComparePictures reads one and looks only at the
 * listed pixels. A picture that cannot be loaded ends each function before it touches the point
 * file.
 */
#include "helpers/orlimb/picture_compare.h"

#include <algorithm>

#include "helpers/orlimb/picture.h"
#include "helpers/orlimb/point_file.h"

namespace orlimb {

bool GetAnswerPoints(std::string_view first, std::string_view second, std::string_view pointFile) {
  CPicture a, b;
  if (!a.Load(first) || !b.Load(second)) return false;
  const int width = std::min(a.Width(), b.Width());
  const int height = std::min(a.Height(), b.Height());
  CPointFileWriter points;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) points.Add(x, y);
  return points.Save(pointFile);
}

double ComparePictures(std::string_view first, std::string_view second, std::string_view pointFile) {
  CPicture a, b;
  if (!a.Load(first) || !b.Load(second)) return 0.0;
  auto points = ReadPointFile(pointFile);
  if (!points) return 0.0;
  int64_t matches = 0;
  // Contains comes first because GetPixel needs a point inside its picture.
  for (const auto& [x, y] : *points)
    if (a.Contains(x, y) && b.Contains(x, y) && a.GetPixel(x, y) == b.GetPixel(x, y)) ++matches;
  return static_cast<double>(matches) / static_cast<double>(points->size());
}

bool CheckLine(std::string_view picture, std::string_view pointFile, uint8_t red, uint8_t green, uint8_t blue) {
  CPicture p;
  if (!p.Load(picture)) return false;
  CPointFileWriter taken;
  for (int x = 0; x < p.Width(); ++x) {
    for (int y = 0; y < p.Height(); ++y) {
      const uint32_t c = p.GetPixel(x, y);
      if (RedOf(c) == red || GreenOf(c) == green || BlueOf(c) == blue) taken.Add(x, y);
    }
  }
  // The points are saved before they are counted, so the file is written even when fewer than
  // three were taken.
  if (!taken.Save(pointFile) || taken.count() < 3) return false;

  auto points = ReadPointFile(pointFile);
  if (!points || points->size() < 3) return false;
  const int64_t x1 = (*points)[0].first, y1 = (*points)[0].second;
  const int64_t x2 = (*points)[1].first, y2 = (*points)[1].second;
  if (x1 != x2) {
    // The first two points set the line. For (3, 1), (4, 3), (5, 5) the slope is -2 / -1 = 2, and
    // 5 + 2 * (3 - 5) = 1 equals y1.
    const int64_t slope = (y1 - y2) / (x1 - x2);
    for (size_t i = 2; i < points->size(); ++i) {
      const int64_t x = (*points)[i].first, y = (*points)[i].second;
      if (y1 != y + slope * (x1 - x)) return false;
    }
  } else {
    // Equal x values would make the divisor zero, so an upright line is checked by x alone.
    for (size_t i = 2; i < points->size(); ++i)
      if ((*points)[i].first != x1) return false;
  }
  return true;
}

}  // namespace orlimb
