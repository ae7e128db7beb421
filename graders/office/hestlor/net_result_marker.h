// CNetResultMarker: the Internet-settings marking. The rule text (lines
// separated by CR LF) is read from the line "&NetResult" on; every later
// non-empty line is an item "&type&weight&name=value" (blanks removed) and
// earns its weight when the checker of its type finds the setting right:
// 1 browser setting, 2 mail-client setting, 3 outbox text, 4 address-book
// text, 5 file in a special folder, 6 writable file there; any other type
// earns its weight. Without the marker line (or with it only on the last
// line) the score is full marks, 10.
#pragma once

#include <string>

namespace hestlor {

// 1 plus the number of CR LF pairs; 0 for an empty text.
int CountLines(const std::string& text);
// Line n (from 1): up to the n-th "\n" (its CR dropped) or the rest of the
// text for the last line, with every blank removed.
std::string GetNetLine(const std::string& text, int n);

class CNetResultMarker {
 public:
  static constexpr double kFullMarks = 10.0;

  void Run(const std::string& ruleText, const std::string& answerFolder);
  // Fills the four item members from a line without blanks; a part that is
  // missing is empty (type 0, weight 0).
  void ParseItemLine(const std::string& line);
  double ItemScore(int type, const std::string& answerFolder);

  double m_dScore = 0.0;
  int m_nLineCount = 0;
  int m_nCurLine = 0;
  std::string m_Line;
  int m_nItemType = 0;
  double m_dWeight = 0.0;
  std::string m_ItemName;
  std::string m_ItemValue;
};

}  // namespace hestlor
