/*
 * Reads and edits one question's entries in a masked XML answer sheet, working on a freshly loaded
 * document each time. Accessors go through LocateQuestion or LocateRow, which leave m_Xml's cursor
 * on the wanted element; the attribute, child or text is then taken from that position, so nothing
 * may move the cursor in between. Writers change the loaded document and finish with Save, which
 * writes it back to m_Path. SetQuestion has to come first, since lookups fail at the load step
 * while the path is empty. A success does not clear m_LastError, so return values, not that text,
 * tell whether a call worked.
 */
#include "controls/pernock/answer_sheet_xml.h"

#include "foundation/media/play_control_file.h"
#include "foundation/xml/answer_sheet_format.h"
#include "platform/text/blank_text.h"
#include "platform/text/text.h"

namespace pernock {

namespace sheet = foundation::answersheet;

namespace {

// Returns an owning string, so the result stays valid after a temporary argument is gone.
std::string Trimmed(std::string_view text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text)));
}

}  // namespace

bool CAnswerSheetXml::SetQuestion(const std::string& path, int topicIndex, int topicSubIndex,
                                  const std::string& quizId) {
  if (path.empty()) return false;
  m_Path = path;
  m_TopicIndex = topicIndex;
  m_TopicSubIndex = topicSubIndex;
  m_QuizID = quizId;
  return true;
}

bool CAnswerSheetXml::FindQuestion() {
  // One -1 is enough to ignore both indexes: 9 and -1 searches by QuizID alone. Only the sheet's
  // value is trimmed, so m_QuizID has to arrive without outer blanks.
  if (m_TopicIndex == -1 || m_TopicSubIndex == -1)
    return platform::text::EqualsNoCase(Trimmed(m_Xml.GetAttrib(sheet::kQuizId)), m_QuizID);
  // An absent index attribute reads as 0, so an element without a sub-index matches a stored
  // sub-index of 0.
  return foundation::ParseAttribInt(m_Xml.GetAttrib(sheet::kTopicIndex)) == m_TopicIndex &&
         foundation::ParseAttribInt(m_Xml.GetAttrib(sheet::kTopicSubIndex)) == m_TopicSubIndex;
}

// An override receives a reference to m_LastError itself, so it must copy the text if it keeps it
// beyond the next failure.
void CAnswerSheetXml::ReportErrorText(const std::string&) {}

void CAnswerSheetXml::Fail(const char* what, const char* step) {
  m_LastError = std::string(what) + " " + step + " ERR";
  // The string_view makes this compare the characters; comparing the two pointers would not. Only
  // the load step adds the parser's own explanation.
  if (!m_Xml.GetError().empty() && std::string_view(step) == "load xml") m_LastError += ": " + m_Xml.GetError();
  ReportErrorText(m_LastError);
}

bool CAnswerSheetXml::LocateQuestion(const char* what) {
  // The empty path is tested first, so Load is not called without a file name. Loading on each
  // call also picks up changes saved through another holder object.
  if (m_Path.empty() || !m_Xml.Load(m_Path)) {
    Fail(what, "load xml");
    return false;
  }
  // FindElem continues from the current position, so the search has to begin at the top of the
  // document.
  m_Xml.ResetPos();
  if (!m_Xml.FindElem(sheet::kRoot) || !m_Xml.IntoElem()) {
    Fail(what, "Find ALLXML");
    return false;
  }
  // Each pass moves to the next sibling area. The first match wins and the cursor stays on it for
  // the caller.
  while (m_Xml.FindElem(sheet::kArea))
    if (FindQuestion()) return true;
  Fail(what, (std::string("Find ") + sheet::kArea).c_str());
  return false;
}

bool CAnswerSheetXml::LocateRow(const char* what, RowRule rule, int number) {
  if (!LocateQuestion(what)) return false;
  // From here the cursor is among the question's children, so the question's own attributes need a
  // new LocateQuestion.
  m_Xml.IntoElem();
  const std::string text = std::to_string(number);
  while (m_Xml.FindElem(sheet::kRow)) {
    const std::string value = m_Xml.GetAttrib(sheet::kNumber);
    // For number 1, a row labelled "1." matches by its leading digits but fails the text rule,
    // because "1." is not "1".
    const bool match = rule == RowRule::kLeadingNumber ? foundation::ParseAttribInt(value) == number
                                                       : platform::text::EqualsNoCase(Trimmed(value), text);
    if (match) return true;
  }
  Fail(what, (std::string("Find ") + sheet::kRow).c_str());
  return false;
}

// The parser's reason always follows "ERR:" here, which Fail does only for loading. After a failed
// save the edit exists only in memory, and the next accessor's reload drops it.
bool CAnswerSheetXml::Save(const char* what) {
  if (m_Xml.Save(m_Path)) return true;
  m_LastError = std::string(what) + " save xml ERR: " + m_Xml.GetError();
  ReportErrorText(m_LastError);
  return false;
}

int CAnswerSheetXml::QuestionNumber(const char* what, const char* attribute, bool emptyFails) {
  if (!LocateQuestion(what)) return -1;
  const std::string value = m_Xml.GetAttrib(attribute);
  // Without emptyFails a blank attribute gives 0; with it the caller gets -1 and a message, so a
  // missing count is not taken for a count of zero.
  if (emptyFails && Trimmed(value).empty()) {
    Fail(what, (std::string("Get ") + attribute).c_str());
    return -1;
  }
  return foundation::ParseAttribInt(value);
}

std::string CAnswerSheetXml::QuestionText(const char* what, const char* attribute) {
  return LocateQuestion(what) ? Trimmed(m_Xml.GetAttrib(attribute)) : std::string();
}

int CAnswerSheetXml::RowNumber(const char* what, RowRule rule, int number, const char* attribute) {
  // -1 means the row was not found, while 0 can also mean that the attribute is absent or holds no
  // number.
  return LocateRow(what, rule, number) ? foundation::ParseAttribInt(m_Xml.GetAttrib(attribute)) : -1;
}

std::string CAnswerSheetXml::RowText(const char* what, RowRule rule, int number, const char* attribute) {
  return LocateRow(what, rule, number) ? Trimmed(m_Xml.GetAttrib(attribute)) : std::string();
}

// --- Question level -------------------------------------------------------------

int CAnswerSheetXml::GetRowCount() { return QuestionNumber("GetRowCount", sheet::kRowCount); }
int CAnswerSheetXml::GetXmlSimpleSign() { return QuestionNumber("GetXmlSimpleSign", sheet::kLayoutMode); }
std::string CAnswerSheetXml::GetQuestionStyle() { return QuestionText("GetQuestionStyle", sheet::kType); }
int CAnswerSheetXml::GetQuestionVerticalCount() {
  return QuestionNumber("GetQuestionVerticalCount", sheet::kOptionCount, true);
}
int CAnswerSheetXml::GetQuestionHeight() { return QuestionNumber("GetQuestionHeight", sheet::kRowHeight); }
int CAnswerSheetXml::GetQuestionIsHLSingle() { return QuestionNumber("GetQuestionIsHLSingle", sheet::kSingle); }

std::string CAnswerSheetXml::GetShowStyle() {
  if (!LocateQuestion("GetShowStyle")) return {};
  // An absent child is reported as a failure; a child that is present but empty gives "" with no
  // message.
  if (!m_Xml.FindChildElem(sheet::kStrip)) {
    Fail("GetShowStyle", (std::string("Find ") + sheet::kStrip).c_str());
    return {};
  }
  return Trimmed(m_Xml.GetChildData());
}

// --- Row level --------------------------------------------------------------------

int CAnswerSheetXml::GetObjectHeight(int i) {
  return RowNumber("GetObjectHeight", RowRule::kLeadingNumber, i + 1, sheet::kRowHeight);
}
int CAnswerSheetXml::GetVerticalCount(int n) {
  // n is passed on unshifted: the tenth row is n = 10 here but i = 9 in GetObjectHeight.
  return RowNumber("GetVerticalCount", RowRule::kNumberText, n, sheet::kOptionCount);
}
int CAnswerSheetXml::GetIsHLSingle(int n) {
  return RowNumber("GetIsHLSingle", RowRule::kNumberText, n, sheet::kSingle);
}
std::string CAnswerSheetXml::GetRowQuestionStyle(int n) {
  return RowText("GetRowQuestionStyle", RowRule::kNumberText, n, sheet::kType);
}
std::string CAnswerSheetXml::GetFillRowPerContent(int n) {
  return RowText("GetFillRowPerContent", RowRule::kNumberText, n, sheet::kBefore);
}
std::string CAnswerSheetXml::GetFillRowBakContent(int n) {
  return RowText("GetFillRowBakContent", RowRule::kNumberText, n, sheet::kAfter);
}
std::string CAnswerSheetXml::GetFillContent(int i) {
  return RowText("GetFillContent", RowRule::kNumberText, i + 1, sheet::kContent);
}

std::string CAnswerSheetXml::GetRowShowStyle(int n) {
  if (!LocateRow("GetRowShowStyle", RowRule::kNumberText, n)) return {};
  if (!m_Xml.FindChildElem(sheet::kRowLabel)) {
    Fail("GetRowShowStyle", (std::string("Find ") + sheet::kRowLabel).c_str());
    return {};
  }
  return Trimmed(m_Xml.GetChildData());
}

bool CAnswerSheetXml::SetFillContent(int i, std::string_view text) {
  if (!LocateRow("SetFillContent", RowRule::kNumberText, i + 1)) return false;
  if (!m_Xml.SetAttrib(sheet::kContent, text)) {
    Fail("SetFillContent", "Set 内容");
    return false;
  }
  return Save("SetFillContent");
}

bool CAnswerSheetXml::GetSelectContent(int i, int j) {
  if (!LocateRow("GetSelectContent", RowRule::kLeadingNumber, i + 1)) return false;
  // The commas on both sides are part of the token, so looking for ",1," does not hit ",11,".
  // False also covers a row that was not found.
  return m_Xml.GetAttrib(sheet::kContent).find(sheet::ChoiceToken(j)) != std::string::npos;
}

bool CAnswerSheetXml::SetSelectContent(int i, int j, int single) {
  if (!LocateRow("SetSelectContent", RowRule::kLeadingNumber, i + 1)) return false;
  std::string content = m_Xml.GetAttrib(sheet::kContent);
  const std::string token = sheet::ChoiceToken(j);
  if (content.find(token) != std::string::npos) {
    // Choosing an option again clears it whatever single is. The loop removes repeats too:
    // ",2,,2," becomes ",2," and then empty.
    for (size_t at; (at = content.find(token)) != std::string::npos;) content.erase(at, token.size());
  } else if (single == 1) {
    content = token;
  } else {
    // Each token keeps its own commas, so ",0," plus ",2," gives ",0,,2," and either can be
    // removed without touching the other.
    content += token;
  }
  if (!m_Xml.SetAttrib(sheet::kContent, content)) {
    Fail("SetSelectContent", "Set 内容");
    return false;
  }
  return Save("SetSelectContent");
}

std::string CAnswerSheetXml::GetRowNumberText(int i) {
  if (!LocateQuestion("GetRowNumberText")) return {};
  m_Xml.IntoElem();
  // Rows are counted by position and their numbers are not compared, so this also works where
  // labels do not follow the row order.
  for (int n = 0; m_Xml.FindElem(sheet::kRow); ++n)
    if (n == i) return m_Xml.GetAttrib(sheet::kNumber);
  Fail("GetRowNumberText", (std::string("Find ") + sheet::kRow).c_str());
  return {};
}

std::string CAnswerSheetXml::GetOptionText(int i, int j) {
  if (!LocateRow("GetOptionText", RowRule::kLeadingNumber, i + 1)) return {};
  // Options are numbered from 1 in the sheet, so j = 0 looks for number 1.
  while (m_Xml.FindChildElem(sheet::kOption))
    if (foundation::ParseAttribInt(m_Xml.GetChildAttrib(sheet::kNumber)) == j + 1)
      return Trimmed(m_Xml.GetChildAttrib(sheet::kOptionText));
  Fail("GetOptionText", (std::string("Find ") + sheet::kOption).c_str());
  return {};
}

// --- Free text ------------------------------------------------------------------------

std::string CAnswerSheetXml::GetFillContent() {
  return LocateQuestion("GetFillContent") ? m_Xml.GetData() : std::string();
}

bool CAnswerSheetXml::SetFillContent(std::string_view text) {
  if (!LocateQuestion("SetFillContent")) return false;
  // CDATA lets characters such as & and < in the answer stand unescaped in the sheet.
  if (!m_Xml.SetData(text, foundation::CMarkup::MNF_WITHCDATA)) {
    Fail("SetFillContent", "SetData");
    return false;
  }
  return Save("SetFillContent");
}

}  // namespace pernock
