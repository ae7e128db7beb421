// The natural size of a picture file as its header gives it (GIF, PNG, JPEG,
// BMP and the other formats Qt reads), for the browser's IMG elements that
// carry no width or height. Only the header is read: a file that is cut
// short after it, or whose header claims a huge size, gives the header's
// size and is never decoded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace drassik {

// (width, height) of the picture at the Windows path; nullopt when the file
// is missing or no picture Qt can size.
std::optional<std::pair<int32_t, int32_t>> PictureFileSize(const std::string& path);

// Makes PictureFileSize the browser's picture reader (once per process).
void InstallPictureSizeReader();

}  // namespace drassik
