/*
 * Turns a range designator into character offsets, and scores an item's arguments as a share. The
 * locator first works out which lines the headings take, then finds the byte range of the wanted
 * part in a text map, and converts it to characters as the last step. A part that cannot be found
 * gives (-1, -1) without a message, while a malformed designator also reports a rule error. The
 * argument walk keeps no state of its own, so the checks can share it.
 */
#include "graders/wordproc/grivel/text_range_locator.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <optional>

#include "graders/office/base/text_pos_map.h"

namespace wordproc {

std::pair<int, int> LocateTextRangeIn(office::CQbxMarkBase& marker, const std::string& text, HeadingFlags flags,
                                      const foundation::CRuleScriptToken* designator) {
  const std::pair<int, int> none{-1, -1};
  office::CTextPosMap map;
  map.SetText(text.c_str());
  // Line numbers start at 0, and -1 means that the heading is absent. With a title and an author
  // but no subtitle, title is 0, subTitle -1, author max(0, -1) + 1 = 1 and body 2. Without
  // headings body is 0.
  int title = flags.title ? 0 : -1;
  int subTitle = flags.subTitle ? (title >= 0 ? 1 : 0) : -1;
  int author = flags.author ? std::max(title, subTitle) + 1 : -1;
  int body = std::max({title, subTitle, author}) + 1;

  const foundation::CRuleScriptLine* line = marker.m_pCurLine;
  int n = line->GetArgumentCount(designator);
  auto arg = [&](int i) -> std::string {
    const foundation::CRuleScriptToken* t = line->GetArgument(designator, i);
    return t ? t->GetRawText() : std::string();
  };
  if (n <= 0) {
    marker.ShowRuleError("", "定位范围格式错误");
    return none;
  }
  const foundation::CRuleScriptToken* first = line->GetArgument(designator, 1);
  office::TextRange bytes = office::CTextPosMap::kNotFound;
  if (first->IsOneOf("Title")) {
    if (title >= 0) bytes = map.GetLineRange(title);
  } else if (first->IsOneOf("SubTitle")) {
    if (subTitle >= 0) bytes = map.GetLineRange(subTitle);
  } else if (first->IsOneOf("Author")) {
    if (author >= 0) bytes = map.GetLineRange(author);
  } else if (first->IsOneOf("Text")) {
    office::TextRange from = map.GetLineRange(body);
    if (from.first >= 0) bytes = {from.first, static_cast<int32_t>(text.size())};
  } else if (first->IsOneOf("Between")) {
    if (n < 3) {
      marker.ShowRuleError("", "Between不能少于两个参数");
      return none;
    }
    bytes = map.FindBetween(arg(2).c_str(), arg(3).c_str());
  } else if (first->IsOneOf("SegMent")) {
    if (n < 2) {
      marker.ShowRuleError("", "SegMent不能少于一个参数");
      return none;
    }
    // Paragraph numbers counted from the body, in 64 bits: one past the
    // range of line numbers is no paragraph of any document.
    auto lineOf = [&](int i) -> std::optional<int32_t> {
      // strtoll stops at the limits of its type on overflow, so an overlong number is still
      // rejected by the check below.
      const long long number = std::strtoll(arg(i).c_str(), nullptr, 10);
      if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
      const long long at = body + number;
      if (at > std::numeric_limits<int32_t>::max()) return std::nullopt;
      return static_cast<int32_t>(at);
    };
    const std::optional<int32_t> from = lineOf(2), to = n >= 3 ? lineOf(3) : from;
    if (from && to) bytes = n >= 3 ? map.GetLinesRange(*from, *to) : map.GetLineRange(*from);
  } else {
    marker.ShowRuleError("", "错误的范围定位Key");
    return none;
  }
  if (bytes.first < 0) return none;
  // The map searches in bytes, but callers need character offsets, and a Chinese character takes
  // more than one byte.
  office::TextRange chars = map.ByteRangeToCharRange(bytes.first, bytes.second);
  return {chars.first, chars.second};
}

// Walks the item's arguments: test gives whether one holds; a failure of
// the application makes it not hold.
double WalkArguments(const foundation::CRuleScriptLine* line, const foundation::CRuleScriptToken* item,
                   const std::function<bool(const foundation::CRuleScriptToken*)>& test) {
  int n = line->GetArgumentCount(item);
  if (n <= 0) return 1.0;
  int held = 0;
  for (int i = 1; i <= n; ++i) {
    const foundation::CRuleScriptToken* arg = line->GetArgument(item, i);
    if (!arg) continue;
    try {
      if (test(arg)) ++held;
    } catch (const std::exception&) {
    }
  }
  // The divisor is n, so an argument that is null or whose test throws still counts: three held of
  // four give 0.75.
  return static_cast<double>(held) / n;
}

}  // namespace wordproc
