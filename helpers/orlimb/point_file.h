// Point files: decimal integers one per line, in pairs: x (column) then y
// (row). Written as "%d" with CR CR LF after each number (what the text
// stream of the system's first platform left on disk); read by taking the
// number at the start of each line, whatever its line end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlimb {

using Point = std::pair<int, int>;

class CPointFileWriter {
 public:
  void Add(int x, int y);
  size_t count() const { return count_; }
  // Creates (or truncates) the file and writes every point.
  bool Save(std::string_view path) const;

 private:
  std::string text_;
  size_t count_ = 0;
};

// The complete pairs of the file (a last x without its y is dropped);
// nullopt when the file cannot be read.
std::optional<std::vector<Point>> ReadPointFile(std::string_view path);

}  // namespace orlimb
