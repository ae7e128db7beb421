/*
 * Turns a rule text into a score. Run walks the lines with GetNetLine until it meets the marker,
 * then passes each later non-empty line to ParseItemLine and adds what ItemScore returns. The
 * parsed item travels between those two in the member fields, so ParseItemLine has to run before
 * ItemScore.
 */
#include "graders/office/hestlor/net_result_marker.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "graders/office/hestlor/net_file_items.h"
#include "graders/office/hestlor/net_setting.h"

namespace hestlor {

int CountLines(const std::string& text) {
  if (text.empty()) return 0;
  int lines = 1;
  // Steps past both bytes of a pair. A text ending in CR LF therefore counts one more, empty line:
  // "a\r\nb\r\n" gives 3.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
  return lines;
}

std::string GetNetLine(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    const size_t newline = text.find('\n', start);
    // Asking for a line past the end gives an empty text, the same as a blank line.
    if (newline == std::string::npos) return {};
    start = newline + 1;
  }
  size_t end = text.find('\n', start);
  if (end == std::string::npos) {
    end = text.size();
  } else if (end > start && text[end - 1] == '\r') {
    --end;
  }
  std::string line;
  for (size_t i = start; i < end; ++i)
    if (text[i] != ' ') line += text[i];
  return line;
}

void CNetResultMarker::ParseItemLine(const std::string& line) {
  const size_t first = line.find('&');
  // A missing "&" makes the later positions npos too, and between turns an npos start into an
  // empty part. "&1&2" has no third "&", so its weight runs to the end of the line.
  const size_t second = first == std::string::npos ? first : line.find('&', first + 1);
  const size_t third = second == std::string::npos ? second : line.find('&', second + 1);
  const size_t equals = line.find('=');
  auto between = [&](size_t from, size_t to) {
    if (from == std::string::npos) return std::string();
    if (to == std::string::npos || to < from) to = line.size();
    return line.substr(from + 1, to - from - 1);
  };
  const std::string type = between(first, second);
  const std::string weight = between(second, third);
  // strtol sets errno on overflow but never clears it, so an old error would otherwise turn a good
  // type into 0.
  errno = 0;
  const long t = std::strtol(type.c_str(), nullptr, 10);
  m_nItemType = (errno != 0 || t > INT_MAX || t < INT_MIN) ? 0 : static_cast<int>(t);
  const double w = std::strtod(weight.c_str(), nullptr);
  // strtod also accepts "inf" and "nan" and overflows to infinity; one such weight would spoil the
  // whole sum.
  m_dWeight = std::isfinite(w) ? w : 0.0;
  m_ItemName.clear();
  m_ItemValue.clear();
  if (third == std::string::npos) return;
  // With "=" before the third "&", the length used below would wrap around. "&1=2&3&n" gives type
  // 1, weight 3, name "n" and value "2&3&n".
  if (equals == std::string::npos || equals < third) {
    m_ItemName = line.substr(third + 1);
    if (equals != std::string::npos) m_ItemValue = line.substr(equals + 1);
    return;
  }
  m_ItemName = line.substr(third + 1, equals - third - 1);
  m_ItemValue = line.substr(equals + 1);
}

double CNetResultMarker::ItemScore(int type, const std::string& answerFolder) {
  // Checkers are made fresh for each item, so nothing they read carries over to the next one.
  CQbxNetSetting browser;
  CMailSettingItem mail;
  COutboxItem outbox;
  CAddressBookItem addressBook;
  CSpecialFolderItem present;
  CWritableFolderItem writable;
  present.SetExamFolder(answerFolder);
  writable.SetExamFolder(answerFolder);
  switch (type) {
    case 1: return browser.Check(m_dWeight, m_ItemName, m_ItemValue);
    case 2: return mail.Check(m_dWeight, m_ItemName, m_ItemValue);
    case 3: return outbox.Check(m_dWeight, m_ItemName, m_ItemValue);
    case 4: return addressBook.Check(m_dWeight, m_ItemName, m_ItemValue);
    case 5: return present.Check(m_dWeight, m_ItemName, m_ItemValue);
    case 6: return writable.Check(m_dWeight, m_ItemName, m_ItemValue);
    default: return m_dWeight;
  }
}

void CNetResultMarker::Run(const std::string& ruleText, const std::string& answerFolder) {
  m_dScore = 0.0;
  m_nLineCount = CountLines(ruleText);
  m_nCurLine = 1;
  m_Line = GetNetLine(ruleText, 1);
  while (m_nCurLine < m_nLineCount && m_Line != "&NetResult") m_Line = GetNetLine(ruleText, ++m_nCurLine);
  // An empty text has count 0 while the current line is 1, so it misses this branch and scores 0.
  // A lone "&NetResult" has 1 and 1 and gets full marks.
  if (m_nCurLine == m_nLineCount) {
    m_dScore = kFullMarks;
    return;
  }
  while (m_nCurLine < m_nLineCount) {
    m_Line = GetNetLine(ruleText, ++m_nCurLine);
    if (m_Line.empty()) continue;
    ParseItemLine(m_Line);
    m_dScore += ItemScore(m_nItemType, answerFolder);
  }
}

}  // namespace hestlor
