// CGradientProgress: the progress bar drawn as a bevelled blue bar.
//
// A progress control (range, position clamped to it) that is also the ui
// layer's ProgressBar, so modal jobs can drive it. Horizontal by default;
// the vertical style fills from the bottom. Painting goes through an
// off-screen image, copied in one step.
#pragma once

#include <QImage>
#include <QWidget>

#include "client/examscreen/widgets/colorref.h"
#include "platform/ui/ui.h"

namespace examscreen {

class CGradientProgress : public QWidget, public platform::ui::ProgressBar {
 public:
  explicit CGradientProgress(QWidget* parent = nullptr, bool vertical = false);

  void SetRange(int32_t lower, int32_t upper) override;
  void SetPos(int32_t pos) override;
  int32_t GetPos() const override { return pos_; }
  int32_t PixelWidth() const override { return width(); }
  void Redraw() override { update(); }
  void GetRange(int32_t& lower, int32_t& upper) const { lower = lower_, upper = upper_; }

  // The colours, derived once from the bar colour.
  struct Colours {
    COLORREF base, light1, light2, light3, dark1, dark2, shadow1, shadow2, shadow3;
  };
  const Colours& colours() const { return colours_; }
  static COLORREF Lighten(COLORREF c);
  static COLORREF Darken(COLORREF c);

  // What a paint shows, at the given size.
  QImage Render(QSize size) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void RenderHorizontal(QImage& image, int length) const;

  static constexpr COLORREF kBarColour = 0xFF0000;  // pure blue
  Colours colours_;
  bool vertical_;
  int32_t lower_ = 0, upper_ = 100, pos_ = 0;
};

}  // namespace examscreen
