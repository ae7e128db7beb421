// CFeltran: the rich-text editor control (question editor and answer
// boxes). Text references are GBK texts the control may replace.
#pragma once

#include "client/examscreen/controls/control_wnd.h"

namespace velmora::examscreen {

class CFeltran : public CControlWnd {
 public:
  enum : DispId {
    kGetRtf = 1, kSetRtf = 2, kAppendRtf = 5, kShowRuler = 6, kShowToolbar = 7, kSetReadOnly = 11,
    kClearRtf = 14, kSetBkGnd = 17, kGetSelTxt = 18, kInsertTxt = 19, kSetSel = 20, kFindText = 21,
  };
  const char* GetRuntimeClassName() const override { return "CFeltran"; }
  const char* GetClsid() const override;

  int16_t GetRtf(std::string& rtf);
  int16_t SetRtf(std::string& rtf);
  bool AppendRtf(std::string& srtf, std::string& drtf);
  void ShowRuler(bool show);
  void ShowToolbar(bool show);
  void SetReadOnly(bool readOnly);
  void ClearRtf();
  void SetBkGnd(int32_t colour);
  void GetSelTxt(std::string& text);
  void InsertTxt(std::string& text);
  void SetSel(int32_t start, int32_t end);
  int32_t FindText(const std::string& text);
};

}  // namespace velmora::examscreen
