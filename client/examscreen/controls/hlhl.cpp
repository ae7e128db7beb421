/*
 * Forwards the answer-area calls to the hosted control and hands back its answers as 16-bit
 * numbers. A failed call also answers 0, so GetLastStatus is needed to tell it from a real 0.
 */
#include "client/examscreen/controls/hlhl.h"

#include "platform/controlhost/system_controls.h"

namespace velmora::examscreen {

const char* CHlhl::GetClsid() const { return platform::com::controls::kPernock.clsid; }

int16_t CHlhl::HLAdjustAnswerUI(int32_t topicIndex, int32_t subIndex) {
  std::vector<Variant> args{Variant(topicIndex), Variant(subIndex)};
  return CallShort(kHLAdjustAnswerUI, args);
}

int16_t CHlhl::HLInitAnswerControl(std::string& sheetPath) {
  std::vector<Variant> args{Variant(sheetPath)};
  const int16_t result = CallShort(kHLInitAnswerControl, args);
  TakeText(args, 0, sheetPath);
  return result;
}

int16_t CHlhl::FeltranSaveToXml() {
  std::vector<Variant> args;
  return CallShort(kFeltranSaveToXml, args);
}

}  // namespace velmora::examscreen
