// The picture checks of the picture questions.
//
// GetAnswerPoints: the pixels in which two pictures differ, over the
//   common top-left area, written to a point file column by column (x up,
//   and y up within each x). False, and no file written, when a picture
//   cannot be loaded.
// ComparePictures: matching pixels / listed points for the points of a
//   point file; a point outside either picture counts but never matches.
//   An empty point file gives 0/0 (not a number). 0.0 when a picture or the
//   point file cannot be read.
// CheckLine: lists the pixels with the given red, or green, or blue (one
//   channel is enough) in the point file, then tests whether every further
//   point lies on the line through the first two, with the slope in
//   integer division truncated toward zero. False for fewer than 3 points,
//   and when the picture cannot be loaded (the point file is then left as
//   it was) or the point file cannot be written or read back.
#pragma once

#include <cstdint>
#include <string_view>

namespace orlimb {

bool GetAnswerPoints(std::string_view first, std::string_view second, std::string_view pointFile);
double ComparePictures(std::string_view first, std::string_view second, std::string_view pointFile);
bool CheckLine(std::string_view picture, std::string_view pointFile, uint8_t red, uint8_t green, uint8_t blue);

}  // namespace orlimb
