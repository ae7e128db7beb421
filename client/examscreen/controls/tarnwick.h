// CTarnwick: the outside typing control. Its members have only dispatch
// ids; the names here say what the exam screen passes. When a typing
// question is shown the calls come in the order SetCandidateNumber,
// SetPaperKey, SetQuestionRtf, SetTypingMinutes, SetPaperFolder, Show.
#pragma once

#include "client/examscreen/controls/control_wnd.h"

namespace velmora::examscreen {

class CTarnwick : public CControlWnd {
 public:
  enum : DispId {
    kShow = 1, kSetQuestionRtf = 2, kSetTypingMinutes = 3, kHandIn = 4, kSetPaperKey = 5,
    kSetCandidateNumber = 6, kStartTyping = 10, kExitTyping = 12, kQuestionShown = 13,
    kPrepareStart = 14, kSetPaperFolder = 15, kIsStartEnabled = 16,
  };
  const char* GetRuntimeClassName() const override { return "CTarnwick"; }
  const char* GetClsid() const override;

  void Show();                                  // 1: last call of a typing question
  void SetQuestionRtf(const std::string& rtf);  // 2
  void SetTypingMinutes(const std::string& minutes);  // 3: decimal text
  void HandIn();                                // 4: hand-in and close of the screen
  void SetPaperKey(int32_t key);                // 5
  void SetCandidateNumber(const std::string& number);  // 6: first call
  void StartTyping();                           // 10: QUIZ_START, after 14
  void ExitTyping(int16_t noConfirmation);      // 12: 0 confirmed, 1 no confirmation asked
  void QuestionShown();                         // 13: screen opened, any question shown
  void PrepareStart();                          // 14
  void SetPaperFolder(const std::string& folder);  // 15
  int16_t IsStartEnabled();                     // 16: non-zero shows and enables QUIZ_START
};

}  // namespace velmora::examscreen
