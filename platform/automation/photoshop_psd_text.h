// The facts of a PSD text layer, from its type tool block ('TySh'): the
// text (the descriptor's 'Txt '), and from its engine data the font of the
// first style run (a PostScript name from the font set), its size (scaled
// by the layer's vertical transform) and its fill colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/photoshop_model.h"

namespace platform::automation::photoshop {

// nullopt with *error when the block cannot be read; a readable block
// whose engine data lacks a fact leaves that fact at its default.
std::optional<TextItemModel> ReadTypeTool(std::string_view block, std::string* error);

// UTF-16 big-endian code units as GBK (characters GBK lacks become '?').
std::string Utf16BeToGbk(std::string_view bytes);

}  // namespace platform::automation::photoshop
