/*
 * Computes a textured button face as palette indices and paints it. SetShade() builds one colour
 * ramp from shadow over face to highlight, tints it, writes an index for each pixel according to
 * the shade type, and then derives the other faces from that surface. OnDrawBackground() only
 * picks a finished face, so SetShade() has to run after the button has its size, and again when
 * the size changes. The noise comes from the seeded generator, so seeding belongs before
 * SetShade().
 */
#include "client/examscreen/widgets/shade_button.h"

#include <algorithm>

namespace examscreen {

CShadeButton::CShadeButton(QWidget* parent) : CButtonST(parent) {}

void CShadeButton::SetShade(int shadeType, uint8_t granularity, uint8_t highlight, uint8_t colouring,
                            COLORREF colour) {
  const int W = width(), H = height();
  const int g = granularity;
  hPattern_.Create(W > 0 ? W : 1, 1, 8);
  vPattern_.Create(1, H > 0 ? H : 1, 8);
  normal_.Create(W, H, 8);  // nothing to draw on an empty window

  // Shadow → face → highlight over the 256 entries.
  const COLORREF S = GetSysColor(COLOR_BTNSHADOW), F = GetSysColor(COLOR_BTNFACE),
                 L = GetSysColor(COLOR_BTNHIGHLIGHT);
  auto mix = [](COLORREF a, COLORREF b, int i, auto channel) { return (channel(a) * (128 - i) + channel(b) * i) / 128; };
  // Entry 0 is the shadow, 127 almost the face and 255 the highlight. Both loops write entry 128;
  // the second wins, leaving it one step from the face towards the highlight. Textures can
  // therefore treat 128 as the plain face.
  for (CPaletteDib* dib : {&normal_, &hPattern_, &vPattern_}) {
    for (int i = 0; i <= 128; ++i)
      dib->SetPaletteIndex(i, mix(S, F, i, GetRValue), mix(S, F, i, GetGValue), mix(S, F, i, GetBValue));
    for (int i = 1; i <= 128; ++i)
      dib->SetPaletteIndex(127 + i, mix(F, L, i, GetRValue), mix(F, L, i, GetGValue), mix(F, L, i, GetBValue));
  }
  // The tint goes in before the cloning below, so the other faces start from the tinted surface;
  // the two patterns stay untinted.
  normal_.BlendPalette(colour, colouring);

  for (int i = 0; i < hPattern_.width(); ++i) hPattern_.bits()[i] = (i & 1) ? 255 : 0;
  for (int j = 0; j < vPattern_.height(); ++j) vPattern_.bits()[j * vPattern_.lineWidth()] = (j & 1) ? 255 : 0;

  // The textures divide by W and H, so they may run only when the surface has pixels.
  if (normal_.bits()) {
    uint8_t* bits = normal_.bits();
    const int line = normal_.lineWidth();
    // Noise spreads around zero: for g = 8 the divisor is 32767 / 16 = 2047, giving 0 to 16 and,
    // less g, -8 to 8. The case g = 0 avoids a division by zero and gives 0, or 1 for the single
    // draw 32767.
    auto noise = [&] { return g == 0 ? Rand() / 32767 : Rand() / (32767 / (2 * g)) - g; };
    auto at = [&](int i, int j) -> uint8_t& { return bits[static_cast<size_t>(j) * line + i]; };
    // Keeps g entries free at each end of the ramp for the noise. With g = 8, R is 239 and a shade
    // runs within 8 to 247 before noise.
    const int R = 255 - 2 * g;
    switch (shadeType) {
      case SHS_DIAGSHADE:
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) at(i, j) = static_cast<uint8_t>((R / 2) * j / H + (R / 2) * (W - i) / W + g + noise());
        break;
      case SHS_HSHADE:
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) at(i, j) = static_cast<uint8_t>(g + R * j / H + noise());
        break;
      case SHS_VSHADE:
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) at(i, j) = static_cast<uint8_t>(g + R * (W - i) / W + noise());
        break;
      case SHS_HBUMP:
        for (int j = 0; j < H; ++j) {
          const int e = 255 * j / H - 127;
          // The cube keeps the middle flat near 128 and bends the edges steeply. With g = 8, e =
          // 32 adds only 1, while e = -127 gives -125, scaled to -117, so the index is 11 before
          // noise.
          for (int i = 0; i < W; ++i) at(i, j) = static_cast<uint8_t>((e * e * e / 16384 * (128 - g)) / 128 + 128 + noise());
        }
        break;
      case SHS_VBUMP:
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) {
            const int e = 255 * (W - i) / W - 127;
            at(i, j) = static_cast<uint8_t>((e * e * e / 16384 * (128 - g)) / 128 + 128 + noise());
          }
        break;
      case SHS_SOFTBUMP:
        for (int j = 0; j < H; ++j) {
          const int ea = 255 * j / H - 127;
          const int a = ea * ea * ea / 16384;
          for (int i = 0; i < W; ++i) {
            const int eb = 255 * (W - i) / W - 127;
            const int b = eb * eb * eb / 16384;
            int v = (a + b) * (128 - g) / 128 + 128;
            // Two bumps added together can leave the ramp, so the sum is clamped with room for the
            // noise. For g = 8, a = -125 and b = -119 give -100, which becomes 8.
            v = std::max(v, g);
            v = std::min(v, 255 - g);
            at(i, j) = static_cast<uint8_t>(v + noise());
          }
        }
        break;
      case SHS_HARDBUMP: {
        for (int j = 0; j < H; ++j) {
          const int e = 255 * j / H - 127;
          // The factor is 128 - 2g, not 128 - g, because the frame pass below adds noise to the
          // same pixels a second time.
          for (int i = 0; i < W; ++i)
            at(i, j) = static_cast<uint8_t>((e * e * e / 16384 * ((64 - g) * 2)) / 128 + 128 + noise());
        }
        const int d = std::min(W / 6, 16);
        // A window under six pixels wide (d = 0) or one line high would
        // divide by zero: it keeps the bump without the frame.
        const int quarter = H * H / 4;
        for (int j = 0; j < H; ++j) {
          // A parabola over the rows: the frame has no width at j = 0 and is about d columns wide
          // in the middle. For 110 x 30, d is 16 and t goes from 55 at j = 0 to 39 at j = 15.
          const int t = quarter && d ? (d * j - d * (H / 2)) * (j - H / 2) / quarter + W / 2 - d : 0;
          for (int i = 0; i < W; ++i) {
            const int x = i - W / 2;
            int v = at(i, j);
            if (d) {
              // The right edge falls towards g and the left edge starts at 255 - g, so the sides
              // look lit from the left. With W = 110 and g = 8, column 109 gets 16 and column 0
              // gets 247.
              if (x > t) v = g + 128 * (W - i) / d;
              if (t + x < 0) v = (255 - g) - 128 * i / d;
            }
            at(i, j) = static_cast<uint8_t>(v + noise());
          }
        }
        break;
      }
      case SHS_METAL: {
        normal_.Clear(0);
        const int side = std::min(W, H);
        for (int k = 0; k < 200; ++k) {
          const int x = Rand() / std::max(1, 32767 / W);
          const int y = Rand() / std::max(1, 32767 / H);
          const int n = Rand() / std::max(1, 32767 / side);
          // Scratch values run from 0 to 40, as 32767 / 819 is 40; the 40 taken off in e below
          // reserves that room.
          const uint8_t s = static_cast<uint8_t>(Rand() / 819);
          for (int m = 0; m < n / 2; ++m) {
            if (x - m > 0 && y + m < H) normal_.SetPixelIndex(x - m, y + m, s);
            if (x + m < W && y - m > 0) normal_.SetPixelIndex(W - x + m, y - m, s);
          }
        }
        // Scratch, two gradients and noise must fit one byte. With g = 8, e is 99 and the largest
        // sum is 40 + 99 + 99 + 16 = 254; the noise here runs from 0 to 2g, without the shift by
        // g.
        const int e = (255 - g - g - 40) / 2;
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i)
            at(i, j) = static_cast<uint8_t>(at(i, j) + e * j / H + e * (W - i) / W +
                                            (g == 0 ? Rand() / 32767 : Rand() / (32767 / (2 * g))));
        break;
      }
      default:  // noise, and any type not listed
        for (int j = 0; j < H; ++j)
          for (int i = 0; i < W; ++i) at(i, j) = static_cast<uint8_t>(noise() + 128);
        break;
    }
  }

  disabled_.Clone(normal_);
  hover_.Clone(normal_);
  hover_.BlendPalette(L, highlight);
  pressed_.Clone(hover_);
  update();
}

// Hover decides first: a button held down with the pointer outside shows the normal face. Pressed
// under the pointer, the hover face moves by one pixel to look pushed in.
void CShadeButton::OnDrawBackground(QPainter& painter) {
  if (!hovered())
    normal_.Draw(&painter, 0, 0);
  else if (isDown())
    hover_.Draw(&painter, 1, 1);
  else
    hover_.Draw(&painter, 0, 0);
}

}  // namespace examscreen
