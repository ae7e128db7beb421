// CSegmentDisplay: a short text shown as lit and unlit segments, like an
// LCD or LED clock, scaled to the control (proportionally and centred with
// style bit 4). Off segments are always drawn, in the off colours. Texts
// are GBK; characters without a cell are skipped.
#pragma once

#include <QImage>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "client/examscreen/widgets/colorref.h"
#include "client/examscreen/widgets/segment_char.h"

namespace examscreen {

class CSegmentDisplay : public QWidget {
 public:
  explicit CSegmentDisplay(QWidget* parent = nullptr);

  void SetText(std::string_view text);
  void SetColours(COLORREF off, COLORREF on);
  void SetBackColour(COLORREF colour);
  // False, changing nothing, when remove and add share a bit.
  bool ModifyDisplayStyle(int remove, int add);

  const std::string& text() const { return text_; }
  int style() const { return style_; }
  COLORREF offColour() const { return off_; }
  COLORREF onColour() const { return on_; }
  COLORREF backColour() const { return back_; }
  // The cells for the present text and style (rebuilt when modified).
  const std::vector<CSegmentChar>& Characters();
  // How often a change asked for a repaint.
  int repaintRequests() const { return repaints_; }

  // What a paint shows at the given size.
  QImage Render(QSize size);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RequestRepaint();
  void Rebuild();

  std::string text_ = "EMPTY";
  bool modified_ = true;
  std::vector<CSegmentChar> chars_;
  COLORREF off_ = RGB(0, 52, 0), on_ = RGB(0, 255, 0), back_ = RGB(0, 0, 0);
  int style_ = kSegmentStyleProportional;
  int repaints_ = 0;
};

}  // namespace examscreen
