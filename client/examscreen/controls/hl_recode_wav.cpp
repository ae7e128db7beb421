/*
 * Hands the recording's file name to the hosted control and copies back the text the control left
 * in that argument.
 */
#include "client/examscreen/controls/hl_recode_wav.h"

#include "platform/controlhost/system_controls.h"

namespace velmora::examscreen {

const char* CHlRecodeWav::GetClsid() const { return platform::com::controls::kHlRecodeWavClsid; }

void CHlRecodeWav::SetRecordFile(std::string& fileName) {
  std::vector<Variant> args{Variant(fileName)};
  InvokeHelper(kSetRecordFile, args);
  TakeText(args, 0, fileName);
}

}  // namespace velmora::examscreen
