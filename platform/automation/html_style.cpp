/*
 * Turns the text of an inline style into an ordered list of name and value pairs, and answers
 * questions from that list. ParseInlineStyle builds the list with lower-case names; StyleCssText
 * writes it back as text, and StyleValue looks up one property, the last one written winning.
 * InlineStyleBox combines such lookups with CssPixels to work out a position and size in whole
 * pixels. Colours take a separate path: NormaliseColour tries the name table, then the short
 * hexadecimal form, then the lenient legacy rules. The functions keep no state between calls.
 */
#include "platform/automation/html_style.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text/text.h"

namespace platform::automation::html {

namespace {

// Strips blanks and all control characters from both ends. The unsigned casts matter: where char
// is signed, bytes from 0x80 up would compare as negative and be cut off as blanks. The result
// points into the caller's text, so it must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The browser's colour names (lower case) and their values.
struct NamedColourRow {
  const char* name;
  // Six lower-case hexadecimal digits without the "#", which NamedColour puts in front.
  const char* value;
};
constexpr NamedColourRow kColourNames[] = {
    {"aliceblue", "f0f8ff"}, {"antiquewhite", "faebd7"}, {"aqua", "00ffff"}, {"aquamarine", "7fffd4"},
    {"azure", "f0ffff"}, {"beige", "f5f5dc"}, {"bisque", "ffe4c4"}, {"black", "000000"},
    {"blanchedalmond", "ffebcd"}, {"blue", "0000ff"}, {"blueviolet", "8a2be2"}, {"brown", "a52a2a"},
    {"burlywood", "deb887"}, {"cadetblue", "5f9ea0"}, {"chartreuse", "7fff00"}, {"chocolate", "d2691e"},
    {"coral", "ff7f50"}, {"cornflowerblue", "6495ed"}, {"cornsilk", "fff8dc"}, {"crimson", "dc143c"},
    {"cyan", "00ffff"}, {"darkblue", "00008b"}, {"darkcyan", "008b8b"}, {"darkgoldenrod", "b8860b"},
    {"darkgray", "a9a9a9"}, {"darkgreen", "006400"}, {"darkkhaki", "bdb76b"}, {"darkmagenta", "8b008b"},
    {"darkolivegreen", "556b2f"}, {"darkorange", "ff8c00"}, {"darkorchid", "9932cc"}, {"darkred", "8b0000"},
    {"darksalmon", "e9967a"}, {"darkseagreen", "8fbc8f"}, {"darkslateblue", "483d8b"},
    {"darkslategray", "2f4f4f"}, {"darkturquoise", "00ced1"}, {"darkviolet", "9400d3"},
    {"deeppink", "ff1493"}, {"deepskyblue", "00bfff"}, {"dimgray", "696969"}, {"dodgerblue", "1e90ff"},
    {"firebrick", "b22222"}, {"floralwhite", "fffaf0"}, {"forestgreen", "228b22"}, {"fuchsia", "ff00ff"},
    {"gainsboro", "dcdcdc"}, {"ghostwhite", "f8f8ff"}, {"gold", "ffd700"}, {"goldenrod", "daa520"},
    {"gray", "808080"}, {"grey", "808080"}, {"green", "008000"}, {"greenyellow", "adff2f"},
    {"honeydew", "f0fff0"}, {"hotpink", "ff69b4"}, {"indianred", "cd5c5c"}, {"indigo", "4b0082"},
    {"ivory", "fffff0"}, {"khaki", "f0e68c"}, {"lavender", "e6e6fa"}, {"lavenderblush", "fff0f5"},
    {"lawngreen", "7cfc00"}, {"lemonchiffon", "fffacd"}, {"lightblue", "add8e6"}, {"lightcoral", "f08080"},
    {"lightcyan", "e0ffff"}, {"lightgoldenrodyellow", "fafad2"}, {"lightgreen", "90ee90"},
    {"lightgrey", "d3d3d3"}, {"lightgray", "d3d3d3"}, {"lightpink", "ffb6c1"}, {"lightsalmon", "ffa07a"},
    {"lightseagreen", "20b2aa"}, {"lightskyblue", "87cefa"}, {"lightslategray", "778899"},
    {"lightsteelblue", "b0c4de"}, {"lightyellow", "ffffe0"}, {"lime", "00ff00"}, {"limegreen", "32cd32"},
    {"linen", "faf0e6"}, {"magenta", "ff00ff"}, {"maroon", "800000"}, {"mediumaquamarine", "66cdaa"},
    {"mediumblue", "0000cd"}, {"mediumorchid", "ba55d3"}, {"mediumpurple", "9370db"},
    {"mediumseagreen", "3cb371"}, {"mediumslateblue", "7b68ee"}, {"mediumspringgreen", "00fa9a"},
    {"mediumturquoise", "48d1cc"}, {"mediumvioletred", "c71585"}, {"midnightblue", "191970"},
    {"mintcream", "f5fffa"}, {"mistyrose", "ffe4e1"}, {"moccasin", "ffe4b5"}, {"navajowhite", "ffdead"},
    {"navy", "000080"}, {"oldlace", "fdf5e6"}, {"olive", "808000"}, {"olivedrab", "6b8e23"},
    {"orange", "ffa500"}, {"orangered", "ff4500"}, {"orchid", "da70d6"}, {"palegoldenrod", "eee8aa"},
    {"palegreen", "98fb98"}, {"paleturquoise", "afeeee"}, {"palevioletred", "db7093"},
    {"papayawhip", "ffefd5"}, {"peachpuff", "ffdab9"}, {"peru", "cd853f"}, {"pink", "ffc0cb"},
    {"plum", "dda0dd"}, {"powderblue", "b0e0e6"}, {"purple", "800080"}, {"red", "ff0000"},
    {"rosybrown", "bc8f8f"}, {"royalblue", "4169e1"}, {"saddlebrown", "8b4513"}, {"salmon", "fa8072"},
    {"sandybrown", "f4a460"}, {"seagreen", "2e8b57"}, {"seashell", "fff5ee"}, {"sienna", "a0522d"},
    {"silver", "c0c0c0"}, {"skyblue", "87ceeb"}, {"slateblue", "6a5acd"}, {"slategray", "708090"},
    {"snow", "fffafa"}, {"springgreen", "00ff7f"}, {"steelblue", "4682b4"}, {"tan", "d2b48c"},
    {"teal", "008080"}, {"thistle", "d8bfd8"}, {"tomato", "ff6347"}, {"turquoise", "40e0d0"},
    {"violet", "ee82ee"}, {"wheat", "f5deb3"}, {"white", "ffffff"}, {"whitesmoke", "f5f5f5"},
    {"yellow", "ffff00"}, {"yellowgreen", "9acd32"},
};

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Each part is cut at its first colon, so a value may itself contain colons. Parts without a colon
// or without a name are dropped, while an empty value is kept. Repeated names all stay, in written
// order, because the lookups depend on that order.
StyleDeclarations ParseInlineStyle(std::string_view style) {
  StyleDeclarations out;
  size_t start = 0;
  // The "<=" allows a last pass on an empty part when the text is empty or ends in ";". That part
  // has no colon and adds nothing, and start then moves past the size and ends the loop.
  while (start <= style.size()) {
    size_t end = style.find(';', start);
    if (end == std::string_view::npos) end = style.size();
    std::string_view part = style.substr(start, end - start);
    size_t colon = part.find(':');
    if (colon != std::string_view::npos) {
      std::string_view name = Trim(part.substr(0, colon));
      std::string_view value = Trim(part.substr(colon + 1));
      if (!name.empty()) out.emplace_back(text::LowerAscii(name), std::string(value));
    }
    start = end + 1;
  }
  return out;
}

// Separators go only between declarations: "color:red;top:1px" parsed and written back gives
// "COLOR: red; TOP: 1px".
std::string StyleCssText(const StyleDeclarations& declarations) {
  std::string out;
  for (const auto& [name, value] : declarations) {
    if (!out.empty()) out += "; ";
    out += text::UpperAscii(name) + ": " + value;
  }
  return out;
}

// Maps a script-style name to the style sheet's: "backgroundColor" becomes "background-color". A
// name that already has a hyphen is only lower-cased, otherwise "Margin-Top" would gain extra
// hyphens.
std::string CssPropertyName(std::string_view name) {
  if (name.find('-') != std::string_view::npos) return text::LowerAscii(name);
  std::string out;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// Takes the property in either spelling, but compares it exactly with the stored names, so these
// must be lower case as ParseInlineStyle leaves them. The loop runs to the end on purpose: a later
// duplicate replaces an earlier one.
std::optional<std::string> StyleValue(const StyleDeclarations& declarations, std::string_view property) {
  std::string name = CssPropertyName(property);
  std::optional<std::string> found;
  for (const auto& [n, v] : declarations)
    if (n == name) found = v;
  return found;
}

std::optional<std::string> NamedColour(std::string_view name) {
  std::string lower = text::LowerAscii(name);
  for (const NamedColourRow& row : kColourNames)
    if (lower == row.name) return std::string("#") + row.value;
  return std::nullopt;
}

// Gives an empty string for an empty value or "transparent", else "#" and six lower-case digits.
std::string NormaliseColour(std::string_view value) {
  std::string_view v = Trim(value);
  if (v.empty() || text::EqualsNoCase(v, "transparent")) return {};
  if (std::optional<std::string> named = NamedColour(v)) return *named;
  // This must come before the legacy rules, which would read "#abc" as three one-digit parts and
  // give "#0a0b0c" instead of "#aabbcc".
  if (v.size() == 4 && v[0] == '#' && IsHex(v[1]) && IsHex(v[2]) && IsHex(v[3])) {
    std::string out = "#";
    for (int i = 1; i <= 3; ++i) {
      char c = static_cast<char>(std::tolower(static_cast<unsigned char>(v[i])));
      out += c;
      out += c;
    }
    return out;
  }
  // The legacy rules: at most 128 characters, no leading "#", every other
  // character that is no hexadecimal digit read as 0, padded to a multiple
  // of three and cut into three parts.
  std::string digits(v.substr(0, 128));
  if (!digits.empty() && digits[0] == '#') digits.erase(0, 1);
  for (char& c : digits) c = IsHex(c) ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '0';
  // A lone "#" leaves no digits here; without this step the parts would be empty and the result
  // just "#".
  if (digits.empty()) digits = "0";
  while (digits.size() % 3 != 0) digits += '0';
  size_t length = digits.size() / 3;
  std::string parts[3] = {digits.substr(0, length), digits.substr(length, length), digits.substr(2 * length, length)};
  if (length > 8) {
    for (std::string& p : parts) p = p.substr(length - 8);
    length = 8;
  }
  // Leading zeros go only while all three parts have one, so the parts keep their relative size:
  // "00a00b00c" is cut into 00a, 00b, 00c and ends as "#0a0b0c".
  while (length > 2 && parts[0][0] == '0' && parts[1][0] == '0' && parts[2][0] == '0') {
    for (std::string& p : parts) p.erase(0, 1);
    --length;
  }
  std::string out = "#";
  for (std::string& p : parts) {
    // Longer parts keep their two leading digits: "1234abcd5678" gives "#12ab56".
    if (p.size() > 2) p.resize(2);
    if (p.size() == 1) p = "0" + p;
    out += p;
  }
  return out;
}

// Converts a number with an absolute unit: "12pt" is 12 * 96 / 72 = 16. Text without a leading
// number, such as "auto", and units outside the table, such as "%" or "em", give no value.
std::optional<double> CssPixels(std::string_view value) {
  std::string v = text::LowerAscii(Trim(value));
  if (v.empty()) return std::nullopt;
  char* end = nullptr;
  double n = std::strtod(v.c_str(), &end);
  if (end == v.c_str()) return std::nullopt;
  std::string unit(Trim(std::string_view(end)));
  struct UnitRow {
    const char* unit;
    double pixels;
  };
  constexpr UnitRow kUnits[] = {{"", 1}, {"px", 1}, {"pt", 96.0 / 72}, {"pc", 16}, {"in", 96}, {"cm", 96 / 2.54},
                                {"mm", 96 / 25.4}};
  for (const UnitRow& u : kUnits)
    if (unit == u.unit) return n * u.pixels;
  return std::nullopt;
}

InlineBox InlineStyleBox(const StyleDeclarations& declarations) {
  auto pixels = [&](const char* property) {
    std::optional<std::string> v = StyleValue(declarations, property);
    std::optional<double> p = v ? CssPixels(*v) : std::nullopt;
    return p ? *p : 0.0;
  };
  // Rounds halves away from zero, and clamps before the cast because converting a double beyond
  // the int32_t range is undefined.
  auto whole = [](double d) {
    d = std::round(d);
    return static_cast<int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
  };
  // The padding shorthand gives one to four sides (top, right, bottom,
  // left); a side of its own written later wins.
  double padding[4] = {0, 0, 0, 0};  // top, right, bottom, left
  // Walks the declarations in written order, so a later shorthand also overrides an earlier single
  // side.
  for (const auto& [name, value] : declarations) {
    static constexpr const char* kSides[] = {"padding-top", "padding-right", "padding-bottom", "padding-left"};
    if (name == "padding") {
      std::vector<double> v;
      std::string s(value);
      for (size_t at = 0; at < s.size();) {
        size_t end = s.find_first_of(" \t", at);
        if (end == std::string::npos) end = s.size();
        // An unusable entry counts as 0 but keeps its place, so the entries after it still reach
        // the right sides.
        if (end > at) v.push_back(CssPixels(std::string_view(s).substr(at, end - at)).value_or(0.0));
        at = end + 1;
      }
      if (v.empty() || v.size() > 4) continue;
      // The three steps build on each other: {1, 2} grows to {1, 2, 1} and then {1, 2, 1, 2}, so
      // left copies right and bottom copies top.
      if (v.size() == 1) v.push_back(v[0]);
      if (v.size() == 2) v.push_back(v[0]);
      if (v.size() == 3) v.push_back(v[1]);
      for (int k = 0; k < 4; ++k) padding[k] = v[static_cast<size_t>(k)];
    }
    for (int k = 0; k < 4; ++k)
      if (name == kSides[k]) padding[k] = CssPixels(value).value_or(0.0);
  }
  InlineBox box;
  std::string position = text::LowerAscii(StyleValue(declarations, "position").value_or(""));
  // Without one of these positions, left and top are ignored and the box keeps its initial
  // offsets.
  if (position == "absolute" || position == "fixed") {
    box.offsetLeft = whole(pixels("left"));
    box.offsetTop = whole(pixels("top"));
  }
  // Padding is added outside the declared width: "width:100px;padding:5px 10px" gives 100 + 10 +
  // 10 = 120. A negative width counts as 0 before the padding is added.
  if (StyleValue(declarations, "width"))
    box.clientWidth = whole(std::max(0.0, pixels("width")) + padding[3] + padding[1]);
  if (StyleValue(declarations, "height"))
    box.clientHeight = whole(std::max(0.0, pixels("height")) + padding[0] + padding[2]);
  return box;
}

}  // namespace platform::automation::html
