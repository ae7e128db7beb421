// Pictures read from files: the candidate's photo of the waiting screen and
// of the exam screen. The whole file is read and decoded from memory (JPEG,
// BMP, PNG, GIF, whatever the content is, not the name); any failure — file
// missing or unreadable, not a picture — draws nothing.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <string>

namespace client {

// The decoded picture; a null image on any failure.
QImage LoadPictureFile(const std::string& path);

// The whole picture stretched into rect; false, with nothing drawn, on any
// failure.
bool PaintPictureFile(QPainter* dc, const std::string& path, const QRect& rect);

// The candidate's photo: folder (a "\" added when missing), id, ".JPG";
// the program folder's DefaultPhoto.JPG when that file does not exist.
std::string PhotoPath(const std::string& examFolder, const std::string& examineeId);

}  // namespace client
