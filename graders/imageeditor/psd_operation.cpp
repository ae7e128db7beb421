/*
 * Takes the log's text apart by counting TABs at the start of each line. Block does the cutting
 * for details and parameters: it finds the k-th line of a level and gathers what lies under it. A
 * caller passes the text from GetDetail on to CPsdOperationDetail, which in turn uses
 * CPsdParameter to split a line at its colon. Each object keeps its own copy of its text and
 * searches it afresh on every call.
 */
#include "graders/imageeditor/psd_operation.h"

#include "graders/imageeditor/psd_messages.h"
#include "graders/imageeditor/psd_text.h"

namespace lumbrel {

int CountLeadingTabs(std::string_view text) {
  int n = 0;
  while (static_cast<size_t>(n) < text.size() && text[n] == '\t') ++n;
  return n;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string LineTitle(std::string_view line) { return Trim(RemoveChar(line, '\t')); }

namespace {

// The k-th line of the given level (from 1) and the lines after it up to the
// next line whose level is at most stopLevel (empty lines do not stop it).
std::string Block(std::string_view text, int level, int k, int stopLevel, bool keepNewlines) {
  std::vector<std::string_view> lines = SplitLines(text);
  int seen = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    // seen grows only on lines of the wanted level, and starts at 1 for the first, so a k below 1
    // finds nothing.
    if (CountLeadingTabs(lines[i]) != level || ++seen != k) continue;
    std::string out;
    for (size_t j = i; j < lines.size(); ++j) {
      int l = CountLeadingTabs(lines[j]);
      // The block's own line is at stopLevel too, so the test starts with the line after it.
      if (j > i && l <= stopLevel && !lines[j].empty()) break;
      out.append(lines[j]);
      if (keepNewlines) out += '\n';
    }
    return out;
  }
  return {};
}

}  // namespace

bool CPsdOperation::SetText(std::string_view text) {
  // Stored even when empty, so a failed call does not leave the previous text behind.
  m_Text = text;
  if (text.empty()) {
    ReportMessageText("the operation is NULL!");
    return false;
  }
  return true;
}

// For "\t\t打开\n\t\t\ta: 1\n\t\t关闭\n", k = 1 gives the first two lines, and "关闭" stops the block.
std::string CPsdOperation::GetDetail(int k) const { return Block(m_Text, 2, k, 2, true); }

bool CPsdOperation::GetDetailTitle(int k, std::string& title) const {
  std::string detail = GetDetail(k);
  title.clear();
  // A detail that exists holds at least its two TABs, so an empty one means there is no k-th
  // detail.
  if (detail.empty()) return true;
  std::vector<std::string_view> lines = SplitLines(detail);
  title = lines.empty() ? std::string() : LineTitle(lines[0]);
  return !title.empty();
}

bool CPsdOperationDetail::SetText(std::string_view text) {
  m_Text = text;
  if (text.empty()) {
    ReportMessageText("this operation detail is null!");
    return false;
  }
  return true;
}

int CPsdOperationDetail::GetParameterCount() const {
  if (m_Text.empty()) {
    ReportMessageText("operation detail is null!");
    return 0;
  }
  int count = 0;
  for (std::string_view line : SplitLines(m_Text))
    if (CountLeadingTabs(line) == 3) ++count;
  return count;
}

std::string CPsdOperationDetail::GetParameters() const {
  size_t end = m_Text.find('\n');
  return end == std::string::npos ? std::string() : m_Text.substr(end + 1);
}

// Deeper lines are joined without a separator: "a: 1" with "b" under it gives "a: 1b".
std::string CPsdOperationDetail::GetParameter(int k) const {
  std::string block = Block(m_Text, 3, k, 3, false);
  return RemoveChar(RemoveChar(block, '\t'), '\n');
}

std::string CPsdOperationDetail::GetParameterValue(std::string_view name) const {
  if (name.empty() || m_Text.empty()) return {};
  std::vector<std::string_view> lines = SplitLines(m_Text);
  for (size_t i = 1; i < lines.size(); ++i) {
    // Deeper lines and empty ones end the search as well, so a parameter behind them is not found.
    if (CountLeadingTabs(lines[i]) != 3) {
      ReportMessageText("parameter is abnormal!");
      return {};
    }
    CPsdParameter parameter;
    parameter.SetText(lines[i]);
    if (parameter.GetName() == name) return parameter.GetValue();
  }
  return {};
}

bool CPsdParameter::SetText(std::string_view text) {
  m_Text = text;
  if (text.empty()) {
    ReportMessageText("this parameter is null!");
    return false;
  }
  return true;
}

std::string CPsdParameter::GetName() const {
  size_t colon = m_Text.find(':');  // ':' is never the second byte of a character
  return LineTitle(colon == std::string::npos ? m_Text : m_Text.substr(0, colon));
}

std::string CPsdParameter::GetValue() const {
  size_t colon = m_Text.find(':');
  if (colon == std::string::npos) return {};
  std::string value = m_Text.substr(colon + 1);
  // For "宽: 5 厘米" the value is " 5 厘米", is cut to " 5 " and trimmed to "5". The search skips the
  // first character, so a value that begins with the unit is not emptied.
  if (ContainsAfterStart(value, "厘米")) value = value.substr(0, Find(value, "厘米", NextChar(value, 0)));
  return LineTitle(value);
}

}  // namespace lumbrel
