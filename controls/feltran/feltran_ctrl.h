// CFeltranCtrl: the rich-text editor control. A thin shell around one
// editor window (CRichEditorWnd) that fills it; its dispatch members, ids 1
// to 21 and the About box (-552), forward to that window:
//   1 GetRtf(out)  2 SetRtf(in)  3 Save(in/out)  4 Load(in/out)
//   5 AppendRtf(drtf in/out, srtf)  6 ShowRuler  7 ShowToolbar
//   8 InsertPicture  9 InsertObject(ProgID)  10 InsertTable  11 SetReadOnly
//   12 GetReadOnly  13 CountBlank  14 ClearRtf  15 SetTxt(in)  16 GetTxt(out)
//   17 SetBkGnd(OLE colour)  18 GetSelTxt(out)  19 InsertTxt(in)
//   20 SetSel(start, end)  21 FindText(text)
// Texts are GBK text Variants; out-arguments are replaced in the argument
// list. A missing (or null) argument of GetRtf and SetRtf is the null
// pointer: result 1. Nothing else reports errors beyond its result.
#pragma once

#include <QColor>

#include <cstdint>

#include "platform/controlhost/hosted_control.h"

namespace feltran {

class CRichEditorWnd;

class CFeltranCtrl : public platform::com::HostedControl {
 public:
  static constexpr int kEditorId = 100;

  explicit CFeltranCtrl(QWidget* parent);

  CRichEditorWnd* editor() const { return editor_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AddMembers();

  CRichEditorWnd* editor_;
};

// An OLE colour as RGB: 0x00BBGGRR, or a system colour for 0x800000nn.
QColor TranslateOleColour(uint32_t oleColour);

}  // namespace feltran
