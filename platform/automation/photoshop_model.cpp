/*
 * Keeps the one editor state that the automation objects read and change, and offers helpers that
 * add layers, link them and convert pixels to ruler units.
 */
#include "platform/automation/photoshop_model.h"

namespace platform::automation::photoshop {

EditorModel& RunningEditor() {
  static EditorModel editor;
  return editor;
}

// Assigns in place, so references taken from RunningEditor stay valid.
void ResetRunningEditor() { RunningEditor() = EditorModel(); }

std::shared_ptr<LayerModel> AddLayer(DocumentModel& document, std::string name, int32_t kind) {
  auto layer = std::make_shared<LayerModel>();
  layer->name = std::move(name);
  layer->kind = kind;
  if (kind == kTextLayer) layer->text = TextItemModel();
  // A new layer covers the whole document, in pixels.
  layer->bounds = {0, 0, document.width, document.height};
  document.layers.push_back(layer);
  return layer;
}

void LinkLayers(const std::shared_ptr<LayerModel>& a, const std::shared_ptr<LayerModel>& b) {
  a->linked.push_back(b);
  b->linked.push_back(a);
}

double PixelsToUnits(double pixels, int32_t units, double resolution) {
  // Keeps the divisions below defined: 144 pixels at resolution 0 give 2 inches.
  if (resolution <= 0) resolution = 72;
  switch (units) {
    case kUnitInches: return pixels / resolution;
    case kUnitCentimeters: return pixels / resolution * 2.54;
    case kUnitMillimeters: return pixels / resolution * 25.4;
    case kUnitPoints: return pixels / resolution * 72;
    default: return pixels;
  }
}

}  // namespace platform::automation::photoshop
