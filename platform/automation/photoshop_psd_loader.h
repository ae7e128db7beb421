// Reads a PSD file (Photoshop's own format, version 1) into the image
// editor's document model: the canvas size and resolution, and for every
// layer its name (the Unicode name when the file has one), opacity, fill
// opacity, blend mode, visibility and bounds; for a text layer also its
// text, font (the PostScript name), size and colour from the type tool
// data. Layer groups are flattened: their layers join the document's list,
// the group and divider records do not. A file without layer records has
// one layer, the background ("背景"), as the editor shows it.
//
// The file is bounds-checked throughout: a truncated or malformed file
// gives nullopt and a reason, never a read outside the data. Pixel data is
// not decoded. Large documents (PSB) are refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/photoshop_model.h"

namespace platform::automation::photoshop {

// The document in the PSD bytes; nullopt with *error set when the bytes
// are not a PSD file this reader understands. The name and path stay empty.
std::optional<DocumentModel> LoadPsd(std::string_view bytes, std::string* error = nullptr);

}  // namespace platform::automation::photoshop
