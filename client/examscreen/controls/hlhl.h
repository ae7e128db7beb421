// CHlhl: the answer-area control (answer rows of a question's answer sheet).
#pragma once

#include "client/examscreen/controls/control_wnd.h"

namespace velmora::examscreen {

class CHlhl : public CControlWnd {
 public:
  enum : DispId { kHLAdjustAnswerUI = 1, kHLInitAnswerControl = 2, kFeltranSaveToXml = 5 };
  const char* GetRuntimeClassName() const override { return "CHlhl"; }
  const char* GetClsid() const override;

  int16_t HLAdjustAnswerUI(int32_t topicIndex, int32_t subIndex);
  // sheetPath: the answer sheet's path (a text reference).
  int16_t HLInitAnswerControl(std::string& sheetPath);
  int16_t FeltranSaveToXml();
};

}  // namespace velmora::examscreen
