// The document model behind the simulated image editor
// ("Photoshop.Application").
//
// One running editor per process (RunningEditor): its version, colours,
// preferences and open documents, which every application object created
// by createObject sees, as automation clients of the real editor share its
// one instance. Tests fill the model in code; the editor's Open fills a
// document from a PSD file (photoshop_psd_loader.h) unless a test put a
// document under that path in `files`.
//
// Sizes and bounds are kept in pixels; the automation objects report them
// in the ruler units of the preferences. Layers are listed top first, as the
// editor numbers them (item 1 is the top layer); a layer set holds its own
// layers the same way.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/photoshop_enums.h"

namespace platform::automation::photoshop {

struct RgbColor {
  double red = 0, green = 0, blue = 0;  // 0 .. 255
};

struct TextItemModel {
  std::string font;      // the PostScript name the editor reports ("SimHei")
  double size = 12;      // points
  std::string contents;  // GBK
  RgbColor color;
};

struct LayerModel {
  int32_t kind = kNormalLayer;
  std::string name;          // GBK
  double opacity = 100;      // percent
  double fillOpacity = 100;  // percent
  int32_t blendMode = kBlendNormal;
  bool visible = true;
  std::array<double, 4> bounds{0, 0, 0, 0};  // left, top, right, bottom (pixels)
  std::optional<TextItemModel> text;          // text layers
  std::vector<std::weak_ptr<LayerModel>> linked;
  // The file's link group this layer belongs to (itself included), shared
  // by its members; its other members are linked layers too.
  std::shared_ptr<const std::vector<std::weak_ptr<LayerModel>>> linkGroup;
  // A layer set (group): its own art layers and sets, top first.
  bool layerSet = false;
  std::vector<std::shared_ptr<LayerModel>> layers;
  // What the file held for this layer but could not be read (empty when
  // read): reading that member fails with this reason.
  std::string blendModeError;
  std::string textError;
};

struct DocumentModel {
  std::string name;  // file name, GBK
  std::string path;  // as opened, GBK
  double width = 0, height = 0;  // pixels
  double resolution = 72;        // pixels per inch
  std::vector<std::shared_ptr<LayerModel>> layers;  // top-level art layers and sets, top first
};

struct JpegSaveOptionsModel {
  bool embedColorProfile = true;  // 'pSEP'
  int32_t formatOptions = 1;      // 'JPOp'
  int32_t matte = 1;              // 'Mtte'
  int32_t quality = 3;            // 'Qlty'
};

struct SaveRecord {
  std::string document;  // the document's name
  std::string path;      // as given to SaveAs
  std::optional<JpegSaveOptionsModel> jpeg;  // when JPEG options were given
};

struct PreferencesModel {
  int32_t rulerUnits = kUnitPixels;
};

struct EditorModel {
  bool installed = true;        // false: createObject fails (no server)
  std::string version = "8.0";  // 'vers'
  int emptyVersionReadings = 0;  // the next n readings of the version give "" (still starting)
  bool userVisible = false;      // 'pUVs'
  RgbColor foreground{0, 0, 0};
  RgbColor background{255, 255, 255};
  PreferencesModel preferences;
  std::vector<std::shared_ptr<DocumentModel>> documents;  // open documents, item 1 first
  // Documents that Open finds by path (compared without regard to case)
  // before it reads the file itself.
  std::vector<std::shared_ptr<DocumentModel>> files;
  // Members (by id) that fail on every object of the editor, as a broken or
  // hung editor would.
  std::set<DispId> failingMembers;

  // What was asked of the editor.
  std::vector<std::string> opened;  // paths given to Open
  std::vector<SaveRecord> saves;
  int quitCount = 0;
};

// The one running editor of the process.
EditorModel& RunningEditor();
// A freshly started editor (default version "8.0", no documents).
void ResetRunningEditor();

// Helpers for filling a model in code.
std::shared_ptr<LayerModel> AddLayer(DocumentModel& document, std::string name, int32_t kind = kNormalLayer);
void LinkLayers(const std::shared_ptr<LayerModel>& a, const std::shared_ptr<LayerModel>& b);

// Pixels in ruler units for a document of that resolution.
double PixelsToUnits(double pixels, int32_t units, double resolution);

}  // namespace platform::automation::photoshop
