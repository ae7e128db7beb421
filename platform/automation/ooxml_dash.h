// Custom line dashes of DrawingML (a:custDash) as the nearest preset dash.
//
// A custom dash is a list of dash and space lengths in thousandths of a
// percent of the line's width (a:ds d="300000" sp="100000" is three widths
// of line, one of space). The Office object model knows the presets only,
// so a custom dash reads as the preset whose pattern it is nearest; it never
// reads as solid, since the line was dashed. A round or square cap reaches
// half a line width past each end of every dash, so such a line's dashes
// are drawn a line width longer and its spaces as much shorter than written
// (LibreOffice writes its rounded dashes so).
#pragma once

#include <string_view>
#include <vector>

#include "platform/automation/ooxml_xml.h"

namespace platform::automation::ooxml {

// One dash and the space after it, in the file's units.
struct DashStop {
  double dash = 0, space = 0;
};

// The a:ds stops of an a:custDash element, in order, as drawn with the
// line's cap (a:ln's cap, "rnd", "sq" or "flat"; none is taken as flat,
// as LibreOffice writes its flat-capped dashes).
std::vector<DashStop> DashStops(const Node* custDash, std::string_view cap = "flat");
// The prstDash name ("sysDash", "lgDashDot", ...) nearest the stops;
// "dash" when there are none.
std::string_view NearestPresetDash(const std::vector<DashStop>& stops);

}  // namespace platform::automation::ooxml
