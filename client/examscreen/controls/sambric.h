// CSambric: the media player control of the listening panel.
#pragma once

#include "client/examscreen/controls/control_wnd.h"

namespace velmora::examscreen {

class CSambric : public CControlWnd {
 public:
  enum : DispId { kSetFileFlag = 1, kToPlayFileName = 2, kGetMeidaStat = 3, kSetPlayFlag = 4 };
  const char* GetRuntimeClassName() const override { return "CSambric"; }
  const char* GetClsid() const override;

  // false: the file lies in the system's media container and is decoded
  // before playing.
  void SetFileFlag(bool plainFile);
  void ToPlayFileName(std::string& path);
  void SetPlayFlag(bool flag, int16_t value);
  // The player's state: 3 while the media plays.
  int16_t GetMeidaStat();
};

}  // namespace velmora::examscreen
