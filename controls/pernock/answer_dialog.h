// CAnswerDialog: the answer-area control's one dialog. It shows a question
// either as answer rows (the answer sheet window, control 202) or, for a
// question of type "HLEdit" (any letter case), as a free-text answer in an
// embedded rich-text editor control (Feltran, created by its class
// identifier through the control host, control 204; only GetRtf and SetRtf
// are used). The free-text answer is saved on request (SaveFreeText, also
// the hidden button "保存", 205) into the sheet as CDATA.
#pragma once

#include <QPushButton>
#include <QWidget>

#include <string>

#include "client/examscreen/controls/feltran.h"
#include "controls/pernock/answer_sheet_wnd.h"

namespace pernock {

class CAnswerDialog : public QWidget {
 public:
  explicit CAnswerDialog(QWidget* parent);

  // Keeps the path (an empty one leaves the previous path).
  void InitAnswerControl(const std::string& path);
  void ShowQuestion(int topicIndex, int topicSubIndex);
  void ShowQuestionByQuizID(const std::string& quizId);
  // Writes the editor's text into the shown question when it is a
  // free-text question; false otherwise or when the write fails.
  bool SaveFreeText();
  // x, y, cx, cy: hidden, moved, shown; the sheet window then takes
  // (x + 7, y + 7) with size (cx − 13, cy − 50).
  void AdjustSize(int x, int y, int cx, int cy);

  CAnswerSheetWnd* SheetWindow() const { return sheet_; }
  platform::com::HostedControl* Editor() const { return editor_.GetControl(); }
  QPushButton* SaveButton() const { return save_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Show(int topicIndex, int topicSubIndex, const std::string& quizId);

  std::string path_;
  int topicIndex_ = -1;
  int topicSubIndex_ = -1;
  std::string quizId_;
  bool freeTextShown_ = false;
  QPushButton* save_;
  CAnswerSheetWnd* sheet_;
  velmora::examscreen::CFeltran editor_;
};

}  // namespace pernock
