// CHlRecodeWav: the outside recording control of the recording panel.
#pragma once

#include "client/examscreen/controls/control_wnd.h"

namespace velmora::examscreen {

class CHlRecodeWav : public CControlWnd {
 public:
  enum : DispId { kSetRecordFile = 1 };
  const char* GetRuntimeClassName() const override { return "CHlRecodeWav"; }
  const char* GetClsid() const override;

  // 1: the recording's file name (a text reference), when the panel opens.
  void SetRecordFile(std::string& fileName);
};

}  // namespace velmora::examscreen
