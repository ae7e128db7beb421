// The simulated presentation application as an automation server
// ("PowerPoint.Application") over the running application's model
// (powerpoint_model.h). Callers reach its members by the dispatch ids the
// application's type library gives (Presentations 2001, Slides 2011, a
// shape's Name 115, ...; a collection's Item is 0) and by name.
//
// Presentations.Open reads pptx files (a legacy .ppt is converted first,
// office_convert.h); a file it cannot read raises Error (kErrorException,
// "cannot open ..."). SaveAs with the web-page format (12) writes the page
// and the presentation's media files into "<name>.files". A text range
// over runs that differ reads -2 (mixed) for a number and "" for a text.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::powerpoint {

inline constexpr char kApplicationProgId[] = "PowerPoint.Application";

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers();

}  // namespace platform::automation::powerpoint
