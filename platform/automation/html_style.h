// Inline styles and colours as the old browser reports them.
//
// An element's style attribute is a list of declarations "name: value"
// separated by ";" (names without regard to case, the last of a name wins
// when read). The browser's style object names them in camel case
// (marginLeft for margin-left) and writes them back, in cssText and in the
// serialised markup, as "MARGIN-LEFT: 10px; COLOR: red".
//
// Colour attributes (bgcolor, color, ...) read as "#rrggbb" in lower case:
// a colour name of the browser's table, or any other text by the legacy
// colour rules (a "#" dropped, every non-hexadecimal digit read as 0, the
// digits cut into three equal parts, ...). An empty or "transparent" value
// reads as "".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::automation::html {

using StyleDeclarations = std::vector<std::pair<std::string, std::string>>;

// Declarations in written order, names lower case, values trimmed; a
// declaration without ":" or without a name is dropped.
StyleDeclarations ParseInlineStyle(std::string_view style);
// "NAME: value; NAME: value" (no ";" after the last).
std::string StyleCssText(const StyleDeclarations& declarations);
// "marginLeft" -> "margin-left"; names with a dash stay as they are.
std::string CssPropertyName(std::string_view camelOrDashed);
// The value of the last declaration of the property (camel case or dashed),
// nullopt when there is none.
std::optional<std::string> StyleValue(const StyleDeclarations& declarations, std::string_view property);

// A length of an inline style in pixels: a bare number or px, pt, pc, in,
// cm or mm at 96 pixels an inch; nullopt for anything else (percentages,
// em, auto). Leading blanks and a sign are allowed.
std::optional<double> CssPixels(std::string_view value);

// The box an element's inline style gives it, as the browser's offsetLeft,
// offsetTop, clientWidth and clientHeight report it for a layer (an
// absolutely or fixed positioned element placed by left/top within its
// offset parent): left and top only for such an element, the inner size
// from width/height plus the paddings. No layout is made: an element
// without such declarations reads 0.
struct InlineBox {
  int32_t offsetLeft = 0;
  int32_t offsetTop = 0;
  int32_t clientWidth = 0;
  int32_t clientHeight = 0;
};
InlineBox InlineStyleBox(const StyleDeclarations& declarations);

// "#rrggbb", or "" for an empty or transparent colour.
std::string NormaliseColour(std::string_view value);
// The colour of a name of the browser's table ("red", "LightBlue"), any
// case; nullopt when the name is not in the table.
std::optional<std::string> NamedColour(std::string_view name);

}  // namespace platform::automation::html
