// Reads the designs of forms and reports that Access 2007 and later keep in
// the "MSysAccessStorage" table: the "DirData" stream of the "Forms" and
// "Reports" folders names the objects by the number of their sub-folder,
// and each sub-folder's "Blob" stream holds the design.
//
// A Blob is an 8-byte header (its layout version twice: 0x13 or 0x14)
// followed by one object. An object is a 16-bit type code and its
// properties, then one of: 0xFD (the object ends), 0xFE and one child
// object (an attached label; it ends the parent too), or 0xFF, a 16-bit
// count and that many objects (the form's control defaults and sections, a
// section's controls). In layout 0x13 a property is one code byte whose
// range gives the value's size: 0x00-0x1F none (a switched flag),
// 0x20-0x5F one byte, 0x60-0x7F two, 0x80-0xAF four, 0xB0-0xFC a length
// byte (0xFF: a 16-bit length follows) and that many bytes. In layout 0x14
// each property is a 32-bit code, a 16-bit id, a 32-bit value type, 32 bits
// more and a 32-bit size before its value, and the markers are 32-bit too.
//
// Only what these samples show with certainty is taken, and only from a
// stream that parses to its last byte: texts, each by its property id in
// layout 0x14 (the id is the same for every object type) and by its code
// in layout 0x13 (the codes of an object type are those its properties
// carry in layout 0x14). The form's or report's "RecordSource" (0xDC, id
// 156) and "Caption" (0xDD, id 17); the sections detail, header, footer,
// page header and page footer (types 152-156, numbers 0-4) with their
// "Name" (0xDF, id 20); each control's "ControlType" (its type code),
// "Name" (0xDC, id 20) and, by type, a label's "Caption" (0xDD, id 17), a
// text box's "ControlSource" (0xDD, id 27), "Format" (0xDE, id 38) and
// "StatusBarText" (0xDF, id 135), a combo box's "ControlSource" (0xDD),
// "RowSourceType"/"RowSource" (0xDE/0xDF; by code in both layouts, no
// sample shows their ids) and "StatusBarText" (0xE1, id 135). Absent texts
// are the empty defaults Access gives them. No numeric property is taken
// (widths, colours, fonts, effects), nor a text that controls inherit from
// the form's control defaults (font names): the rules on those cannot be
// read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/access_model.h"

namespace platform::automation::access {

inline constexpr uint16_t kDesignForm = 150;
inline constexpr uint16_t kDesignReport = 151;

// The object names (GBK) of a "DirData" stream with the numbers of their
// sub-folders; false with a message when the stream is malformed.
bool ReadDirData(std::string_view bytes, std::vector<std::pair<std::string, uint32_t>>& out, std::string* error);

// The design of one "Blob" stream; the name is left to the caller. False
// with a message ("cannot read the design: ...") when the stream is not
// one whole object of a known layout; out is untouched then.
bool ReadDesignBlob(std::string_view bytes, uint16_t expectedType, DesignModel& out, std::string* error);

}  // namespace platform::automation::access
