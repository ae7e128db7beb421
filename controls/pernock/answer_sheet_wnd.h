// CAnswerSheetWnd: the answer rows of one theory question (choice rows with
// one picture button per option, fill-in rows with an edit), every answer
// written into the answer sheet the moment it is given.
//
// LoadQuestion reads the question's layout through the holder: uniform
// mode (试题标记 1: one row height, option count and single flag for all
// rows, pictures from the program folder) or per-row mode (0: each row its
// own). The rows are placed by the formulas of answer_sheet_layout.h on
// every resize, scroll and choice click. A choice click toggles the option
// on screen and in the file; a fill-in edit that loses the focus writes its
// text unless only its letter case changed since the row's last write. Rows
// write into the question they were loaded from, and the last-write memory
// lasts as long as those rows: the same text in the same row of the next
// question is written. The whole window is painted in the sheet colour.
#pragma once

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <filesystem>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/pernock/answer_sheet_children.h"
#include "controls/pernock/answer_sheet_xml.h"

namespace pernock {

struct AnswerOption {
  CAnswerChoiceButton* button = nullptr;
  int chosen = 0;
  std::string caption;
};

struct AnswerRow {
  int index = 0;  // display index
  bool choice = false;
  int single = 0;
  int height = 0;
  int optionCount = 0;
  std::string labelText;
  std::vector<AnswerOption> options;
  std::string fillText;
  CAnswerFillEdit* answerEdit = nullptr;
  CAnswerLabelEdit* labelEdit = nullptr;
  std::string labelEditText;
  CAnswerLabelEdit* rightEdit = nullptr;
  std::string rightText;
  CAnswerSeparator* separator = nullptr;  // uniform choice rows
};

class CAnswerSheetWnd : public QWidget {
 public:
  explicit CAnswerSheetWnd(QWidget* parent = nullptr);
  ~CAnswerSheetWnd() override;

  // False, and no change, for an empty path.
  bool SetFilePath(const std::string& path);
  // The question's 类型 ("" when it cannot be selected).
  std::string GetQuestionType(int topicIndex, int topicSubIndex, const std::string& quizId);
  // Replaces the rows by the question's (an index of -1: by QuizID); false,
  // with no rows, when its layout or picture strip cannot be read.
  bool LoadQuestion(int topicIndex, int topicSubIndex, const std::string& quizId);
  void ClearRows();
  // The free-text answer of the selected question.
  std::string GetFreeText();
  bool SetFreeText(const std::string& text);
  // Hides the window, moves it and shows it again (unless it was hidden).
  void MoveTo(const QRect& rect);

  // For tests and the dialog: what is shown.
  const std::vector<AnswerRow>& Rows() const { return rows_; }
  int LayoutMode() const { return layoutMode_; }
  int ScrollPosition() const { return scrollPos_; }
  int ContentHeight() const { return contentHeight_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  int ScrollBarWidth() const;

  // The scroll requests of the window's own bar (SB_* codes).
  enum ScrollRequest { kLineUp = 0, kLineDown = 1, kPageUp = 2, kPageDown = 3, kThumbPosition = 4,
                       kThumbTrack = 5, kTop = 6, kBottom = 7 };
  void OnVScroll(ScrollRequest request, int thumb = 0);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void LayoutRows(bool afterScroll = false);
  bool LoadStrip(const std::optional<std::filesystem::path>& native, int optionCount);
  // Cell index of the strip at that size (the cell's own when it fits),
  // made once per load.
  const QPixmap& Picture(int index, QSize size);
  void BuildRow(int i, bool uniform, const std::string& type);
  void OnChoiceClicked(CAnswerChoiceButton* button);
  void OnFillChanged(CAnswerFillEdit* edit);
  int StepHeight() const;

  CAnswerSheetXml holder_;
  // The question the rows belong to: their answers go there even after the
  // dialog has selected the next question in holder_.
  CAnswerSheetXml rowsHolder_;
  std::string filePath_;
  int layoutMode_ = -1;
  int rowCount_ = 0;
  std::string questionType_;
  int rowHeight_ = 20;
  int rowGap_ = 70;
  int optionCount_ = 0;
  int single_ = 0;
  QImage strip_;
  QSize cell_;
  std::map<std::tuple<int, int, int>, QPixmap> pictures_;
  int scrollPos_ = 0;
  int contentHeight_ = 0;
  int lastClickedRow_ = -1, lastClickedOption_ = -1;
  std::string lastWrittenText_;
  int lastWrittenRow_ = -1;
  std::vector<AnswerRow> rows_;
  QFont font_;
  bool hasFont_ = false;
  QScrollBar* scrollBar_ = nullptr;
  bool adjusting_ = false;
};

}  // namespace pernock
