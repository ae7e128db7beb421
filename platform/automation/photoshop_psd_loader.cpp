#include "platform/automation/photoshop_psd_loader.h"

#include <algorithm>
#include <cmath>

#include "platform/automation/photoshop_psd_bytes.h"
#include "platform/automation/photoshop_psd_text.h"

namespace platform::automation::photoshop {

namespace {

constexpr uint16_t kResolutionInfo = 0x03ED;
constexpr int kMaxLayers = 8000;  // more than the editor allows

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

struct BlendKey {
  char key[5];
  int32_t mode;
};
constexpr BlendKey kBlendKeys[] = {
    {"pass", kBlendPassThrough}, {"norm", kBlendNormal},       {"diss", kBlendDissolve},    {"dark", kBlendDarken},
    {"mul ", kBlendMultiply},    {"idiv", kBlendColorBurn},    {"lbrn", kBlendLinearBurn},  {"lite", kBlendLighten},
    {"scrn", kBlendScreen},      {"div ", kBlendColorDodge},   {"lddg", kBlendLinearDodge}, {"over", kBlendOverlay},
    {"sLit", kBlendSoftLight},   {"hLit", kBlendHardLight},    {"vLit", kBlendVividLight},  {"lLit", kBlendLinearLight},
    {"pLit", kBlendPinLight},    {"diff", kBlendDifference},   {"smud", kBlendExclusion},   {"hue ", kBlendHue},
    {"sat ", kBlendSaturation},  {"colr", kBlendColor},        {"lum ", kBlendLuminosity},  {"hMix", kBlendHardMix},
    {"lgCl", kBlendLighterColor}, {"dkCl", kBlendDarkerColor}, {"fsub", kBlendSubtract},    {"fdiv", kBlendDivide},
};

bool BlendMode(std::string_view key, int32_t& mode) {
  for (const BlendKey& b : kBlendKeys)
    if (key == std::string_view(b.key, 4)) {
      mode = b.mode;
      return true;
    }
  return false;
}

double Percent(uint8_t byte) { return std::round(byte * 100.0 / 255.0 * 100.0) / 100.0; }

// The image resources: only the resolution is of interest.
bool ReadResources(PsdBytes r, DocumentModel& doc, std::string* error) {
  while (!r.AtEnd()) {
    std::string_view signature = r.Take(4);
    uint16_t id = r.U16();
    uint8_t nameLength = r.U8();
    r.Skip(nameLength + ((nameLength + 1) % 2));  // the name, padded to an even size
    uint32_t size = r.U32();
    PsdBytes data = r.Sub(size);
    if (size % 2) r.Skip(1);
    if (!r.ok() || signature.size() != 4) return Fail(error, "truncated image resources");
    if (signature == "8BIM" && id == kResolutionInfo && size >= 16) {
      double resolution = data.U32() / 65536.0;
      if (resolution > 0) doc.resolution = resolution;
    }
  }
  return true;
}

enum class Record { kLayer, kGroup };

// One layer record; a group or divider record gives kGroup.
bool ReadLayerRecord(PsdBytes& r, LayerModel& layer, Record& record, std::string* error) {
  int32_t top = r.I32(), left = r.I32(), bottom = r.I32(), right = r.I32();
  uint16_t channels = r.U16();
  r.Skip(size_t{channels} * 6);
  std::string_view signature = r.Take(4);
  std::string_view blendKey = r.Take(4);
  uint8_t opacity = r.U8();
  r.Skip(1);  // clipping
  uint8_t flags = r.U8();
  r.Skip(1);
  uint32_t extraLength = r.U32();
  PsdBytes extra = r.Sub(extraLength);
  if (!r.ok()) return Fail(error, "truncated layer record");
  if (signature != "8BIM") return Fail(error, "bad layer record signature");
  if (!BlendMode(blendKey, layer.blendMode)) return Fail(error, "unknown blend mode");
  layer.bounds = {double(left), double(top), double(right), double(bottom)};
  layer.opacity = Percent(opacity);
  layer.visible = !(flags & 0x02);
  record = Record::kLayer;

  extra.Skip(extra.U32());  // mask data
  extra.Skip(extra.U32());  // blending ranges
  uint8_t nameLength = extra.U8();
  std::string_view name = extra.Take(nameLength);
  extra.Skip((4 - (nameLength + 1) % 4) % 4);
  if (!extra.ok()) return Fail(error, "truncated layer name");
  layer.name = std::string(name);

  while (extra.remaining() >= 12) {
    std::string_view blockSignature = extra.Take(4);
    std::string key(extra.Take(4));
    uint32_t length = extra.U32();
    PsdBytes block = extra.Sub(length);
    if (length % 2) extra.Skip(1);
    if (!extra.ok() || (blockSignature != "8BIM" && blockSignature != "8B64"))
      return Fail(error, "truncated layer information");
    if (key == "luni") {
      uint32_t count = block.U32();
      if (count <= block.remaining() / 2) layer.name = Utf16BeToGbk(block.Take(size_t{count} * 2));
      while (!layer.name.empty() && layer.name.back() == '\0') layer.name.pop_back();
    } else if (key == "iOpa" && length >= 1) {
      layer.fillOpacity = Percent(block.U8());
    } else if ((key == "lsct" || key == "lsdk") && length >= 4) {
      if (block.U32() != 0) record = Record::kGroup;
    } else if (key == "TySh") {
      std::string why;
      std::optional<TextItemModel> text = ReadTypeTool(block.Take(length), &why);
      if (!text) return Fail(error, "unreadable text layer");
      layer.kind = kTextLayer;
      layer.text = std::move(*text);
    }
  }
  return true;
}

bool ReadLayers(PsdBytes r, DocumentModel& doc, std::string* error) {
  if (r.AtEnd()) return true;
  uint32_t infoLength = r.U32();
  PsdBytes info = r.Sub(infoLength);
  if (!r.ok()) return Fail(error, "truncated layer information");
  if (infoLength == 0) return true;
  int16_t count = info.I16();
  int layers = std::abs(int{count});
  if (!info.ok() || layers > kMaxLayers) return Fail(error, "bad layer count");
  std::vector<std::shared_ptr<LayerModel>> bottomFirst;
  for (int i = 0; i < layers; ++i) {
    auto layer = std::make_shared<LayerModel>();
    Record record;
    if (!ReadLayerRecord(info, *layer, record, error)) return false;
    if (record == Record::kLayer) bottomFirst.push_back(layer);
  }
  doc.layers.assign(bottomFirst.rbegin(), bottomFirst.rend());
  return true;
}

}  // namespace

std::optional<DocumentModel> LoadPsd(std::string_view bytes, std::string* error) {
  PsdBytes r(bytes);
  std::string_view signature = r.Take(4);
  uint16_t version = r.U16();
  r.Skip(6);
  r.U16();  // channels
  uint32_t height = r.U32();
  uint32_t width = r.U32();
  r.Skip(4);  // depth, colour mode
  if (!r.ok() || signature != "8BPS") {
    Fail(error, "not a PSD file");
    return std::nullopt;
  }
  if (version != 1) {
    Fail(error, version == 2 ? "large documents (PSB) are not supported" : "unknown PSD version");
    return std::nullopt;
  }
  DocumentModel doc;
  doc.width = width;
  doc.height = height;
  r.Skip(r.U32());  // colour mode data
  uint32_t resourcesLength = r.U32();
  PsdBytes resources = r.Sub(resourcesLength);
  if (!r.ok()) {
    Fail(error, "truncated PSD file");
    return std::nullopt;
  }
  if (!ReadResources(resources, doc, error)) return std::nullopt;
  if (!r.AtEnd()) {
    uint32_t layerAndMaskLength = r.U32();
    PsdBytes layerAndMask = r.Sub(layerAndMaskLength);
    if (!r.ok()) {
      Fail(error, "truncated layer and mask information");
      return std::nullopt;
    }
    if (!ReadLayers(layerAndMask, doc, error)) return std::nullopt;
  }
  if (doc.layers.empty()) {
    auto background = std::make_shared<LayerModel>();
    background->name = "背景";
    background->bounds = {0, 0, double(width), double(height)};
    doc.layers.push_back(background);
  }
  return doc;
}

}  // namespace platform::automation::photoshop
