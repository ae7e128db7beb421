/*
 * Turns the marking results buffer into a list of items and lays that list out as a terminal
 * table, keeping text in GBK until a row is built because the padding is counted in GBK bytes.
 */
#include "foundation/paper/mark_results.h"

#include <cstdio>
#include <cstring>

#include "foundation/paper/paper_records.h"
#include "platform/text/text.h"

namespace foundation {

namespace {

constexpr size_t kSectionSize = 52;
constexpr size_t kItemSize = 100;

float Float(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(ReadInt32(p));
  float value;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A GBK text padded to width terminal columns (a double-byte character
// takes two columns, as many as its bytes), as UTF-8.
std::string Column(const std::string& gbk, size_t width) {
  // A text of width bytes or more still gets one space, so it widens the row but never runs into
  // the next column; with width 25, six bytes get 19 spaces.
  return platform::text::GbkToUtf8Lossy(gbk) + std::string(gbk.size() < width ? width - gbk.size() : 1, ' ');
}

}  // namespace

std::vector<MarkResultItem> ReadMarkResults(const uint8_t* buffer, size_t size) {
  std::vector<MarkResultItem> items;
  size_t at = 0;
  while (at + kSectionSize <= size) {
    const int32_t count = ReadInt32(buffer + at + 48);
    at += kSectionSize;
    // A zero or negative count adds nothing and the walk goes on to the next header; a count of 2
    // puts that header 52 + 200 = 252 bytes after this one.
    for (int32_t i = 0; i < count && at + kItemSize <= size; ++i, at += kItemSize) {
      const uint8_t* item = buffer + at;
      items.push_back({FieldText(item + 40, 44), FieldText(item + 4, 32), ReadInt32(item + 36), Float(item + 92),
                       Float(item + 96)});
    }
  }
  return items;
}

std::string MarkResultsTable(const std::vector<MarkResultItem>& items) {
  char line[512];
  std::snprintf(line, sizeof line, "%-4s %-24s %-12s %6s %7s %7s\n", "No.", "Category", "Tag", "Kind", "Full", "Score");
  std::string table = line;
  int number = 0;
  for (const MarkResultItem& item : items) {
    // 25 and 13 are the heading's 24 and 12 plus the space that follows them.
    std::snprintf(line, sizeof line, "%-4d %s%s%6d %7.2f %7.2f\n", ++number, Column(item.category, 25).c_str(),
                  Column(item.tag, 13).c_str(), item.kind, item.full, item.score);
    table += line;
  }
  return table;
}

std::string TerminalText(const std::string& gbk) {
  std::string lines;
  for (char c : platform::text::GbkToUtf8Lossy(gbk))
    if (c != '\r') lines += c;
  return lines;
}

}  // namespace foundation
