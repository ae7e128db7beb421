// The tests' look of a modal window: the marking dialog's, written out
// from its template (the dispatcher's own copy is tested against it there).
#pragma once

#include "platform/ui/modal_dialog.h"

namespace platform::ui {

inline ModalDialog MarkingLook() {
  ModalDialog look;
  look.caption = "答卷处理";
  look.width = 178, look.height = 67;
  look.line = {27, 7, 125, 17};
  look.bar = {7, 31, 164, 11};
  look.notice = "（答卷处理中，请勿操作计算机。）";
  look.noticePlace = {28, 52, 132, 8};
  look.noticeColour = 0x0000FF;
  look.lineFont = LogicalFontSpec{"宋体", 16, 8, 25};
  look.placement = [](int w, int h) { return DialogRect{w / 2 - 180, h - 240, 360, 160}; };
  look.timerMs = 100;
  look.ignoresSystemCommand = [](uint32_t c) { return (c & 0xFFF0) == SC_CLOSE; };
  look.swallowsKey = [](int k) { return k == VK_RETURN || k == VK_ESCAPE; };
  return look;
}

}  // namespace platform::ui
