/*
 * Finds the element for one question in a masked XML sheet and reads or changes its play count.
 * FindQuestion reloads the sheet on each call and leaves the cursor of m_Document on the match,
 * where the get and set methods then work. SetFile must have stored a path first.
 */
#include "foundation/media/play_control_file.h"

#include <climits>
#include <cstdint>

#include "foundation/xml/answer_sheet_format.h"

namespace foundation {

int ParseAttribInt(const std::string& text) {
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The cap is one above INT32_MAX so that a negated value still reaches INT32_MIN:
    // "-99999999999" becomes -2147483648, and without the sign it becomes 2147483647.
    if (value > INT32_MAX) value = int64_t{INT32_MAX} + 1;  // stays out of range, never overflows
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

bool CPlayControlFile::SetFile(const std::string& path, int paperKey) {
  if (path.empty()) return false;
  m_Path = path;
  m_PaperKey = paperKey;
  return true;
}

// Each IntoElem steps down one level, so only elements inside the play block are compared, and the
// search stops at the first match.
bool CPlayControlFile::FindQuestion(int topicIndex, int subIndex) {
  if (m_Path.empty() || !m_Document.Load(m_Path)) return false;
  m_Document.ResetPos();
  if (!m_Document.FindElem(answersheet::kRoot) || !m_Document.IntoElem()) return false;
  if (!m_Document.FindElem(answersheet::kPlayBlock) || !m_Document.IntoElem()) return false;
  while (m_Document.FindElem(answersheet::kPlayInfo)) {
    if (ParseAttribInt(m_Document.GetAttrib(answersheet::kTopicIndex)) == topicIndex &&
        ParseAttribInt(m_Document.GetAttrib(answersheet::kTopicSubIndex)) == subIndex)
      return true;
  }
  return false;
}

int CPlayControlFile::GetPlayCount(int topicIndex, int subIndex) {
  if (!FindQuestion(topicIndex, subIndex)) return -1;
  return ParseAttribInt(m_Document.GetAttrib(answersheet::kPlayCount));
}

bool CPlayControlFile::SetPlayCount(int topicIndex, int subIndex, int count) {
  if (!FindQuestion(topicIndex, subIndex)) return false;
  // A missing attribute would read as 0, so HasAttrib makes sure that a count of 0 is still
  // written to an element without one.
  if (m_Document.HasAttrib(answersheet::kPlayCount) && ParseAttribInt(m_Document.GetAttrib(answersheet::kPlayCount)) == count) return true;
  return m_Document.SetAttrib(answersheet::kPlayCount, count) && m_Document.Save(m_Path);
}

}  // namespace foundation
