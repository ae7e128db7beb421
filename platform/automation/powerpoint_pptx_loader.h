// Reads a pptx presentation (Office Open XML presentation) into the
// presentation model: slide size and first number, slides in order with
// their names, ids, layouts, backgrounds, transitions and shapes (text
// boxes, placeholders, auto shapes, pictures, tables, groups, lines) with
// geometry, fill, line, text frame, paragraphs and runs, click and
// mouse-over actions, and the entrance animations of the timing tree as the
// old animation settings see them (effect, order, click or delay, text unit
// and build, after-effect and dim colour, sound); the master's shapes and background,
// slide-show settings, and the media files (for the web export).
//
// Files are read with the limits of ooxml_package.h; a file that is no
// pptx, lacks a part the presentation names, or has unsafe XML gives
// nullopt and a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/powerpoint_model.h"

namespace platform::automation::powerpoint {

std::optional<PresentationModel> LoadPptx(std::string_view bytes, std::string* error = nullptr);

}  // namespace platform::automation::powerpoint
