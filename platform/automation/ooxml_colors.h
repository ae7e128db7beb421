// Colours of OOXML files as the Office applications report them: RGB
// numbers (red + green*256 + blue*65536) from "FFRRGGBB" texts, theme
// colours with a tint, and the spreadsheet's 56-colour palette for
// ColorIndex.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/ooxml_xml.h"

namespace platform::automation::ooxml {

// "RRGGBB" or "AARRGGBB" → the RGB number; nullopt when it is no colour.
std::optional<int32_t> RgbNumber(std::string_view hex);
// The colour with a tint (-1 .. 1) applied as the applications do (in HLS).
int32_t ApplyTint(int32_t rgb, double tint);

// The theme's twelve colours (dk1, lt1, dk2, lt2, accent1..6, hlink,
// folHlink) as RGB numbers, from a theme part; Office's default theme when
// the part is absent or unreadable.
struct Theme {
  std::array<int32_t, 12> colors{};
  // By scheme name ("accent1", "tx1" = dk1, "bg1" = lt1, ...); black when unknown.
  int32_t ByName(std::string_view name) const;
};
Theme DefaultTheme();
Theme ReadTheme(const Node* themeRoot);

// The spreadsheet's palette: ColorIndex 1..56 → RGB number.
int32_t PaletteColor(int32_t index);
// The palette index of an RGB number: the exact entry, else the nearest.
int32_t NearestPaletteIndex(int32_t rgb);

}  // namespace platform::automation::ooxml
