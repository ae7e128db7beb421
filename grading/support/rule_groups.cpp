/*
 * Combines the scores of rule lines into one running total and corrects it when a group or a cap
 * ends. A line's score goes into m_Total at once; the group sums run beside it, so that an End can
 * take out or replace what the group has already added. BeforeLine has to precede AddLine for the
 * same line, because the cap is measured on the total without that line. When AddLine returns
 * false the line's score is already in the total, so the caller has to stop and not use it.
 */
#include "grading/support/rule_groups.h"

#include <cmath>

#include "foundation/rules/data_convert.h"
#include "foundation/text/number_format.h"
#include "grading/support/grader_text.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

namespace grading {

namespace {

using foundation::CQbxDataConvert;
using platform::text::EqualsNoCase;

constexpr const char* kCommentNested = "BEGINCOMMENT不可嵌套使用";
constexpr const char* kCommentFormat = "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]";
constexpr const char* kCommentUnopened = "ENDCOMMENT需对应BEGINCOMMENT\r\n";
constexpr const char* kBeginNested = "1.Begin和Or不可嵌套使用";

struct GroupWords {
  const char* begin;
  const char* end;
  const char* endError;
};

GroupWords WordsOf(RuleGroupKind kind) {
  switch (kind) {
    case kGroupAnd: return {"BeginAnd", "EndAnd", "1.EndAnd的需对应BeginAnd\r\n2.Begin和Or不可嵌套使用"};
    case kGroupOr: return {"BeginOr", "EndOr", "1.EndOr的需对应BeginOr\r\n2.Begin和Or不可嵌套使用"};
    default: return {"BeginNot", "EndNot", "1.EndNot的需对应BeginNot\r\n2.Begin和Or不可嵌套使用"};
  }
}

// The trimmed text after open up to the next "]" after it; "" when either
// bracket is missing.
std::string BracketText(std::string_view text, size_t open) {
  // Adding 1 to npos would wrap to 0 and start the search at the beginning of the text.
  if (open == std::string_view::npos) return {};
  size_t close = FindText(text, "]", open + 1);
  if (close == std::string_view::npos) return {};
  std::string inner(text.substr(open + 1, close - open - 1));
  return CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(inner));
}

// Steps forward from match to match, since in GBK a byte read from the back may be the second half
// of a character.
size_t LastOpenBracket(std::string_view text) {
  size_t last = std::string_view::npos;
  for (size_t at = FindText(text, "["); at != std::string_view::npos; at = FindText(text, "[", at + 1)) last = at;
  return last;
}

}  // namespace

RuleGroupOptions RuleGroupOptions::RuleMarker() {
  RuleGroupOptions options;
  options.capKeywords = true;
  options.groupErrorMessages = true;
  return options;
}

RuleGroupOptions RuleGroupOptions::WebPage() {
  RuleGroupOptions options;
  options.capKeywords = true;
  options.capOverContained = true;
  options.upperCaseDescriptions = true;
  return options;
}

CRuleGroups::CRuleGroups(const RuleGroupOptions& options) : m_Options(options) {}

void CRuleGroups::Reset() {
  RuleGroupOptions options = m_Options;
  *this = CRuleGroups(options);
}

double CRuleGroups::Fraction() const {
  double fraction = m_Total * 0.1;
  return (m_Options.capAtOne && fraction > 1.0) ? 1.0 : fraction;
}

// Returns false in every case, so a caller can pass the result straight on; the message is stored
// even when no box is shown.
bool CRuleGroups::Fail(const char* message, bool show) {
  m_Error = message;
  if (show) platform::ui::MessageBox(message, "", platform::ui::MB_OK);
  return false;
}

void CRuleGroups::BeforeLine(std::string_view keyword) {
  if (!m_Options.capKeywords) return;
  if (FindText(keyword, "HLLimitStart") != std::string_view::npos) {
    // The number is written right behind the 12-character keyword.
    m_Cap = foundation::ParseDouble(keyword.size() > 12 ? keyword.substr(12) : std::string_view());
    m_CapStart = m_Total;
  }
  bool over = m_Options.capOverContained ? FindText(keyword, "HLLimitOver") != std::string_view::npos
                                         : EqualsNoCase(keyword, "HLLimitOver");
  // Both fields are 0 until a start keyword is seen, so a positive total then drops to 0. They
  // stay set afterwards, so a second HLLimitOver cuts to the same level.
  if (over && m_Total - m_CapStart > m_Cap) m_Total = m_CapStart + m_Cap;
}

bool CRuleGroups::AddLine(std::string_view keyword, double score, double weight) {
  m_Total += score;
  m_WeightTotal += weight;
  if (m_Options.knowledgePoints && !KnowledgePoint(keyword)) return false;
  for (RuleGroupKind kind : {kGroupAnd, kGroupOr, kGroupNot}) {
    if ((m_Options.groups & kind) && !Group(kind, keyword, score, weight)) return false;
  }
  return true;
}

bool CRuleGroups::KnowledgePoint(std::string_view keyword) {
  std::string upper = platform::text::UpperAscii(keyword);
  if (FindText(upper, "BEGINCOMMENT") != std::string::npos) {
    if (m_CommentOpen) return Fail(kCommentNested, true);
    std::string_view source = m_Options.upperCaseDescriptions ? std::string_view(upper) : keyword;
    std::string description = BracketText(source, FindText(source, "["));
    std::string total = BracketText(source, LastOpenBracket(source));
    if (description.empty() || total.empty()) return Fail(kCommentFormat, true);
    if (m_KnowledgeReport.empty()) m_KnowledgeReport = "\r\n";
    m_KnowledgeReport += description + "\t";
    // The opening line's own score is already in m_Total and so stays outside the point, while
    // that of the ENDCOMMENT line counts as gained.
    m_CommentStart = m_Total;
    m_CommentTotal = foundation::ParseDouble(total);
    m_CommentOpen = true;
  } else if (FindText(upper, "ENDCOMMENT") != std::string::npos) {
    if (!m_CommentOpen) return Fail(kCommentUnopened, true);
    m_CommentOpen = false;
    if (m_CommentTotal != 0) {
      // A gain of 1.5 on a point total of 3 prints 50.00; the share is 3 * 10 = 30.00, as ten
      // units make the full score in Fraction().
      double completion = (m_Total - m_CommentStart) / m_CommentTotal * 100;
      m_KnowledgeReport += "知识点完成度：" + foundation::FormatFixed(completion, 5, 2) + "% 知识点占总分比例：" +
                           foundation::FormatFixed(m_CommentTotal * 10, 5, 2) + "%\r\n";
    } else {
      m_KnowledgeReport += "CF除零";
    }
    m_CommentStart = 0;
    m_CommentTotal = 0;
  }
  return true;
}

bool CRuleGroups::Group(RuleGroupKind kind, std::string_view keyword, double score, double weight) {
  GroupWords words = WordsOf(kind);
  bool show = m_Options.groupErrorMessages;
  if (EqualsNoCase(keyword, words.begin)) {
    if (m_Open && (m_Open != kind || !(m_Options.restartingGroups & kind))) {
      return m_Options.pairingErrors ? Fail(kBeginNested, show) : true;
    }
    m_Open = kind;
    // On a restart the scores gathered so far stay in m_Total; they just no longer belong to the
    // group.
    m_GroupScore = m_GroupWeight = 0;
    m_OrBestWeight = m_OrWeights = 0;
  } else if (EqualsNoCase(keyword, words.end)) {
    if (m_Open != kind) return m_Options.pairingErrors ? Fail(words.endError, show) : true;
    switch (kind) {
      case kGroupAnd:
        // The difference counts in both directions, so a group that scores above its weights is
        // lost as well.
        if (std::fabs(m_GroupScore - m_GroupWeight) > 0.05) m_Total -= m_GroupScore;
        break;
      case kGroupOr:
        // m_GroupWeight holds the sum of scores here: lines of 1, 3 and 2 put 6 into the total,
        // and 6 - 6 + 3 leaves 3.
        m_Total = m_Total - m_GroupWeight + m_GroupScore;
        m_WeightTotal = m_WeightTotal - m_OrWeights + m_OrBestWeight;
        break;
      default:
        if (m_GroupScore > 0.001) {
          m_Total -= m_GroupScore;
        } else {
          // A score of up to 0.001 stays in the total beside the credit, so 0.001 with weight 1
          // ends as 1.001.
          m_Total += m_GroupWeight;
        }
    }
    m_Open = RuleGroupKind{};
    m_GroupScore = m_GroupWeight = 0;
    m_OrBestWeight = m_OrWeights = 0;
  } else if (m_Open == kind) {
    if (kind == kGroupOr) {
      // The best score starts at 0, so negative lines never replace it, and a group made up of
      // such lines counts neither score nor weight.
      if (score >= m_GroupScore) {
        m_GroupScore = score;
        m_OrBestWeight = weight;
      }
      m_GroupWeight += score;
      m_OrWeights += weight;
    } else {
      m_GroupScore += score;
      m_GroupWeight += weight;
    }
  }
  return true;
}

}  // namespace grading
