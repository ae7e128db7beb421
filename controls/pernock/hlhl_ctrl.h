// CHlhlCtrl: Pernock, the answer-area control the exam client places where
// a theory question's answer goes. It holds one answer dialog, made when
// the control is made, at (4, 4) with the control's size less 8.
//
// Dispatch members (_DHlhl), each returning the short 0 whatever happens:
//   1 HLAdjustAnswerUI (long Topindex, long TopSubindex)  shows the question
//   2 HLInitAnswerControl (text ref AnswerXmlPath)        keeps the sheet path
//   3 HLAdjustANUIBYQuizID (text ref QuizID)              shows it by QuizID
//   4 HLAnswerControlAdjustSize (long x, y, cx, cy)       places the dialog
//   5 FeltranSaveToXml ()                                 saves the free text
//  -552 AboutBox ()                                       the About dialog
#pragma once

#include "controls/pernock/answer_dialog.h"
#include "platform/controlhost/hosted_control.h"

namespace pernock {

class CHlhlCtrl : public platform::com::HostedControl {
 public:
  enum : platform::com::DispId {
    kHLAdjustAnswerUI = 1, kHLInitAnswerControl = 2, kHLAdjustANUIBYQuizID = 3,
    kHLAnswerControlAdjustSize = 4, kFeltranSaveToXml = 5, kAboutBox = -552,
  };
  explicit CHlhlCtrl(QWidget* parent);

  CAnswerDialog* Dialog() const { return dialog_; }
  void AboutBox();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CAnswerDialog* dialog_;
};

}  // namespace pernock
