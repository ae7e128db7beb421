/*
 * Maps a kind code to its table row and turns a grader's raw result r into marks. A caller looks
 * up the row first, then picks the score function that fits the row's rule; nothing here makes
 * that choice or keeps state between calls. The score functions handle NaN and infinity before
 * doing arithmetic, so neither can reach a total through r.
 */
#include "grading/dispatcher/result_rules.h"

#include <array>
#include <cmath>

namespace quillon {
namespace {

// The size is part of the type: adding a row means raising 29, or the table won't compile. The
// last column is set just for kChecked rows.
constexpr std::array<KindRow, 29> kKinds = {{
    {0, "Windows操作题", ResultRule::kScaled, nullptr},
    {1, "汉字输入", ResultRule::kTyping, nullptr},
    {2, "Word操作题", ResultRule::kScaled, nullptr},
    {3, "Word制表题", ResultRule::kScaled, nullptr},
    {4, "Excel操作题", ResultRule::kScaled, nullptr},
    {5, "PowerPoint操作题", ResultRule::kChecked, "PPT"},
    {6, "Authorware操作题", ResultRule::kScaled, nullptr},
    {7, "IE网络操作题", ResultRule::kScaled, nullptr},
    {8, "OE网络操作题", ResultRule::kScaled, nullptr},
    {9, "PhotoShop操作题", ResultRule::kChecked, "PS"},
    {10, "Flash操作题", ResultRule::kRange, nullptr},
    {11, "Access操作题", ResultRule::kScaled, nullptr},
    {21, "Wps操作题", ResultRule::kScaled, nullptr},
    {31, "网页制作题", ResultRule::kChecked, "FrontPage"},
    {64, "C语言操作题", ResultRule::kScaled, nullptr},
    {65, "VisualBasic操作题", ResultRule::kScaled, nullptr},
    {66, "Java操作题", ResultRule::kScaled, nullptr},
    {128, "CoolEdit操作题", ResultRule::kScaled, nullptr},
    {129, "Premiere操作题", ResultRule::kScaled, nullptr},
    {131, "Foxpro操作题", ResultRule::kScaled, nullptr},
    {140, "LOGO操作题", ResultRule::kScaled, nullptr},
    {141, "网络设置操作题", ResultRule::kScaled, nullptr},
    {150, "FTP操作题", ResultRule::kScaled, nullptr},
    {151, "WebEmail操作题", ResultRule::kScaled, nullptr},
    {1024, "阅读理解题", ResultRule::kAnswerArea, nullptr},
    {1025, "综合填空题", ResultRule::kAnswerArea, nullptr},
    {1026, "改错题", ResultRule::kAnswerArea, nullptr},
    {1028, "翻译论述题", ResultRule::kAnswerArea, nullptr},
    {1100, "听力会话题", ResultRule::kAnswerArea, nullptr},
}};

// The plug-in graders' "cannot be graded" value.
constexpr double kUngradable = 10000.0;

// r truncated to an integer, within the range of int.
int Truncate(double r) {
  // Clamped first because casting a double outside int's range is undefined. NaN passes both
  // tests, so the caller must remove it.
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(r);
}

}  // namespace

const KindRow* FindKind(int32_t kind) {
  // The pointer returned refers to the static table, so it stays valid and must not be freed.
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

// Written as !(r < 2.0) because comparisons with NaN are false, which makes NaN count as failed.
bool IsFailedGrading(double r) { return !(r < 2.0) || r <= -0.05; }

bool IsFullResult(double r) { return std::fabs(r - 1.0) <= 0.001; }

double ScaledScore(double r, double full) {
  // A result that is no number, or the graders' "cannot be graded", earns
  // nothing rather than the full marks.
  if (!std::isfinite(r) || r >= kUngradable) return 0.0;
  // Capped only from above: 1.3 of 10 gives 10, while -0.2 gives -2.
  double score = r * full;
  return score > full ? full : score;
}

double PictureScore(double r, double full) {
  // Zero full marks must leave here, since s / full below would divide by zero.
  if (!std::isfinite(r) || r >= kUngradable || full == 0.0) return 0.0;
  double s = r * full;
  if (s / full < 0.1) return 0.0;
  if (s / full > 0.8) return full;
  return s;
}

double AnswerAreaScore(double r, double full) {
  if (!std::isfinite(r)) return 0.0;
  return r > full ? full : r;
}

double TypingScore(const std::string& mode, double r, double full, int requiredSpeed, std::string* speedText) {
  if (!std::isfinite(r)) r = 0.0;
  if (mode == "0") return r * full;
  if (mode == "1") {
    if (requiredSpeed > 0) {
      // The fraction is dropped before the comparison, so 99.9 against a required 100 counts as 99
      // and earns 9.9 of 10.
      int c = Truncate(r);
      if (speedText) *speedText = std::to_string(c);
      return c >= requiredSpeed ? full : static_cast<double>(c) / requiredSpeed * full;
    }
    if (speedText) *speedText = std::to_string(Truncate(r));
    // With no required speed, r itself is the score, neither scaled nor capped by full.
    return r;
  }
  if (mode == "2") {
    if (speedText) *speedText = "0";
    return r * full;
  }
  return 0.0;
}

}  // namespace quillon
