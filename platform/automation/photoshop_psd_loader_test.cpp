// PSD files written by an independent writer (tests/peers/imageeditor,
// cross-checked there with Debian's psd-tools) and saved by GIMP
// (tests/peers/imageeditor/gimp) read into the editor's model.
#include "platform/automation/photoshop_psd_loader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/automation/photoshop.h"
#include "platform/automation/photoshop_codes.h"
#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::photoshop {
namespace {

namespace fsys = std::filesystem;

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Writes the PSD described by the UTF-8 JSON spec with the peer writer; the
// writer fails the test when psd-tools reads other facts back.
std::string WritePsd(const velmora::test::TempRoot& root, const std::string& spec, const fsys::path& out) {
  fsys::path specFile = root.root() / "spec.json";
  velmora::test::WriteFile(specFile, spec);
  fsys::create_directories(out.parent_path());
  std::string output;
  int rc = velmora::test::Run({velmora::test::Python(),
                               (velmora::test::SourceDir() / "tests/peers/imageeditor/psd_writer.py").string(),
                               specFile.string(), out.string()},
                              &output);
  EXPECT_EQ(rc, 0) << output;
  return velmora::test::ReadFile(out);
}

const char8_t kLayeredSpec[] = u8R"({"width": 40, "height": 30, "resolution": 150,
 "layers": [
  {"name": "标题", "opacity": 128, "fill": 200, "blend": "mul ", "bounds": [2, 3, 12, 9],
   "text": {"contents": "你好 Velmora", "font": "SimHei", "size": 24.0, "color": [255, 0, 0]}},
  {"name": "组 1", "section": 1, "blend": "pass"},
  {"name": "图层 1", "opacity": 255, "blend": "over", "hidden": true, "bounds": [0, 0, 5, 5]},
  {"name": "</Layer group>", "section": 3},
  {"name": "Logo", "blend": "lum ", "luni": false, "bounds": [-4, 1, 3, 2]},
  {"name": "背景", "bounds": [0, 0, 40, 30]}
 ]})";

TEST(PsdLoader, DocumentAndLayerFacts) {
  velmora::test::TempRoot root;
  std::string bytes = WritePsd(root, Utf8(kLayeredSpec), root.root() / "a.psd");
  std::string error;
  std::optional<DocumentModel> doc = LoadPsd(bytes, &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(doc->width, 40);
  EXPECT_EQ(doc->height, 30);
  EXPECT_EQ(doc->resolution, 150);

  struct Expected {
    const char* name;
    int32_t kind, blend;
    double opacity, fill;
    bool visible;
    std::array<double, 4> bounds;
  };
  auto check = [](const LayerModel& l, const Expected& e) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(l.name, e.name);
    EXPECT_EQ(l.kind, e.kind);
    EXPECT_EQ(l.blendMode, e.blend);
    EXPECT_NEAR(l.opacity, e.opacity, 0.005);
    EXPECT_NEAR(l.fillOpacity, e.fill, 0.005);
    EXPECT_EQ(l.visible, e.visible);
    EXPECT_EQ(l.bounds, e.bounds);
  };
  // The group is a layer set holding its layer; its bounds are its layer's.
  const Expected top[] = {
      {"标题", kTextLayer, kBlendMultiply, 50.2, 78.43, true, {2, 3, 12, 9}},
      {"组 1", kNormalLayer, kBlendPassThrough, 100, 100, true, {0, 0, 5, 5}},
      {"Logo", kNormalLayer, kBlendLuminosity, 100, 100, true, {-4, 1, 3, 2}},
      {"背景", kNormalLayer, kBlendNormal, 100, 100, true, {0, 0, 40, 30}},
  };
  ASSERT_EQ(doc->layers.size(), std::size(top));
  for (size_t i = 0; i < std::size(top); ++i) check(*doc->layers[i], top[i]);
  const LayerModel& set = *doc->layers[1];
  EXPECT_TRUE(set.layerSet);
  ASSERT_EQ(set.layers.size(), 1u);
  check(*set.layers[0], {"图层 1", kNormalLayer, kBlendOverlay, 100, 100, false, {0, 0, 5, 5}});
  const TextItemModel& text = *doc->layers[0]->text;
  EXPECT_EQ(text.font, "SimHei");
  EXPECT_EQ(text.size, 24);
  EXPECT_EQ(text.contents, "你好 Velmora");
  EXPECT_EQ(text.color.red, 255);
  EXPECT_EQ(text.color.green, 0);
  EXPECT_FALSE(doc->layers[2]->text);
}

TEST(PsdLoader, TextSizeFollowsTheLayerScale) {
  velmora::test::TempRoot root;
  std::string bytes = WritePsd(root,
                               Utf8(u8R"({"width": 10, "height": 10, "layers": [
    {"name": "字", "bounds": [0, 0, 4, 4],
     "text": {"contents": "(括号)\\", "font": "KaiTi_GB2312", "size": 12.0, "scale": 1.5}}]})"),
                               root.root() / "b.psd");
  std::optional<DocumentModel> doc = LoadPsd(bytes);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->layers.size(), 1u);
  EXPECT_EQ(doc->resolution, 72);
  EXPECT_EQ(doc->layers[0]->text->font, "KaiTi_GB2312");
  EXPECT_EQ(doc->layers[0]->text->size, 18);
  EXPECT_EQ(doc->layers[0]->text->contents, "(括号)\\");
}

TEST(PsdLoader, AFlatFileHasTheBackgroundLayer) {
  velmora::test::TempRoot root;
  std::string bytes = WritePsd(root, R"({"width": 8, "height": 6, "layers": []})", root.root() / "c.psd");
  std::optional<DocumentModel> doc = LoadPsd(bytes);
  ASSERT_TRUE(doc);
  ASSERT_EQ(doc->layers.size(), 1u);
  EXPECT_EQ(doc->layers[0]->name, "背景");
  EXPECT_EQ(doc->layers[0]->bounds, (std::array<double, 4>{0, 0, 8, 6}));
}

TEST(PsdLoader, TheEditorOpensThePsdFile) {
  velmora::test::TempRoot root;
  WritePsd(root, Utf8(kLayeredSpec), root.drive('D') / "KS" / "0001" / "PS1" / fsys::path(u8"答案.psd"));
  ResetRunningEditor();
  Application app = Application::Create();
  Document doc = app.Open("D:\\KS\\0001\\PS1\\答案.psd");
  EXPECT_EQ(doc.Name(), "答案.psd");
  EXPECT_EQ(app.Documents().Count(), 1);
  ArtLayer title = doc.ArtLayers().Item(int32_t{1});
  EXPECT_EQ(title.Name(), "标题");
  EXPECT_EQ(title.TextItem().Font(), "SimHei");
  EXPECT_EQ(doc.ArtLayers().Item(int32_t{3}).Name(), "背景");
  ResetRunningEditor();
}

// What the editor's automation objects report of the layer tree under a
// Layers collection, in the form tests/peers/imageeditor/psd_facts.py
// prints psd-tools' reading.
void DumpLayers(const ObjectPtr& layers, int depth, std::string& out, std::string& links) {
  static const std::pair<int32_t, const char*> kKeys[] = {
      {kBlendNormal, "norm"}, {kBlendScreen, "scrn"}, {kBlendMultiply, "mul "}, {kBlendPassThrough, "pass"}};
  const int32_t count = layers->get(code::kCount).ToInt32();
  for (int32_t i = 1; i <= count; ++i) {
    ObjectPtr layer = layers->get(code::kItem, {Variant(i)}).ToObject();
    const bool set = layer->ClassName() == "LayerSet";
    const std::string name = velmora::test::Hex(layer->get(code::kName).ToText());
    std::string key = "?";
    for (const auto& [mode, k] : kKeys)
      if (mode == layer->get(code::kBlendMode).ToInt32()) key = k;
    const Variant bounds = layer->get(code::kBounds);
    const auto& b = bounds.Items();
    char line[256];
    std::snprintf(line, sizeof line, "LAYER %d %s %s %s %d %d %g %g %g %g\n", depth, set ? "set" : "art", name.c_str(),
                  key.c_str(), static_cast<int>(std::lround(layer->get(code::kOpacity).ToDouble() * 255 / 100)),
                  layer->get(code::kVisible).ToBool() ? 1 : 0, b[0].ToDouble(), b[1].ToDouble(), b[2].ToDouble(),
                  b[3].ToDouble());
    out += line;
    std::vector<std::string> linked;
    const Variant others = layer->get(code::kLinkedLayers);
    for (const Variant& other : others.Items())
      linked.push_back(velmora::test::Hex(other.ToObject()->get(code::kName).ToText()));
    std::sort(linked.begin(), linked.end());
    if (!linked.empty()) {
      links += "LINKED " + name;
      for (const std::string& l : linked) links += " " + l;
      links += "\n";
    }
    if (set) DumpLayers(layer->get(code::kLayers).ToObject(), depth + 1, out, links);
  }
}

// GIMP's files: groups as layer sets, bounds of the painted pixels, and
// (with the link resource added) linked layers, as psd-tools reads them.
TEST(PsdLoader, GimpFilesAgreeWithPsdTools) {
  velmora::test::TempRoot root;
  for (const char* file : {"layers.psd", "linked.psd"}) {
    SCOPED_TRACE(file);
    const fsys::path source = velmora::test::SourceDir() / "tests/peers/imageeditor/gimp" / file;
    fsys::create_directories(root.drive('D') / "KS");
    fsys::copy_file(source, root.drive('D') / "KS" / file, fsys::copy_options::overwrite_existing);
    std::string want;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                  (velmora::test::SourceDir() / "tests/peers/imageeditor/psd_facts.py").string(),
                                  source.string()},
                                 &want),
              0)
        << want;
    ResetRunningEditor();
    Document doc = Application::Create().Open(std::string("D:\\KS\\") + file);
    std::string got, links;
    DumpLayers(doc.object()->get(code::kLayers).ToObject(), 0, got, links);
    EXPECT_EQ(got + links, want);
  }
  ResetRunningEditor();
}

// Layers hold art layers and sets, ArtLayers and LayerSets one kind each;
// an item is found by its number or its name.
TEST(PsdLoader, LayerSetsAndNamesAsTheEditorKeepsThem) {
  velmora::test::TempRoot root;
  fsys::create_directories(root.drive('D') / "KS");
  fsys::copy_file(velmora::test::SourceDir() / "tests/peers/imageeditor/gimp/layers.psd", root.drive('D') / "KS" / "a.psd");
  ResetRunningEditor();
  Document doc = Application::Create().Open("D:\\KS\\a.psd");
  EXPECT_EQ(doc.Layers().Count(), 6);  // what PSDInfo's LayerCount reads
  EXPECT_EQ(doc.ArtLayers().Count(), 5);
  ObjectPtr sets = doc.object()->get(code::kLayerSets).ToObject();
  ASSERT_EQ(sets->get(code::kCount).ToInt32(), 1);
  ObjectPtr group = doc.object()->get(code::kLayers).ToObject()->get(code::kItem, {Variant("组 1")}).ToObject();
  EXPECT_EQ(group->ClassName(), "LayerSet");
  EXPECT_EQ(sets->get(code::kItem, {Variant(int32_t{1})}).ToObject()->get(code::kName).ToText(), "组 1");
  EXPECT_EQ(group->get(code::kArtLayers).ToObject()->get(code::kCount).ToInt32(), 2);
  EXPECT_EQ(ArtLayers(group->get(code::kArtLayers).ToObject()).Item("组内 1").Name(), "组内 1");
  // The layers of a set are its own, not the document's.
  EXPECT_EQ(doc.ArtLayers().Item("小层").Name(), "小层");
  EXPECT_THROW(doc.ArtLayers().Item("组内 1"), Error);
  EXPECT_THROW(doc.ArtLayers().Item("组 1"), Error);
  ResetRunningEditor();
}

// An unknown blend key or an unreadable text block fails that member of
// that layer only; the other layers and members are read.
TEST(PsdLoader, AnUnreadablePartFailsOnlyItself) {
  velmora::test::TempRoot root;
  std::string bytes = WritePsd(root, Utf8(kLayeredSpec), root.root() / "a.psd");
  const size_t blend = bytes.find("8BIMlum ");  // Logo's blend key
  const size_t text = bytes.find("8BIMTySh");   // 标题's type tool data
  ASSERT_NE(blend, std::string::npos);
  ASSERT_NE(text, std::string::npos);
  bytes.replace(blend + 4, 4, "zzzz");
  bytes[text + 12 + 1] = 9;  // type tool version 9: unknown
  std::string error;
  std::optional<DocumentModel> loaded = LoadPsd(bytes, &error);
  ASSERT_TRUE(loaded) << error;
  fsys::create_directories(root.drive('D') / "KS");
  velmora::test::WriteFile(root.drive('D') / "KS" / "b.psd", bytes);
  ResetRunningEditor();
  Document doc = Application::Create().Open("D:\\KS\\b.psd");
  ArtLayers layers = doc.ArtLayers();
  ASSERT_EQ(layers.Count(), 3);
  ArtLayer title = layers.Item(int32_t{1}), logo = layers.Item(int32_t{2}), background = layers.Item(int32_t{3});
  EXPECT_EQ(title.Name(), "标题");
  EXPECT_EQ(title.Kind(), kTextLayer);
  EXPECT_THROW(title.TextItem(), Error);
  EXPECT_EQ(title.BlendMode(), kBlendMultiply);
  EXPECT_EQ(logo.Name(), "Logo");
  EXPECT_THROW(logo.BlendMode(), Error);
  EXPECT_EQ(logo.Opacity(), 100);
  EXPECT_EQ(background.BlendMode(), kBlendNormal);
  ResetRunningEditor();
}

// A source that counts what is read of it.
class CountingSource : public PsdMemorySource {
 public:
  using PsdMemorySource::PsdMemorySource;
  bool Read(uint64_t offset, size_t n, std::string& out) override {
    total += n;
    largest = std::max(largest, n);
    return PsdMemorySource::Read(offset, n, out);
  }
  uint64_t total = 0;
  size_t largest = 0;
};

// The file is read in pieces: never the merged image, of the channels only
// the transparency, a row at a time.
TEST(PsdLoader, ReadsOnlyThePiecesItNeeds) {
  velmora::test::TempRoot root;
  std::string bytes = WritePsd(root, R"({"width": 400, "height": 300, "layers": [
    {"name": "big", "bounds": [0, 0, 400, 300]}]})", root.root() / "big.psd");
  CountingSource source(bytes);
  std::optional<DocumentModel> doc = LoadPsd(source);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->layers[0]->bounds, (std::array<double, 4>{0, 0, 400, 300}));
  EXPECT_LT(source.total, bytes.size() / 4);
  EXPECT_LE(source.largest, 400u);
}

TEST(PsdLoader, RefusesWhatIsNotAReadablePsd) {
  auto U16 = [](uint32_t v) { return std::string{char(v >> 8), char(v)}; };
  auto U32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  // A header of 3 channels, 1 × 1, 8 bits, and no colour mode data.
  const std::string kHead = std::string("8BPS\0\1", 6) + std::string(6, '\0') +
                            std::string("\0\3\0\0\0\1\0\0\0\1\0\x08\0\3", 14) + U32(0);
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"", "not a PSD file"},
      {"GIF89a....................", "not a PSD file"},
      {std::string("8BPS\0\2", 6) + std::string(20, '\0'), "large documents (PSB) are not supported"},
      {std::string("8BPS\0\1", 6) + std::string(6, '\0') + std::string("\0\3\0\0\0\1\0\0\0\1\0\x08\0\3", 14) +
           std::string("\0\0\0\x10", 4),
       "truncated PSD file"},
      // Image resources that are no resource blocks: zero bytes, a block
      // after which zeros follow, another signature.
      {kHead + U32(12) + std::string(12, '\0'), "bad image resource signature"},
      {kHead + U32(24) + "8BIM" + U16(0x0400) + std::string(2, '\0') + U32(2) + std::string(12, '\0'),
       "bad image resource signature"},
      {kHead + U32(12) + "XXXX" + U16(0x0400) + std::string(2, '\0') + U32(0), "bad image resource signature"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadPsd(c.bytes, &error));
    EXPECT_EQ(error, c.why);
  }
}

// A file that ends where its image resources end has no layers and no
// image data: the document of one layer, the background, as a file without
// layer records reads. GIMP's file cut there.
TEST(PsdLoader, AFileEndingWithItsResourcesHasOneLayer) {
  const std::string whole =
      velmora::test::ReadFile(velmora::test::SourceDir() / "tests/peers/imageeditor/gimp/layers.psd");
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(whole[at])) << 24 | uint32_t(uint8_t(whole[at + 1])) << 16 |
           uint32_t(uint8_t(whole[at + 2])) << 8 | uint8_t(whole[at + 3]);
  };
  const size_t resources = 26 + 4 + u32(26);
  const size_t end = resources + 4 + u32(resources);
  ASSERT_LT(end, whole.size());
  std::string error;
  std::optional<DocumentModel> doc = LoadPsd(std::string_view(whole).substr(0, end), &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_EQ(doc->width, 200);
  EXPECT_EQ(doc->height, 100);
  ASSERT_EQ(doc->layers.size(), 1u);
  EXPECT_EQ(doc->layers[0]->name, "背景");
  EXPECT_EQ(doc->layers[0]->bounds, (std::array<double, 4>{0, 0, 200, 100}));
  // The editor opens it so.
  velmora::test::TempRoot root;
  fsys::create_directories(root.drive('D') / "KS");
  velmora::test::WriteFile(root.drive('D') / "KS" / "cut.psd", std::string_view(whole).substr(0, end));
  ResetRunningEditor();
  EXPECT_EQ(Application::Create().Open("D:\\KS\\cut.psd").Layers().Count(), 1);
  ResetRunningEditor();
}

TEST(PsdLoader, DamagedFilesNeverReadOutOfRange) {
  velmora::test::TempRoot root;
  std::string good = WritePsd(root, Utf8(kLayeredSpec), root.root() / "a.psd");
  // Every cut of the file: refused or read, never out of range (the
  // sanitizer build watches every read).
  for (size_t n = 0; n < good.size(); ++n) {
    std::string error;
    std::optional<DocumentModel> doc = LoadPsd(std::string_view(good).substr(0, n), &error);
    if (!doc) {
      EXPECT_FALSE(error.empty());
    }
  }
  // Damage anywhere else is the fuzz target's (photoshop_psd_loader_fuzz.cpp).
}

}  // namespace
}  // namespace platform::automation::photoshop
