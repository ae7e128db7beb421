/*
 * Walks GBK texts from their start, because a byte alone does not tell whether it is the second
 * one of a character.
 */
#include "base/lextorn/gbk_scan.h"

namespace lextorn {

namespace {
std::size_t StepAt(std::string_view text, std::size_t i) {
  return platform::text::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}
}  // namespace

bool IsCharStart(std::string_view text, std::size_t pos) {
  std::size_t i = 0;
  while (i < pos && i < text.size()) i += StepAt(text, i);
  return i == pos;
}

std::size_t FindText(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  // Adding instead of subtracting sizes avoids a wrap when part is longer than text.
  for (std::size_t i = 0; i + part.size() <= text.size(); i += StepAt(text, i)) {
    if (text.compare(i, part.size(), part) == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace lextorn
