#include "platform/automation/photoshop_psd_loader.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/automation/photoshop_psd_bytes.h"
#include "platform/automation/photoshop_psd_pixels.h"
#include "platform/automation/photoshop_psd_text.h"

namespace platform::automation::photoshop {

namespace {

constexpr uint16_t kResolutionInfo = 0x03ED;
constexpr uint16_t kLayerGroupInfo = 0x0402;
constexpr uint16_t kLayerGroupsEnabled = 0x0430;
constexpr uint32_t kMaxLinkResource = 1 << 20;  // 2 bytes a layer: far more than any file has
constexpr int kMaxLayers = 8000;                // more than the editor allows
constexpr uint16_t kMaxChannels = 56;           // of a document, and so of a layer
// Of a layer's additional information only a few blocks are read (names,
// fill, sections, text); one larger than this is no block of theirs.
constexpr uint32_t kMaxInfoBlock = 4 << 20;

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

// Reads a region [position, end) of the source front to back; a read past
// its end or a failed read fails the cursor, and every later read.
class Cursor {
 public:
  Cursor(PsdSource& source, uint64_t position, uint64_t end) : source_(source), pos_(position), end_(end) {}
  bool ok() const { return ok_; }
  uint64_t position() const { return pos_; }
  uint64_t remaining() const { return ok_ ? end_ - pos_ : 0; }
  bool Take(uint64_t n, std::string& out) {
    if (!ok_ || n > end_ - pos_ || !source_.Read(pos_, static_cast<size_t>(n), out)) {
      ok_ = false;
      out.clear();
      return false;
    }
    pos_ += n;
    return true;
  }
  void Skip(uint64_t n) {
    if (!ok_ || n > end_ - pos_) ok_ = false;
    else pos_ += n;
  }
  uint32_t U32() {
    std::string b;
    return Take(4, b) ? PsdBytes(b).U32() : 0;
  }
  uint8_t U8() {
    std::string b;
    return Take(1, b) ? static_cast<uint8_t>(b[0]) : 0;
  }
  // A cursor over the next n bytes; this one moves past them.
  Cursor Sub(uint64_t n) {
    Cursor sub(source_, pos_, pos_);
    if (ok_ && n <= end_ - pos_) sub.end_ = pos_ + n;
    else sub.ok_ = false;
    Skip(n);
    return sub;
  }

 private:
  PsdSource& source_;
  uint64_t pos_, end_;
  bool ok_ = true;
};

struct LinkResources {
  std::vector<uint16_t> groups;  // 0x0402: a link group id per layer record
  std::string enabled;           // 0x0430: a byte per layer record, 0 for a link turned off
};

// The signatures a resource block begins with: Photoshop's own, and those
// of the other programs that wrote the format.
bool ResourceSignature(std::string_view signature) {
  for (std::string_view known : {"8BIM", "MeSa", "AgHg", "PHUT", "DCSR"})
    if (signature == known) return true;
  return false;
}

// The image resources: the resolution and the link groups. Anything that
// is no resource block (zero bytes of a sparse file among them) is refused
// at its first bytes rather than walked.
bool ReadResources(PsdSource& source, Cursor r, DocumentModel& doc, LinkResources& links, std::string* error) {
  while (r.remaining() > 0) {
    std::string head;
    if (!r.Take(7, head)) return Fail(error, "truncated image resources");
    PsdBytes h(head);
    std::string_view signature = h.Take(4);
    if (!ResourceSignature(signature)) return Fail(error, "bad image resource signature");
    const uint16_t id = h.U16();
    const uint8_t nameLength = h.U8();
    r.Skip(nameLength + ((nameLength + 1) % 2));  // the name, padded to an even size
    const uint32_t size = r.U32();
    const uint64_t at = r.position();
    r.Skip(size);
    if (size % 2) r.Skip(1);
    if (!r.ok() || signature.size() != 4) return Fail(error, "truncated image resources");
    if (signature != "8BIM") continue;
    std::string data;
    if (id == kResolutionInfo && size >= 16 && source.Read(at, 4, data)) {
      double resolution = PsdBytes(data).U32() / 65536.0;
      if (resolution > 0) doc.resolution = resolution;
    } else if (id == kLayerGroupInfo && size <= kMaxLinkResource && source.Read(at, size, data)) {
      PsdBytes ids(data);
      links.groups.clear();
      while (ids.remaining() >= 2) links.groups.push_back(ids.U16());
    } else if (id == kLayerGroupsEnabled && size <= kMaxLinkResource && source.Read(at, size, data)) {
      links.enabled = std::move(data);
    }
  }
  return true;
}

enum class Record { kLayer, kGroup, kDivider };

struct Channel {
  int16_t id;
  uint64_t length;  // its data's, the compression word included
};

struct LayerRecord {
  std::shared_ptr<LayerModel> layer;
  Record kind = Record::kLayer;
  int64_t top = 0, left = 0, bottom = 0, right = 0;
  std::vector<Channel> channels;
};

// One layer record. Its extra data is walked block by block: only the
// blocks read are taken from the source, each within kMaxInfoBlock.
bool ReadLayerRecord(Cursor& r, LayerRecord& record, std::string* error) {
  LayerModel& layer = *record.layer;
  std::string fixed;
  r.Take(18, fixed);
  PsdBytes f(fixed);
  record.top = f.I32();
  record.left = f.I32();
  record.bottom = f.I32();
  record.right = f.I32();
  const uint16_t channels = f.U16();
  if (r.ok() && channels > kMaxChannels) return Fail(error, "bad layer channel count");
  std::string rest;
  r.Take(size_t{channels} * 6 + 16, rest);
  if (!r.ok()) return Fail(error, "truncated layer record");
  PsdBytes c(rest);
  for (uint16_t i = 0; i < channels; ++i) {
    const int16_t id = c.I16();
    record.channels.push_back({id, c.U32()});
  }
  std::string_view signature = c.Take(4);
  std::string_view blendKey = c.Take(4);
  const uint8_t opacity = c.U8();
  c.Skip(1);  // clipping
  const uint8_t flags = c.U8();
  c.Skip(1);
  const uint32_t extraLength = c.U32();
  Cursor extra = r.Sub(extraLength);
  if (!r.ok()) return Fail(error, "truncated layer record");
  if (signature != "8BIM") return Fail(error, "bad layer record signature");
  // A blend key this editor does not know fails the layer's blend mode
  // alone.
  if (!BlendMode(blendKey, layer.blendMode)) layer.blendModeError = "unknown blend mode";
  layer.bounds = {double(record.left), double(record.top), double(record.right), double(record.bottom)};
  layer.opacity = Percent(opacity);
  layer.visible = !(flags & 0x02);
  record.kind = Record::kLayer;

  extra.Skip(extra.U32());  // mask data
  extra.Skip(extra.U32());  // blending ranges
  const uint8_t nameLength = extra.U8();
  std::string name;
  extra.Take(nameLength, name);
  extra.Skip((4 - (nameLength + 1) % 4) % 4);
  if (!extra.ok()) return Fail(error, "truncated layer name");
  layer.name = std::move(name);

  while (extra.remaining() >= 12) {
    std::string head;
    extra.Take(12, head);
    PsdBytes h(head);
    std::string_view blockSignature = h.Take(4);
    std::string key(h.Take(4));
    const uint32_t length = h.U32();
    Cursor blockAt = extra.Sub(length);
    if (length % 2) extra.Skip(1);
    if (!extra.ok() || (blockSignature != "8BIM" && blockSignature != "8B64"))
      return Fail(error, "truncated layer information");
    const bool wanted = key == "luni" || key == "iOpa" || key == "lsct" || key == "lsdk" || key == "TySh";
    std::string data;
    if (!wanted || length > kMaxInfoBlock || !blockAt.Take(length, data)) {
      if (key == "TySh") {
        layer.kind = kTextLayer;
        layer.textError = "unreadable text layer";
      }
      continue;
    }
    PsdBytes block(data);
    if (key == "luni") {
      uint32_t count = block.U32();
      if (count <= block.remaining() / 2) layer.name = Utf16BeToGbk(block.Take(size_t{count} * 2));
      while (!layer.name.empty() && layer.name.back() == '\0') layer.name.pop_back();
    } else if (key == "iOpa" && length >= 1) {
      layer.fillOpacity = Percent(block.U8());
    } else if ((key == "lsct" || key == "lsdk") && length >= 4) {
      const uint32_t type = block.U32();
      if (type == 1 || type == 2) record.kind = Record::kGroup;
      else if (type == 3) record.kind = Record::kDivider;
    } else if (key == "TySh") {
      // A text block this reader cannot read fails the layer's text alone.
      std::string why;
      std::optional<TextItemModel> text = ReadTypeTool(block.Take(length), &why);
      layer.kind = kTextLayer;
      if (text) layer.text = std::move(*text);
      else layer.textError = "unreadable text layer";
    }
  }
  return true;
}

// The bounds of the layer's non-transparent pixels from its transparency
// channel at offset; the record's rectangle when it has none or its data
// is not read here.
void SetPixelBounds(PsdSource& source, LayerRecord& record, uint64_t offset, uint64_t end, int depth) {
  LayerModel& layer = *record.layer;
  const int64_t width = record.right - record.left, height = record.bottom - record.top;
  if (width <= 0 || height <= 0) {
    layer.bounds = {0, 0, 0, 0};
    return;
  }
  for (const Channel& channel : record.channels) {
    if (channel.length > end - std::min(offset, end)) return;  // data cut off: the rectangle stands
    if (channel.id != -1) {
      offset += channel.length;
      continue;
    }
    std::array<int64_t, 4> b{};
    switch (OpaqueBounds(source, offset, channel.length, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                         depth, b)) {
      case OpaqueArea::kBounds:
        layer.bounds = {double(record.left + b[0]), double(record.top + b[1]), double(record.left + b[2]),
                        double(record.top + b[3])};
        break;
      case OpaqueArea::kEmpty:
        layer.bounds = {0, 0, 0, 0};  // as the editor reports a layer without pixels
        break;
      case OpaqueArea::kUnreadable:
        break;
    }
    return;
  }
}

// A set's bounds: the union of its layers' that have pixels.
void SetBoundsOfSets(LayerModel& set) {
  bool any = false;
  std::array<double, 4> u{0, 0, 0, 0};
  for (const auto& child : set.layers) {
    if (child->layerSet) SetBoundsOfSets(*child);
    const auto& b = child->bounds;
    if (b[2] <= b[0] || b[3] <= b[1]) continue;
    u = any ? std::array<double, 4>{std::min(u[0], b[0]), std::min(u[1], b[1]), std::max(u[2], b[2]),
                                    std::max(u[3], b[3])}
            : b;
    any = true;
  }
  set.bounds = u;
}

// Records come bottom first; a divider record opens a set below its
// layers, the set's own record closes it above them.
void BuildTree(std::vector<LayerRecord>& records, DocumentModel& doc) {
  std::vector<std::vector<std::shared_ptr<LayerModel>>> open(1);  // bottom first
  for (LayerRecord& record : records) {
    if (record.kind == Record::kDivider) {
      open.emplace_back();
    } else if (record.kind == Record::kGroup) {
      record.layer->layerSet = true;
      if (open.size() > 1) {
        record.layer->layers.assign(open.back().rbegin(), open.back().rend());
        open.pop_back();
      }
      open.back().push_back(record.layer);
    } else {
      open.back().push_back(record.layer);
    }
  }
  // A divider without its set: its layers stay, one level up.
  while (open.size() > 1) {
    open[open.size() - 2].insert(open[open.size() - 2].end(), open.back().begin(), open.back().end());
    open.pop_back();
  }
  doc.layers.assign(open[0].rbegin(), open[0].rend());
  LayerModel root;
  root.layers = doc.layers;
  SetBoundsOfSets(root);
}

void LinkGroups(const std::vector<LayerRecord>& records, const LinkResources& links) {
  std::map<uint16_t, std::vector<std::weak_ptr<LayerModel>>> groups;
  for (size_t i = 0; i < records.size() && i < links.groups.size(); ++i) {
    const bool enabled = i >= links.enabled.size() || links.enabled[i] != 0;
    if (links.groups[i] != 0 && enabled && records[i].kind != Record::kDivider)
      groups[links.groups[i]].push_back(records[i].layer);
  }
  for (auto& [id, members] : groups) {
    if (members.size() < 2) continue;
    auto shared = std::make_shared<const std::vector<std::weak_ptr<LayerModel>>>(std::move(members));
    for (const auto& member : *shared) member.lock()->linkGroup = shared;
  }
}

bool ReadLayers(PsdSource& source, Cursor r, int depth, const LinkResources& links, DocumentModel& doc,
                std::string* error) {
  if (r.remaining() == 0) return true;
  const uint32_t infoLength = r.U32();
  const uint64_t infoStart = r.position();
  r.Skip(infoLength);
  if (!r.ok()) return Fail(error, "truncated layer information");
  if (infoLength == 0) return true;
  Cursor info(source, infoStart, infoStart + infoLength);
  std::string countBytes;
  info.Take(2, countBytes);
  const int layers = std::abs(int{PsdBytes(countBytes).I16()});
  if (!info.ok() || layers > kMaxLayers) return Fail(error, "bad layer count");
  std::vector<LayerRecord> records(static_cast<size_t>(layers));
  for (LayerRecord& record : records) {
    record.layer = std::make_shared<LayerModel>();
    if (!ReadLayerRecord(info, record, error)) return false;
  }
  // The channel data follows the records, layer by layer.
  uint64_t offset = info.position();
  const uint64_t end = infoStart + infoLength;
  for (LayerRecord& record : records) {
    if (record.kind == Record::kLayer) SetPixelBounds(source, record, offset, end, depth);
    for (const Channel& channel : record.channels) offset += std::min<uint64_t>(channel.length, end);
  }
  BuildTree(records, doc);
  LinkGroups(records, links);
  return true;
}

}  // namespace

std::optional<DocumentModel> LoadPsd(PsdSource& source, std::string* error) {
  std::string header;
  source.Read(0, 26, header);
  PsdBytes h(header);
  std::string_view signature = h.Take(4);
  const uint16_t version = h.U16();
  h.Skip(6);
  const uint16_t channels = h.U16();
  const uint32_t height = h.U32();
  const uint32_t width = h.U32();
  const int depth = h.U16();
  h.Skip(2);  // colour mode
  if (!h.ok() || signature != "8BPS") {
    Fail(error, "not a PSD file");
    return std::nullopt;
  }
  if (version != 1) {
    Fail(error, version == 2 ? "large documents (PSB) are not supported" : "unknown PSD version");
    return std::nullopt;
  }
  // What the format allows: sides of 1 to 30,000, 1 to 56 channels, 1, 8,
  // 16 or 32 bits a sample.
  const char* bad = width < 1 || width > kMaxSide || height < 1 || height > kMaxSide ? "bad image size"
                    : channels < 1 || channels > kMaxChannels                           ? "bad channel count"
                    : depth != 1 && depth != 8 && depth != 16 && depth != 32            ? "bad bit depth"
                                                                                        : nullptr;
  if (bad) {
    Fail(error, bad);
    return std::nullopt;
  }
  DocumentModel doc;
  doc.width = width;
  doc.height = height;
  Cursor r(source, 26, source.Size());
  r.Skip(r.U32());  // colour mode data
  const uint32_t resourcesLength = r.U32();
  const uint64_t resourcesStart = r.position();
  r.Skip(resourcesLength);
  if (!r.ok()) {
    Fail(error, "truncated PSD file");
    return std::nullopt;
  }
  LinkResources links;
  if (!ReadResources(source, Cursor(source, resourcesStart, resourcesStart + resourcesLength), doc, links, error))
    return std::nullopt;
  if (r.remaining() > 0) {
    const uint32_t layerAndMaskLength = r.U32();
    const uint64_t start = r.position();
    r.Skip(layerAndMaskLength);
    if (!r.ok()) {
      Fail(error, "truncated layer and mask information");
      return std::nullopt;
    }
    if (!ReadLayers(source, Cursor(source, start, start + layerAndMaskLength), depth, links, doc, error))
      return std::nullopt;
  }
  if (doc.layers.empty()) {
    auto background = std::make_shared<LayerModel>();
    background->name = "背景";
    background->bounds = {0, 0, double(width), double(height)};
    doc.layers.push_back(background);
  }
  return doc;
}

std::optional<DocumentModel> LoadPsd(std::string_view bytes, std::string* error) {
  PsdMemorySource source(bytes);
  return LoadPsd(source, error);
}

}  // namespace platform::automation::photoshop
