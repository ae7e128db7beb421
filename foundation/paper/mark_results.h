// The dispatcher's results buffer, read: after each 52-byte section (its
// question count at byte 48) come that many 100-byte items, each with the
// tag at 4 (32 bytes), the kind at 36, the category name at 40 (44 bytes)
// and the full and scored marks as floats at 92 and 96. A buffer cut short
// yields the items that lie wholly inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace foundation {

struct MarkResultItem {
  std::string category, tag;  // GBK
  int32_t kind = 0;
  float full = 0, score = 0;
};

std::vector<MarkResultItem> ReadMarkResults(const uint8_t* buffer, size_t size);

// The items as a table for a terminal (UTF-8, one line each under a
// heading line): number, category, tag, kind, full and scored marks.
std::string MarkResultsTable(const std::vector<MarkResultItem>& items);

// A GBK text (a marking log, a message) as terminal lines: UTF-8 without
// carriage returns.
std::string TerminalText(const std::string& gbk);

}  // namespace foundation
