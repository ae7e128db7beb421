// The document, its layers and what hangs off a layer (text item, colours).
#include <algorithm>

#include "platform/automation/photoshop_codes.h"
#include "platform/automation/photoshop_objects.h"

namespace platform::automation::photoshop {

namespace {

double Units(const DocumentModel& doc, double pixels) {
  return PixelsToUnits(pixels, RunningEditor().preferences.rulerUnits, doc.resolution);
}

// Shares the colour with its owner instead of copying it, so a write here changes the model
// itself, for example the colour of a layer's text.
class RgbColorObject : public EditorObject {
 public:
  explicit RgbColorObject(std::shared_ptr<RgbColor> color) : EditorObject("RGBColor"), color_(std::move(color)) {
    Channel(code::kRed, "Red", &RgbColor::red);
    Channel(code::kGreen, "Green", &RgbColor::green);
    Channel(code::kBlue, "Blue", &RgbColor::blue);
  }

 private:
  // Registers getter and setter for one channel; the pointer to member picks the field. It is
  // captured by value because the lambdas run long after this call has returned.
  void Channel(DispId id, const char* name, double RgbColor::*channel) {
    AddProperty(
        id, name, [this, channel](const auto&) -> Variant { return (*color_).*channel; },
        [this, channel](const Variant& v) {
          double value = v.ToDouble();
          // Tested before the store, so a refused value leaves the old one in place; 0 and 255
          // themselves are accepted.
          if (value < 0 || value > 255) throw Error(kErrorException, "a colour channel lies between 0 and 255");
          (*color_).*channel = value;
        });
  }
  std::shared_ptr<RgbColor> color_;
};

class SolidColorObject : public EditorObject {
 public:
  explicit SolidColorObject(std::shared_ptr<RgbColor> color) : EditorObject("SolidColor"), color_(std::move(color)) {
    // Each read makes a new RGBColor object over the same shared colour, so a write through one is
    // seen through the others.
    AddProperty(code::kRgb, "RGB", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<RgbColorObject>(color_)); });
  }

 private:
  std::shared_ptr<RgbColor> color_;
};

// Holds the layer rather than its text, so each access goes to the text the layer has at that
// moment.
class TextItemObject : public EditorObject {
 public:
  explicit TextItemObject(std::shared_ptr<LayerModel> layer) : EditorObject("TextItem"), layer_(std::move(layer)) {
    AddProperty(
        code::kFont, "Font", [this](const auto&) -> Variant { return Text().font; },
        [this](const Variant& v) { Text().font = v.ToText(); });
    AddProperty(
        code::kSize, "Size", [this](const auto&) -> Variant { return Text().size; },
        [this](const Variant& v) { Text().size = v.ToDouble(); });
    AddProperty(
        code::kContents, "Contents", [this](const auto&) -> Variant { return Text().contents; },
        [this](const Variant& v) { Text().contents = v.ToText(); });
    AddProperty(code::kTextColor, "Color", [this](const auto&) -> Variant {
      // The aliasing constructor points at the colour inside the text while sharing ownership of
      // the layer, so the colour object stays usable after the client drops the layer and the text
      // item.
      return MakeSolidColor(std::shared_ptr<RgbColor>(layer_, &Text().color));
    });
  }

 private:
  // Checked on each access, because a client can keep this object while the layer loses its text.
  TextItemModel& Text() {
    if (!layer_->text) throw Error(kErrorException, "the layer is no longer a text layer");
    return *layer_->text;
  }
  std::shared_ptr<LayerModel> layer_;
};

// Which entries of a layer list a collection holds: the editor's Layers
// hold art layers and sets, ArtLayers and LayerSets one kind each.
enum class Entries { kAll, kArtLayers, kLayerSets };

using LayerList = std::vector<std::shared_ptr<LayerModel>>;

// Declared ahead because the two sides need each other: a layer set hands out collections, and a
// collection hands out layers.
ObjectPtr MakeCollection(std::shared_ptr<const LayerList> list, Entries which, std::shared_ptr<DocumentModel> doc);

// The list a document or a set holds, kept alive by its owner.
std::shared_ptr<const LayerList> ListOf(const std::shared_ptr<DocumentModel>& doc) {
  // Points at the document's own vector, not at a snapshot, so collections already handed out see
  // layers added or removed later.
  return std::shared_ptr<const LayerList>(doc, &doc->layers);
}
std::shared_ptr<const LayerList> ListOf(const std::shared_ptr<LayerModel>& set) {
  return std::shared_ptr<const LayerList>(set, &set->layers);
}

// An art layer ("ArtLayer") or a layer set ("LayerSet"): a set has no kind
// or text but its own collections.
class LayerObject : public EditorObject {
 public:
  // The base is initialised before layer_, so layer->layerSet is read while the parameter still
  // holds the layer. The body must use layer_, as the parameter is empty after the move. The set
  // of properties is settled here once, from layerSet.
  LayerObject(std::shared_ptr<LayerModel> layer, std::shared_ptr<DocumentModel> doc)
      : EditorObject(layer->layerSet ? "LayerSet" : "ArtLayer"), layer_(std::move(layer)), doc_(std::move(doc)) {
    if (!layer_->layerSet) {
      AddProperty(code::kKind, "Kind", [this](const auto&) -> Variant { return layer_->kind; });
      AddProperty(code::kTextItem, "TextItem", [this](const auto&) -> Variant {
        // The order of the tests picks the message: another kind of layer first, then a text layer
        // with a recorded text error, and last one that has no text.
        if (layer_->kind != kTextLayer) throw Error(kErrorException, "the layer is not a text layer");
        if (!layer_->textError.empty()) throw Error(kErrorException, layer_->textError);
        if (!layer_->text) throw Error(kErrorException, "the layer is not a text layer");
        return ObjectPtr(std::make_shared<TextItemObject>(layer_));
      });
      AddProperty(
          code::kFillOpacity, "FillOpacity", [this](const auto&) -> Variant { return layer_->fillOpacity; },
          [this](const Variant& v) { layer_->fillOpacity = Percent(v); });
    } else {
      AddProperty(code::kLayers, "Layers", [this](const auto&) -> Variant {
        return MakeCollection(ListOf(layer_), Entries::kAll, doc_);
      });
      AddProperty(code::kArtLayers, "ArtLayers", [this](const auto&) -> Variant {
        return MakeCollection(ListOf(layer_), Entries::kArtLayers, doc_);
      });
      AddProperty(code::kLayerSets, "LayerSets", [this](const auto&) -> Variant {
        return MakeCollection(ListOf(layer_), Entries::kLayerSets, doc_);
      });
    }
    AddProperty(
        code::kName, "Name", [this](const auto&) -> Variant { return layer_->name; },
        [this](const Variant& v) { layer_->name = v.ToText(); });
    AddProperty(
        code::kOpacity, "Opacity", [this](const auto&) -> Variant { return layer_->opacity; },
        [this](const Variant& v) { layer_->opacity = Percent(v); });
    AddProperty(
        code::kBlendMode, "BlendMode",
        [this](const auto&) -> Variant {
          // While an error is recorded the mode cannot be read; setting a mode clears the error,
          // and reads work again.
          if (!layer_->blendModeError.empty()) throw Error(kErrorException, layer_->blendModeError);
          return layer_->blendMode;
        },
        [this](const Variant& v) {
          layer_->blendMode = v.ToInt32();
          layer_->blendModeError.clear();
        });
    AddProperty(
        code::kVisible, "Visible", [this](const auto&) -> Variant { return layer_->visible; },
        [this](const Variant& v) { layer_->visible = v.ToBool(); });
    // Merges the layer's own links with those of its link group. The seen list starts with the
    // layer itself, so it is not reported as its own link, and a layer reached both ways appears
    // once: with links {B} and group {A, B, C}, layer A answers B, C. Layers are compared by
    // identity, so two layers of one name both appear.
    AddProperty(code::kLinkedLayers, "LinkedLayers", [this](const auto&) -> Variant {
      std::vector<Variant> items;
      std::vector<const LayerModel*> seen{layer_.get()};
      auto add = [&](const std::weak_ptr<LayerModel>& weak) {
        auto other = weak.lock();
        // A link whose layer no longer exists locks to null and is skipped.
        if (!other || std::find(seen.begin(), seen.end(), other.get()) != seen.end()) return;
        seen.push_back(other.get());
        items.emplace_back(MakeLayer(other, doc_));
      };
      for (const auto& weak : layer_->linked) add(weak);
      if (layer_->linkGroup)
        for (const auto& weak : *layer_->linkGroup) add(weak);
      return items;
    });
    AddProperty(code::kBounds, "Bounds", [this](const auto&) -> Variant {
      std::vector<Variant> items;
      // The model keeps bounds in pixels; each edge is converted on its own with the document's
      // resolution, which is why a layer object carries its document.
      for (double b : layer_->bounds) items.emplace_back(Units(*doc_, b));
      return items;
    });
  }

 private:
  // Throws before the caller's assignment runs, so a refused value leaves the opacity unchanged; 0
  // and 100 are accepted.
  static double Percent(const Variant& v) {
    double value = v.ToDouble();
    if (value < 0 || value > 100) throw Error(kErrorException, "an opacity lies between 0 and 100");
    return value;
  }
  std::shared_ptr<LayerModel> layer_;
  std::shared_ptr<DocumentModel> doc_;
};

// Layers, ArtLayers or LayerSets of a document or a set: items by number
// (1 the top) or by name (the first of that name, as the editor's
// getByName).
class LayersObject : public EditorObject {
 public:
  LayersObject(std::shared_ptr<const LayerList> list, Entries which, std::shared_ptr<DocumentModel> doc)
      : EditorObject(which == Entries::kAll ? "Layers" : which == Entries::kArtLayers ? "ArtLayers" : "LayerSets"),
        list_(std::move(list)), which_(which), doc_(std::move(doc)) {
    // Filters the list afresh, so the count follows the document as it stands now, and a number a
    // client remembers may mean another layer after a change.
    AddProperty(code::kCount, "Count", [this](const auto&) -> Variant { return static_cast<int32_t>(Items().size()); });
    AddProperty(code::kItem, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      // Numbers count within the filtered list: for art layer A, set S and art layer B, item 2 is
      // S in Layers but B in ArtLayers, and S is item 1 in LayerSets.
      const LayerList items = Items();
      // The type of the argument decides, not its look: the text "2" searches for a layer of that
      // name. The search covers this list only and does not descend into sets.
      if (args[0].type() == VariantType::kText) {
        const std::string name = args[0].ToText();
        for (const auto& layer : items)
          if (layer->name == name) return MakeLayer(layer, doc_);
        throw Error(kErrorBadIndex, "no layer named " + name);
      }
      int32_t index = args[0].ToInt32();
      // The first test must catch 0, which would pass the second and then index before the start
      // of the list.
      if (index < 1 || static_cast<size_t>(index) > items.size())
        throw Error(kErrorBadIndex, "no layer " + std::to_string(index));
      return MakeLayer(items[index - 1], doc_);
    });
  }

 private:
  // For one-kind collections, the right-hand comparison is true for LayerSets and false for
  // ArtLayers, so a layer stays when its layerSet flag equals it. The order of the list is kept.
  LayerList Items() const {
    LayerList out;
    for (const auto& layer : *list_)
      if (which_ == Entries::kAll || layer->layerSet == (which_ == Entries::kLayerSets)) out.push_back(layer);
    return out;
  }
  std::shared_ptr<const LayerList> list_;
  Entries which_;
  std::shared_ptr<DocumentModel> doc_;
};

ObjectPtr MakeCollection(std::shared_ptr<const LayerList> list, Entries which, std::shared_ptr<DocumentModel> doc) {
  return std::make_shared<LayersObject>(std::move(list), which, std::move(doc));
}

class DocumentObject : public EditorObject {
 public:
  explicit DocumentObject(std::shared_ptr<DocumentModel> doc) : EditorObject("Document"), doc_(std::move(doc)) {
    AddProperty(code::kName, "Name", [this](const auto&) -> Variant { return doc_->name; });
    AddProperty(code::kHeight, "Height", [this](const auto&) -> Variant { return Units(*doc_, doc_->height); });
    AddProperty(code::kWidth, "Width", [this](const auto&) -> Variant { return Units(*doc_, doc_->width); });
    AddProperty(code::kResolution, "Resolution", [this](const auto&) -> Variant { return doc_->resolution; });
    AddProperty(code::kLayers, "Layers", [this](const auto&) -> Variant { return MakeLayers(doc_); });
    AddProperty(code::kArtLayers, "ArtLayers", [this](const auto&) -> Variant {
      return MakeCollection(ListOf(doc_), Entries::kArtLayers, doc_);
    });
    AddProperty(code::kLayerSets, "LayerSets", [this](const auto&) -> Variant {
      return MakeCollection(ListOf(doc_), Entries::kLayerSets, doc_);
    });
    // Writes no image: the whole effect is a record appended to the running editor's saves. The
    // record is added last, so a call that throws on the way leaves none.
    AddMethod(code::kSaveAs, "SaveAs", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 4);
      SaveRecord record;
      record.document = doc_->name;
      record.path = Argument(args, 0).ToText();
      if (record.path.empty()) throw Error(kErrorException, "no file name given");
      // The settings are read by dispatch id, so any object answering these four ids will do. They
      // are copied as values, so changing the options afterwards does not alter the record.
      if (ObjectPtr options = Argument(args, 1).ToObject()) {
        JpegSaveOptionsModel jpeg;
        jpeg.embedColorProfile = options->get(code::kEmbedColorProfile).ToBool();
        jpeg.formatOptions = options->get(code::kFormatOptions).ToInt32();
        jpeg.matte = options->get(code::kMatte).ToInt32();
        jpeg.quality = options->get(code::kQuality).ToInt32();
        record.jpeg = jpeg;
      }
      RunningEditor().saves.push_back(record);
      return {};
    });
  }

 private:
  std::shared_ptr<DocumentModel> doc_;
};

}  // namespace

ObjectPtr MakeDocument(std::shared_ptr<DocumentModel> document) { return std::make_shared<DocumentObject>(std::move(document)); }
ObjectPtr MakeLayers(std::shared_ptr<DocumentModel> document) {
  // The document goes in twice: as owner of the list, and for the layer objects, which need its
  // resolution.
  return MakeCollection(ListOf(document), Entries::kAll, document);
}
// Makes a new object on each call, so two objects may stand for one layer; they share the model,
// and changes through either show in both.
ObjectPtr MakeLayer(std::shared_ptr<LayerModel> layer, std::shared_ptr<DocumentModel> document) {
  return std::make_shared<LayerObject>(std::move(layer), std::move(document));
}
ObjectPtr MakeSolidColor(std::shared_ptr<RgbColor> color) { return std::make_shared<SolidColorObject>(std::move(color)); }

}  // namespace platform::automation::photoshop
