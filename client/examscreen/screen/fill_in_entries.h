// The answer entries of a fill-in list question on the exam screen: one per
// blank of the shown question, a text box for the fill-in kinds (category
// types 5, 6 and 7) and a letter choice for the choice fill-in (type 2).
//
// A text is written into the paper's list file hllstbin.Dat under the
// blank's ID + 1000, where the marking reads it, as soon as the candidate
// leaves the blank (and again at every SaveAll: leaving the question, the
// hand-in and the screen's end); the blank's candidate byte in KSSJ.TTS then says whether the
// blank holds an answer, so that the question counts as answered wherever
// answers are counted. A choice is the blank's candidate byte itself.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "foundation/paper/exam_paper.h"
#include "helpers/folkirk/exam_question_item.h"

class QComboBox;
class QLineEdit;

namespace velmora::examscreen {

class CFillInEntries : public QWidget {
 public:
  explicit CFillInEntries(QWidget* parent);

  // Shows the entries of the question's blanks with what is stored for
  // them; hides itself for any other question. listFile: the paper's
  // hllstbin.Dat.
  void ShowQuestion(foundation::CExamPaper* paper, const ExamQuestionItem& question, const std::string& listFile);
  // Writes every blank whose entry changed; false when a write failed.
  bool SaveAll();
  // SaveAll without a message, then lets go of the paper: nothing is
  // written or reported after. Whoever owns the paper calls it before the
  // paper goes: a box that has the keys reports the end of its editing only
  // when its window is torn down, after its owner's members are gone.
  bool Release();

  // A blank's entry (the text box or the choice), for tests and the focus.
  QWidget* entry(int blank) const;
  int blankCount() const { return static_cast<int>(blanks_.size()); }

  // After a write: the question and whether any blank holds an answer.
  std::function<void(const ExamQuestionItem&, bool answered)> onAnswered;
  // A write that failed, with the message for the candidate (GBK).
  std::function<void(const std::string&)> onError;

 private:
  struct Blank {
    int32_t id = 0;      // types 5 to 7: the ID of the blank's standard text
    std::string stored;  // what the files hold (GBK text, or the letter)
    QLineEdit* text = nullptr;
    QComboBox* choice = nullptr;
  };
  bool SaveBlank(size_t k);
  // The entries no longer report to this.
  void Disconnect();
  void Clear();

  foundation::CExamPaper* paper_ = nullptr;
  ExamQuestionItem question_{};
  std::string listFile_;
  std::vector<Blank> blanks_;
};

}  // namespace velmora::examscreen
