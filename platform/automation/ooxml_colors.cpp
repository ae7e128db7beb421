/*
 * Converts colour texts, theme parts and palette indexes into RGB numbers with red in the low
 * byte. Texts and the tables here are written with red in the high byte, so they pass through
 * FromHex, which swaps the order. ReadTheme starts from DefaultTheme and overwrites the slots it
 * can read, and Theme::ByName then looks a slot up by name. No state is kept between calls.
 */
#include "platform/automation/ooxml_colors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform::automation::ooxml {

namespace {

int32_t FromRgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

// Position 0 holds ColorIndex 1. Some colours occur twice, such as 0x000080 at indexes 11 and 25,
// so a colour does not name a single index.
constexpr std::array<uint32_t, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// 0xFF8000 gives 255 + 128 * 256 + 0 = 33023.
int32_t FromHex(uint32_t rrggbb) { return FromRgb((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

}  // namespace

std::optional<int32_t> RgbNumber(std::string_view hex) {
  if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
  // The leading alpha pair is dropped unread, so its two characters are not checked to be hex
  // digits.
  if (hex.size() == 8) hex.remove_prefix(2);
  uint32_t v = 0;
  for (char ch : hex) {
    int d;
    if (ch >= '0' && ch <= '9') d = ch - '0';
    else if (ch >= 'a' && ch <= 'f') d = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') d = ch - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return FromHex(v);
}

// Converts to hue, saturation and lightness, moves the lightness alone, and converts back. Black
// with tint 0.5 goes from lightness 0 to 0.5, and each channel becomes 127.5 rounded to 128,
// giving 8421504.
int32_t ApplyTint(int32_t rgb, double tint) {
  if (tint == 0) return rgb;
  double r = (rgb & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = ((rgb >> 16) & 0xFF) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double h = 0, s = 0, l = (mx + mn) / 2;
  // Greys skip this block, since d would be 0 and the hue divides by it; their saturation stays 0
  // and the way back uses the lightness for all three channels.
  if (mx != mn) {
    double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The 6 keeps the hue from going negative when blue exceeds green; after the division by 6
    // below, h lies within 0..1.
    if (mx == r) h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g) h = (b - r) / d + 2;
    else h = (r - g) / d + 4;
    h /= 6;
  }
  // A negative tint scales towards black and a positive one towards white: -1 gives lightness 0,
  // and 1 gives 1.
  l = tint < 0 ? l * (1 + tint) : l * (1 - tint) + tint;
  // Gives one channel from its place t on the colour circle. Red and blue are asked for a third of
  // a turn either side of h, which can leave 0..1, hence the wrap first.
  auto hue = [](double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
  };
  double nr = l, ng = l, nb = l;
  if (s != 0) {
    double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double p = 2 * l - q;
    nr = hue(p, q, h + 1.0 / 3);
    ng = hue(p, q, h);
    nb = hue(p, q, h - 1.0 / 3);
  }
  auto to8 = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
  return FromRgb(to8(nr), to8(ng), to8(nb));
}

int32_t Theme::ByName(std::string_view name) const {
  static constexpr std::array<std::string_view, 12> kNames = {"dk1",     "lt1",     "dk2",     "lt2",
                                                              "accent1", "accent2", "accent3", "accent4",
                                                              "accent5", "accent6", "hlink",   "folHlink"};
  if (name == "tx1") name = "dk1";
  if (name == "bg1") name = "lt1";
  if (name == "tx2") name = "dk2";
  if (name == "bg2") name = "lt2";
  // The position in kNames is the position in colors, so this list, the one in ReadTheme and the
  // table in DefaultTheme must keep the same order.
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return colors[i];
  return 0;
}

Theme DefaultTheme() {
  Theme t;
  const uint32_t office[12] = {0x000000, 0xFFFFFF, 0x1F497D, 0xEEECE1, 0x4F81BD, 0xC0504D,
                               0x9BBB59, 0x8064A2, 0x4BACC6, 0xF79646, 0x0000FF, 0x800080};
  for (size_t i = 0; i < 12; ++i) t.colors[i] = FromHex(office[i]);
  return t;
}

Theme ReadTheme(const Node* themeRoot) {
  Theme t = DefaultTheme();
  Node* scheme = Path(themeRoot, "themeElements/clrScheme");
  if (!scheme) return t;
  static constexpr std::array<std::string_view, 12> kNames = {"dk1",     "lt1",     "dk2",     "lt2",
                                                              "accent1", "accent2", "accent3", "accent4",
                                                              "accent5", "accent6", "hlink",   "folHlink"};
  for (size_t i = 0; i < kNames.size(); ++i) {
    Node* entry = Child(scheme, kNames[i]);
    if (!entry) continue;
    // An entry with an srgbClr is settled by it: if its value is no colour, the default stays and
    // sysClr is not tried.
    if (Node* srgb = Child(entry, "srgbClr")) {
      if (auto v = RgbNumber(AttrOr(srgb, "val", ""))) t.colors[i] = *v;
    } else if (Node* sys = Child(entry, "sysClr")) {
      if (auto v = RgbNumber(AttrOr(sys, "lastClr", ""))) t.colors[i] = *v;
    }
  }
  return t;
}

int32_t PaletteColor(int32_t index) {
  if (index < 1 || index > 56) return 0;
  return FromHex(kPalette[index - 1]);
}

int32_t NearestPaletteIndex(int32_t rgb) {
  int best = 1;
  long bestDistance = -1;
  for (int i = 1; i <= 56; ++i) {
    int32_t c = PaletteColor(i);
    long dr = (c & 0xFF) - (rgb & 0xFF), dg = ((c >> 8) & 0xFF) - ((rgb >> 8) & 0xFF),
         db = ((c >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    // The strict comparison keeps the lowest index on a tie, so the colour 0x000080 gives 11 and
    // not 25.
    if (bestDistance < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

}  // namespace platform::automation::ooxml
