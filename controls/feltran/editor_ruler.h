// CEditorRuler: the 26-pixel strip between toolbar and edit with a
// centimetre scale from the text's left edge and a mark per tab stop. It
// only draws and reports the mouse; the editor window owns the tab stops
// and the drag (the two talk through the two callbacks below, sent calls).
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

namespace feltran {

class CEditorRuler : public QWidget {
 public:
  static constexpr int kHeight = 26;
  static constexpr int kId = 11;

  explicit CEditorRuler(QWidget* parent);

  // Action 1 button down, 0 button up, 2 move; position in ruler coordinates.
  std::function<void(int action, QPoint position)> onTrack;
  // The edit's horizontal scroll position.
  std::function<int()> scrollPosition;

  void SetMargin(int pixels);
  void SetTabStops(const std::vector<int>& pixels) { tabs_ = pixels; }
  int margin() const { return margin_; }
  int pixelsPerInch() const { return pixelsPerInch_; }
  const std::vector<int>& tabStops() const { return tabs_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  int margin_ = 0;
  int unitMode_ = 1;  // centimetres
  int pixelsPerInch_ = 96;
  std::vector<int> tabs_;
};

}  // namespace feltran
