// Rule groups and the knowledge-point report: how a grader combines the
// scores of its rule lines.
//
// The caller feeds every evaluated line in order: BeforeLine with the
// line's keyword text (its first token as written), then AddLine with the
// same text, the line's score s and its weight w ("&" number). The running
// total gains s, then:
//  - "BEGINCOMMENT[description][total]" (contained in the upper-cased
//    keyword) opens a knowledge point; "ENDCOMMENT" closes it and appends
//    "知识点完成度：%5.2f%% 知识点占总分比例：%5.2f%%\r\n" (or "CF除零" for a
//    total of 0) to the report. The report's first entry is preceded by
//    "\r\n"; each entry starts with the description and a TAB.
//  - "BeginAnd"/"EndAnd" (whole keyword, any case): the group keeps its lines'
//    scores only when they add up to the lines' weights within 0.05.
//  - "BeginOr"/"EndOr": only the best line counts (never below 0); of
//    equal scores the later line is the best.
//  - "BeginNot"/"EndNot": gains above 0.001 are taken back, otherwise the
//    group's weights are credited.
//  - With cap keywords: a keyword containing "HLLimitStart" (exact case)
//    sets the cap to the number written from its 13th character on and
//    remembers the total; "HLLimitOver" (the whole keyword in any case, or
//    where the options say so anywhere in it in exact case) cuts what was
//    gained since then to the cap, before its own line's score is added.
// Groups of different kinds never nest; a Begin inside an open group of its
// own kind restarts it where the options say so and is an error otherwise.
// Engines without pairing errors pass over a misplaced keyword instead (an
// End without its Begin closes nothing).
// An error (nesting, End without Begin, a knowledge point nested or without
// both bracket texts) ends the run: AddLine returns false and the grader
// returns 0.0. Knowledge-point errors always show their message box; group
// errors only where the options say so. A group or knowledge point still
// open at the end changes nothing.
#pragma once

#include <string>
#include <string_view>

namespace grading {

enum RuleGroupKind : unsigned {
  kGroupAnd = 1,
  kGroupOr = 2,
  kGroupNot = 4,
  kAllGroups = kGroupAnd | kGroupOr | kGroupNot,
};

// What one grader's engine knows; the defaults are the plug-in frame's.
struct RuleGroupOptions {
  unsigned groups = kAllGroups;            // group keywords recognised
  unsigned restartingGroups = kAllGroups;  // a Begin inside its own open group restarts it
  bool knowledgePoints = true;             // BEGINCOMMENT / ENDCOMMENT
  bool capKeywords = false;                // HLLimitStart / HLLimitOver
  bool groupErrorMessages = false;         // message box on a misplaced group keyword
  bool capAtOne = true;                    // Fraction() is at most 1.0
  bool pairingErrors = true;               // a misplaced group keyword ends the run
  bool capOverContained = false;           // "HLLimitOver" anywhere in the keyword (exact case)
  bool upperCaseDescriptions = false;      // knowledge points described in upper case

  // The plug-in grader frame: every group and knowledge points, silent
  // group errors, no cap keywords.
  static RuleGroupOptions PlugIn() { return RuleGroupOptions(); }
  // The rule-marker base of the linked graders: as the plug-in frame, plus
  // the cap keywords and a message box on every group error.
  static RuleGroupOptions RuleMarker();
  // The web-page grader: every group, knowledge points described in upper
  // case, the cap keywords found anywhere in the line, silent group errors.
  static RuleGroupOptions WebPage();
};

class CRuleGroups {
 public:
  explicit CRuleGroups(const RuleGroupOptions& options = RuleGroupOptions());

  // Start values: total 0, nothing open, empty report and error.
  void Reset();

  // Before the line's score is added: the cap keywords (when enabled).
  void BeforeLine(std::string_view keyword);
  // Adds the line's score and applies the knowledge-point and group steps.
  // False when the run must end with 0.0; Error() then says why.
  bool AddLine(std::string_view keyword, double score, double weight);

  // The running total with the group corrections, in weight units.
  double Total() const { return m_Total; }
  // The weights of the lines added so far; an Or group counts only the
  // weight of its best line (of equal scores, the later one).
  double WeightTotal() const { return m_WeightTotal; }
  // Total × 0.1, capped at 1.0 when the options say so (never raised).
  double Fraction() const;
  const std::string& KnowledgeReport() const { return m_KnowledgeReport; }
  // The message of the error that ended the run; "" while there is none.
  const std::string& Error() const { return m_Error; }
  const RuleGroupOptions& Options() const { return m_Options; }

 private:
  bool KnowledgePoint(std::string_view keyword);
  bool Group(RuleGroupKind kind, std::string_view keyword, double score, double weight);
  bool Fail(const char* message, bool show);

  RuleGroupOptions m_Options;
  double m_Total = 0;
  RuleGroupKind m_Open{};    // the open group, 0 when none
  double m_GroupScore = 0;   // And, Not: sum of scores; Or: the best score
  double m_GroupWeight = 0;  // And, Not: sum of weights; Or: sum of scores
  double m_WeightTotal = 0;
  double m_OrBestWeight = 0;  // Or: the weight of the best line
  double m_OrWeights = 0;     // Or: the sum of the lines' weights
  bool m_CommentOpen = false;
  double m_CommentStart = 0;
  double m_CommentTotal = 0;
  double m_Cap = 0;
  double m_CapStart = 0;
  std::string m_KnowledgeReport;
  std::string m_Error;
};

}  // namespace grading
