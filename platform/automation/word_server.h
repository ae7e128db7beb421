// The simulated word processors as automation servers: "Word.Application"
// and "Wps.Application" serve the same objects over their own running
// application (word_model.h): application, documents, document, range,
// font, paragraph format and shading, paragraphs, tables, rows, columns,
// cells, borders, shapes (wrap format, text frame), inline shapes,
// sections, headers and footers, page setup.
//
// Members are reached by name; those whose dispatch ids callers fix have
// those ids (page setup 100-124 and the WPS-only 257, 261-269, paragraph
// format 124-133, the WPS table's rows 118 and columns 119, its cell's
// 6, 7, 1024 and 1104). A read over a range whose characters or
// paragraphs differ gives wdUndefined (9999999), or "" for a text, as the
// word processor does; flags read -1 or 0. Documents.Open reads docx files
// (a legacy .doc is converted first, office_convert.h); a file it cannot
// read raises Error (kErrorException, "cannot open ...").
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::word {

inline constexpr char kWordProgId[] = "Word.Application";
inline constexpr char kWpsProgId[] = "Wps.Application";

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers();

}  // namespace platform::automation::word
