// Test photo written by Debian's python3 from the BMP format (an independent
// writer): 8 × 8 pixels in four quadrants, red top left, green top right,
// blue bottom left, yellow bottom right. The name need not say BMP: the
// reader goes by the content, so tests name it <id>.JPG.
#pragma once

#include <filesystem>

#include "tests/testkit/temp_root.h"

namespace velmora::test {

inline bool WriteQuadrantPhoto(const std::filesystem::path& path) {
  static const char kScript[] = R"(
import struct, sys
w = h = 8
def colour(x, y):
    return {(1, 1): (255, 0, 0), (1, 0): (0, 160, 0), (0, 1): (0, 0, 255), (0, 0): (255, 255, 0)}[(y < h // 2, x < w // 2)]
rows = b''
for y in range(h - 1, -1, -1):
    row = b''.join(bytes((b, g, r)) for r, g, b in (colour(x, y) for x in range(w)))
    rows += row + b'\0' * (-len(row) % 4)
head = struct.pack('<2sIHHI', b'BM', 54 + len(rows), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
open(sys.argv[1], 'wb').write(head + info + rows)
)";
  std::filesystem::create_directories(path.parent_path());
  return Run({Python(), "-c", kScript, path.string()}) == 0;
}

}  // namespace velmora::test
