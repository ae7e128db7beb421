// CShadeButton: a button whose face is computed: a surface in the button
// colours, optionally tinted, with a texture (noise, shades, bumps,
// brushed metal), and a lighter copy while the pointer is over it.
#pragma once

#include <random>

#include "client/examscreen/widgets/button_st.h"
#include "client/examscreen/widgets/palette_dib.h"

namespace examscreen {

class CShadeButton : public CButtonST {
 public:
  enum ShadeType {
    SHS_NOISE = 0,
    SHS_DIAGSHADE = 1,
    SHS_HSHADE = 2,
    SHS_VSHADE = 3,
    SHS_HBUMP = 4,
    SHS_VBUMP = 5,
    SHS_SOFTBUMP = 6,
    SHS_HARDBUMP = 7,
    SHS_METAL = 8,
  };

  explicit CShadeButton(QWidget* parent = nullptr);

  // Computes the faces for the button's present size.
  void SetShade(int shadeType, uint8_t granularity, uint8_t highlight, uint8_t colouring, COLORREF colour);
  // The texture's random numbers (0 … 32767); the same seed gives the same face.
  void SeedRandom(uint32_t seed) { random_.seed(seed); }

  const CPaletteDib& normalFace() const { return normal_; }
  const CPaletteDib& hoverFace() const { return hover_; }
  const CPaletteDib& pressedFace() const { return pressed_; }
  const CPaletteDib& disabledFace() const { return disabled_; }
  const CPaletteDib& horizontalPattern() const { return hPattern_; }
  const CPaletteDib& verticalPattern() const { return vPattern_; }

 protected:
  void OnDrawBackground(QPainter& painter) override;

 private:
  int Rand() { return static_cast<int>(random_() % 32768); }

  CPaletteDib normal_, pressed_, disabled_, hover_, hPattern_, vPattern_;
  std::minstd_rand random_{1};
};

}  // namespace examscreen
