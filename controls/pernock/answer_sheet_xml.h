// CAnswerSheetXml: the answer-area control's holder of the answer sheet
// (foundation/xml/answer_sheet_format.h), addressing one question at a time.
//
// SetQuestion stores the sheet's path and the question's topic index and
// sub-index (-1 in either: the question is found by its QuizID, trimmed,
// without regard to case). Every accessor loads the whole file again, finds
// ALLXML, the question and, where it needs one, the row (rules below), and
// then reads or writes; a change is saved at once (masked, atomically). A
// failure (no file, not a sheet, no such question or row) gives the
// accessor's failure value, writes nothing and hands a message such as
// "GetRowCount load xml ERR" to ReportErrorText, which discards it; the
// last one stays readable through GetLastErrorText.
//
// Rows, with i a display index from 0 and n a number given as text:
//   R1  the leading digits of 序号 are i+1;
//   R2  序号 is the decimal text of i+1 (letter case aside);
//   R3  序号 is the decimal text of n (letter case aside).
// Number attributes read as decimal (trimmed; absent or no number: 0);
// text results are trimmed, except the free-text answer.
#pragma once

#include <string>
#include <string_view>

#include "foundation/xml/markup.h"

namespace pernock {

class CAnswerSheetXml {
 public:
  CAnswerSheetXml() = default;
  virtual ~CAnswerSheetXml() = default;

  // False, and nothing changed, for an empty path.
  bool SetQuestion(const std::string& path, int topicIndex, int topicSubIndex, const std::string& quizId);

  // Question level (failure: -1 or "").
  int GetRowCount();                 // 小题数
  int GetXmlSimpleSign();            // 试题标记
  std::string GetQuestionStyle();    // 类型
  int GetQuestionVerticalCount();    // 选项数; empty or absent fails
  int GetQuestionHeight();           // 行高度
  int GetQuestionIsHLSingle();       // 单多选区分标志
  std::string GetShowStyle();        // text of 题目显示

  // Row level.
  int GetObjectHeight(int i);                  // 行高度, R1
  int GetVerticalCount(int n);                 // 选项数, R3
  int GetIsHLSingle(int n);                    // 单多选区分标志, R3
  std::string GetRowQuestionStyle(int n);      // 类型, R3
  std::string GetRowShowStyle(int n);          // text of 行显示, R3
  std::string GetFillRowPerContent(int n);     // 前, R3
  std::string GetFillRowBakContent(int n);     // 后, R3
  std::string GetFillContent(int i);           // 内容, R2
  bool SetFillContent(int i, std::string_view text);  // 内容 := text, R2
  bool GetSelectContent(int i, int j);         // 内容 holds ",j,", R1
  // Toggles option j in 内容 (R1): a chosen option is removed; otherwise
  // single == 1 makes it the only one, anything else appends it.
  bool SetSelectContent(int i, int j, int single);
  // The raw 序号 text (untrimmed) of the (i+1)-th row in document order:
  // a uniform choice row's label.
  std::string GetRowNumberText(int i);
  // The caption of option j of display row i: 选项显示 of the row's
  // 选项驱动 numbered j+1 (R1 for the row); "" when none.
  std::string GetOptionText(int i, int j);

  // The free-text answer: the question element's own text (untrimmed), and
  // its replacement by one CDATA section.
  std::string GetFillContent();
  bool SetFillContent(std::string_view text);

  const std::string& GetLastErrorText() const { return m_LastError; }

 protected:
  // Whether the current 控件驱动 element is the stored question.
  bool FindQuestion();
  // Receives every failure message; the control shows and logs nothing.
  virtual void ReportErrorText(const std::string& text);

 private:
  enum class RowRule { kLeadingNumber, kNumberText };
  // Loads the sheet and puts the cursor on the question (what names the
  // accessor in the message).
  bool LocateQuestion(const char* what);
  // Then enters it and puts the cursor on the row with that number.
  bool LocateRow(const char* what, RowRule rule, int number);
  bool Save(const char* what);
  void Fail(const char* what, const char* step);
  int QuestionNumber(const char* what, const char* attribute, bool emptyFails = false);
  std::string QuestionText(const char* what, const char* attribute);
  int RowNumber(const char* what, RowRule rule, int number, const char* attribute);
  std::string RowText(const char* what, RowRule rule, int number, const char* attribute);

  std::string m_Path;
  int m_TopicIndex = -1;
  int m_TopicSubIndex = -1;
  std::string m_QuizID;
  foundation::CMarkup m_Xml;
  std::string m_LastError;
};

}  // namespace pernock
