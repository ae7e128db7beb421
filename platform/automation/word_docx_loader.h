// Reads a docx document (Office Open XML word processing) into the
// document model: the body's text with Word's character positions, every
// run's effective font (document defaults, then the paragraph style chain,
// the character style chain and the run's own properties) and every
// paragraph's effective format, tables with their cells, sizes, vertical
// alignment and borders (table style, table and cell borders), inline and
// floating drawings and text boxes, and each section's page setup with its
// primary and first-page header and footer texts.
//
// Files are read with the limits of ooxml_package.h; a file that is no
// docx, lacks its main part, or has unsafe XML gives nullopt and a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/word_model.h"

namespace platform::automation::word {

std::optional<DocumentModel> LoadDocx(std::string_view bytes, std::string* error = nullptr);

}  // namespace platform::automation::word
