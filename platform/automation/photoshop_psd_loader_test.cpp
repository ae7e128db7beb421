// PSD files written by an independent writer (tests/peers/imageeditor,
// cross-checked there with Debian's psd-tools) read into the editor's model.
#include "platform/automation/photoshop_psd_loader.h"

#include <gtest/gtest.h>

#include "platform/automation/photoshop.h"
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
  } expected[] = {
      {"标题", kTextLayer, kBlendMultiply, 50.2, 78.43, true, {2, 3, 12, 9}},
      {"图层 1", kNormalLayer, kBlendOverlay, 100, 100, false, {0, 0, 5, 5}},
      {"Logo", kNormalLayer, kBlendLuminosity, 100, 100, true, {-4, 1, 3, 2}},
      {"背景", kNormalLayer, kBlendNormal, 100, 100, true, {0, 0, 40, 30}},
  };
  ASSERT_EQ(doc->layers.size(), std::size(expected));  // the group records are gone
  for (size_t i = 0; i < std::size(expected); ++i) {
    const LayerModel& l = *doc->layers[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(l.name, e.name);
    EXPECT_EQ(l.kind, e.kind);
    EXPECT_EQ(l.blendMode, e.blend);
    EXPECT_NEAR(l.opacity, e.opacity, 0.005);
    EXPECT_NEAR(l.fillOpacity, e.fill, 0.005);
    EXPECT_EQ(l.visible, e.visible);
    EXPECT_EQ(l.bounds, e.bounds);
  }
  const TextItemModel& text = *doc->layers[0]->text;
  EXPECT_EQ(text.font, "SimHei");
  EXPECT_EQ(text.size, 24);
  EXPECT_EQ(text.contents, "你好 Velmora");
  EXPECT_EQ(text.color.red, 255);
  EXPECT_EQ(text.color.green, 0);
  EXPECT_FALSE(doc->layers[1]->text);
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
  EXPECT_EQ(doc.ArtLayers().Item(int32_t{4}).Name(), "背景");
  ResetRunningEditor();
}

TEST(PsdLoader, RefusesWhatIsNotAReadablePsd) {
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {"", "not a PSD file"},
      {"GIF89a....................", "not a PSD file"},
      {std::string("8BPS\0\2", 6) + std::string(20, '\0'), "large documents (PSB) are not supported"},
      {std::string("8BPS\0\1", 6) + std::string(20, '\0') + std::string("\0\0\0\x10", 4), "truncated PSD file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(LoadPsd(c.bytes, &error));
    EXPECT_EQ(error, c.why);
  }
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
