// Reads a PSD file (Photoshop's own format, version 1) into the image
// editor's document model: the canvas size and resolution, and the layer
// tree: art layers and layer sets (groups, from their section divider
// records) with their own layers, top first. For every layer its name (the
// Unicode name when the file has one), opacity, fill opacity, blend mode,
// visibility and bounds: those of its non-transparent pixels, as the editor
// reports them (from the transparency channel; the record's rectangle for a
// layer without one or with data this reader does not decode; all zero for
// a layer with no pixel left), a set's the union of its layers'. For a text
// layer also its text, font (the PostScript name), size and colour from the
// type tool data. Linked layers come from the link groups of the "Layer
// Group information" resource (0x0402: a group id for every layer record,
// layers of one non-zero id are linked), unless "Layer Group(s) Enabled ID"
// (0x0430) turns a record's link off. A file without layer records has one
// layer, the background ("背景"), as the editor shows it.
//
// The file is bounds-checked throughout: a truncated or malformed file
// gives nullopt and a reason, never a read outside the data; so does an
// image resource block without a resource signature ("8BIM", or "MeSa",
// "AgHg", "PHUT", "DCSR" of other writers). A file that ends where its
// image resources end is a document without layer records. An unknown
// blend key or an unreadable text block fails that member of that layer
// only (LayerModel::blendModeError, textError); the rest is read. The file
// is read in pieces by offset: the merged image is never read, channel data
// a row at a time. Large documents (PSB) are refused, and so is a header
// beyond what the format allows (sides of 1 to 30,000, 1 to 56 channels,
// 1, 8, 16 or 32 bits) or a layer record of more than 56 channels. No size
// the file declares is allocated before it is checked against the bytes
// there are; the time taken follows the file's bytes, not the sizes it
// declares (a layer whose pixels go beyond a side's limit keeps its
// record's rectangle).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/photoshop_model.h"
#include "platform/automation/photoshop_psd_source.h"

namespace platform::automation::photoshop {

// The document in the source; nullopt with *error set when its bytes are
// not a PSD file this reader understands. The name and path stay empty.
std::optional<DocumentModel> LoadPsd(PsdSource& source, std::string* error = nullptr);
// The same for bytes in memory.
std::optional<DocumentModel> LoadPsd(std::string_view bytes, std::string* error = nullptr);

}  // namespace platform::automation::photoshop
