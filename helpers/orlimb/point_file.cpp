/*
 * Builds point files in memory and reads them back, relying on line order alone to tell x from y,
 * so one lost or extra line shifts the pairs after it.
 */
#include "helpers/orlimb/point_file.h"

#include <climits>
#include <cstdlib>

#include "platform/fs/fs.h"

namespace orlimb {
namespace {

// The number at the start of a line, read as strtol does (blanks, a sign,
// digits; 0 without a number), held to the range of int.
int NumberAtStart(std::string_view line) {
  // strtol needs a terminating zero, which a view lacks, hence the copy; the cut at 64 characters
  // keeps a long line cheap.
  std::string head(line.substr(0, 64));
  long value = std::strtol(head.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

void CPointFileWriter::Add(int x, int y) {
  text_ += std::to_string(x);
  text_ += "\r\r\n";
  text_ += std::to_string(y);
  text_ += "\r\r\n";
  ++count_;
}

bool CPointFileWriter::Save(std::string_view path) const {
  platform::fs::File file;
  if (!file.Open(path, platform::fs::kAccessWrite, platform::fs::kShareRead, platform::fs::kCreateAlways)) return false;
  return file.Write(text_.data(), text_.size()) == static_cast<int64_t>(text_.size());
}

std::optional<std::vector<Point>> ReadPointFile(std::string_view path) {
  std::string data;
  if (!platform::fs::ReadWholeFile(path, data)) return std::nullopt;
  std::vector<Point> points;
  std::optional<int> x;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    // A blank line is not skipped: it gives 0 and takes the place of an x or y.
    int number = NumberAtStart(std::string_view(data).substr(start, end - start));
    if (x) {
      points.emplace_back(*x, number);
      x.reset();
    } else {
      x = number;
    }
    // After a final line feed start equals the size, so no extra 0 is read.
    start = end + 1;
  }
  return points;
}

}  // namespace orlimb
