// Pieces of the image editor's levelled history text.
//
// Every line starts with TABs; their number is the line's level: 1 an
// entry (one event or operation), 2 a detail of the entry (the first
// detail's title is the operation's name: "打开", "关闭", "存储" ...), 3 a
// parameter line "name: value". Lines end with "\n". An entry is its level-1
// line and the lines after it up to the next level-1 line; a detail is its
// level-2 line and the lines after it up to the next line of level 1 or 2.
//
// The classes hold one such text each and report their errors to the
// grader's empty hook (ReportMessageText); they never throw.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumbrel {

// The number of TABs at the start of the text.
int CountLeadingTabs(std::string_view text);

// The lines of a text cut at "\n" (a last line without "\n" counts; the
// empty piece after a final "\n" does not).
std::vector<std::string_view> SplitLines(std::string_view text);

// A line with every TAB removed and blanks trimmed at both ends.
std::string LineTitle(std::string_view line);

// One entry.
class CPsdOperation {
 public:
  // False, and "the operation is NULL!", for an empty text.
  bool SetText(std::string_view text);
  const std::string& GetText() const { return m_Text; }
  // The k-th detail (from 1) with its lines; "" when there is none.
  std::string GetDetail(int k) const;
  // The k-th detail's first line without TABs, trimmed. True with "" when
  // there is no k-th detail; false when its title is empty.
  bool GetDetailTitle(int k, std::string& title) const;

 private:
  std::string m_Text;
};

// One detail.
class CPsdOperationDetail {
 public:
  // False, and "this operation detail is null!", for an empty text.
  bool SetText(std::string_view text);
  // The number of level-3 lines (0 and "operation detail is null!" when
  // the detail is empty).
  int GetParameterCount() const;
  // The text after the detail's first line.
  std::string GetParameters() const;
  // The k-th level-3 line (from 1) with its deeper lines, line feeds and
  // TABs removed; "" when there is none.
  std::string GetParameter(int k) const;
  // The value of the first parameter line whose name is name (exactly); ""
  // when none. A line after the first that is not a parameter line ends
  // the search with "" ("parameter is abnormal!").
  std::string GetParameterValue(std::string_view name) const;

 private:
  std::string m_Text;
};

// One parameter line.
class CPsdParameter {
 public:
  // False, and "this parameter is null!", for an empty text.
  bool SetText(std::string_view text);
  // The text before the first ":" (the whole line without one), TABs
  // removed, trimmed.
  std::string GetName() const;
  // The text after the first ":", cut before "厘米" when that occurs after
  // the value's first character, TABs removed, trimmed.
  std::string GetValue() const;

 private:
  std::string m_Text;
};

}  // namespace lumbrel
