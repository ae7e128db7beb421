// The simulated image editor, driven through the typed wrappers as a grader
// drives it.
#include <gtest/gtest.h>

#include "platform/automation/automation_testkit.h"

#include "platform/automation/photoshop.h"
#include "platform/automation/photoshop_codes.h"
#include "platform/automation/photoshop_model.h"
#include "platform/automation/servers.h"
#include "platform/fs/fs.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::photoshop {
namespace {

using test::ErrorOf;

// The editor model is shared by the whole process, so it is reset both before and after each test;
// otherwise documents, injected faults or counters would leak into the next one.
class ImageEditor : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunningEditor(); }
  void TearDown() override { ResetRunningEditor(); }

  // A document of 200 x 100 pixels at 100 ppi: a text layer on top of a
  // normal one, the two linked.
  std::shared_ptr<DocumentModel> PutDocument(const std::string& path) {
    // The document goes into files, not documents: it counts as open only after a test calls Open
    // with its path.
    auto doc = std::make_shared<DocumentModel>();
    doc->path = path;
    doc->name = "答案.psd";
    doc->width = 200;
    doc->height = 100;
    doc->resolution = 100;
    // Added first, and the tests below find it as item 1; the picture is item 2.
    auto title = AddLayer(*doc, "标题", kTextLayer);
    title->text->font = "SimHei";
    title->text->size = 24;
    title->text->contents = "考试";
    title->text->color = {240, 10, 0};
    title->bounds = {10, 20, 110, 60};
    title->blendMode = kBlendMultiply;
    title->opacity = 50;
    title->fillOpacity = 80;
    auto picture = AddLayer(*doc, "图层 1");
    picture->visible = false;
    LinkLayers(title, picture);
    RunningEditor().files.push_back(doc);
    return doc;
  }
};

// Sets facts in the model and reads them through the wrappers, then writes through a wrapper and
// checks the model, so both directions are covered.
TEST_F(ImageEditor, ApplicationFactsAndColours) {
  RunningEditor().version = "10.0.1";
  RunningEditor().foreground = {255, 0, 0};
  Application app = Application::Create();
  EXPECT_EQ(app.Version(), "10.0.1");
  app.SetVisible(true);
  EXPECT_TRUE(RunningEditor().userVisible);
  RGBColor fg = app.ForegroundColor().RGB();
  EXPECT_EQ(fg.Red(), 255);
  EXPECT_EQ(fg.Green(), 0);
  RGBColor bg = app.BackgroundColor().RGB();
  // The background was not set here, so this reads the model's default.
  EXPECT_EQ(bg.Blue(), 255);
  // Every application object is the one running editor.
  Application second = Application::Create();
  second.object()->put(code::kUserVisible, false);
  EXPECT_FALSE(RunningEditor().userVisible);
}

// Two empty readings are configured, so only the third call reaches the default version.
TEST_F(ImageEditor, VersionIsEmptyWhileTheEditorStarts) {
  RunningEditor().emptyVersionReadings = 2;
  Application app = Application::Create();
  EXPECT_EQ(app.Version(), "");
  EXPECT_EQ(app.Version(), "");
  EXPECT_EQ(app.Version(), "8.0");
}

// Covers the path from Open through Documents to the layers, comparing each fact with what
// PutDocument stored.
TEST_F(ImageEditor, OpenDocumentAndWalkItsLayers) {
  PutDocument("D:\\KS\\0001\\PS1\\答案.psd");
  Application app = Application::Create();
  app.Open("d:\\ks\\0001\\ps1\\答案.PSD");  // paths compare without regard to case
  Documents docs = app.Documents();
  ASSERT_EQ(docs.Count(), 1);
  // Item could also be asked for by other kinds of value, so the index type is spelled out; the
  // first document is 1.
  Document doc = docs.Item(int32_t{1});
  EXPECT_EQ(doc.Width(), 200);
  EXPECT_EQ(doc.Height(), 100);
  ArtLayers layers = doc.ArtLayers();
  ASSERT_EQ(layers.Count(), 2);
  EXPECT_EQ(doc.Layers().Count(), 2);

  ArtLayer title = layers.Item(int32_t{1});
  EXPECT_EQ(title.Name(), "标题");
  EXPECT_EQ(title.Kind(), kTextLayer);
  // The number stands for kBlendMultiply, which the fixture gave the title layer.
  EXPECT_EQ(title.BlendMode(), 5);
  EXPECT_EQ(title.Opacity(), 50);
  EXPECT_EQ(title.FillOpacity(), 80);
  EXPECT_TRUE(title.Visible());
  TextItem text = title.TextItem();
  EXPECT_EQ(text.Font(), "SimHei");
  EXPECT_EQ(text.Size(), 24);
  EXPECT_EQ(text.Contents(), "考试");
  EXPECT_EQ(text.Color().RGB().Red(), 240);
  auto bounds = title.Bounds();
  ASSERT_TRUE(bounds);
  EXPECT_EQ(*bounds, (std::array<double, 4>{10, 20, 110, 60}));
  // PutDocument links the two layers with one call, and each must then report the other; the
  // picture's side is checked at the end.
  auto linked = title.LinkedLayers();
  ASSERT_TRUE(linked);
  ASSERT_EQ(linked->size(), 1u);
  EXPECT_EQ((*linked)[0].Name(), "图层 1");

  // An unsigned one-byte index works like any other number.
  ArtLayer picture = layers.Item(int32_t{uint8_t{2}});
  EXPECT_FALSE(picture.Visible());
  EXPECT_EQ(picture.Kind(), kNormalLayer);
  EXPECT_TRUE(picture.LinkedLayers()->size() == 1);
}

// The units are changed after the document was opened, and the same wrapper must answer in the new
// ones: conversion happens at reading, not at opening.
TEST_F(ImageEditor, RulerUnitsScaleSizesAndBounds) {
  PutDocument("C:\\a.psd");
  Application app = Application::Create();
  Document doc = app.Open("C:\\a.psd");
  app.Preferences().SetRulerUnits(kUnitCentimeters);
  EXPECT_EQ(app.Preferences().RulerUnits(), kUnitCentimeters);
  // 200 pixels at 100 ppi are 2 inches, or 5.08 cm.
  EXPECT_DOUBLE_EQ(doc.Width(), 200 / 100.0 * 2.54);
  auto bounds = doc.ArtLayers().Item(int32_t{1}).Bounds();
  // Element 2 is the right edge: 110 pixels make 1.1 inches, or 2.794 cm.
  EXPECT_DOUBLE_EQ((*bounds)[2], 110 / 100.0 * 2.54);
  app.Preferences().SetRulerUnits(kUnitInches);
  // 100 pixels at 100 ppi are exactly one inch.
  EXPECT_DOUBLE_EQ(doc.Height(), 1.0);
}

TEST_F(ImageEditor, WhatTheEditorRefuses) {
  PutDocument("C:\\a.psd");
  Application app = Application::Create();
  Document doc = app.Open("C:\\a.psd");
  ArtLayers layers = doc.ArtLayers();
  // The document has two layers, so 3 is the first index past the end and 0 the first one below
  // the range.
  EXPECT_EQ(ErrorOf([&] { layers.Item(int32_t{3}); }), kErrorBadIndex);
  EXPECT_EQ(ErrorOf([&] { layers.Item(int32_t{0}); }), kErrorBadIndex);
  // Only one document is open, so 2 is already out of range.
  EXPECT_EQ(ErrorOf([&] { app.Documents().Item(int32_t{2}); }), kErrorBadIndex);
  EXPECT_EQ(ErrorOf([&] { layers.Item(int32_t{2}).TextItem(); }), kErrorException);  // no text layer
  EXPECT_EQ(ErrorOf([&] { app.Open("C:\\missing.psd"); }), kErrorException);
  // Goes through put on the underlying object, with a value above the range of a percentage.
  EXPECT_EQ(ErrorOf([&] { layers.Item(int32_t{1}).object()->put(code::kOpacity, 120.0); }), kErrorException);
  // A default wrapper holds no object, so the condition is true and Name() is called on an empty
  // ArtLayer, which must raise an error instead of crashing.
  EXPECT_EQ(ErrorOf([&] { Wrapper().IsNull() ? ArtLayer().Name() : std::string(); }), kErrorPointer);
}

// The faults are set after opening, so that the document is in place and only the later calls
// fail.
TEST_F(ImageEditor, InjectedFaultsFailEveryObject) {
  PutDocument("C:\\a.psd");
  Application app = Application::Create();
  Document doc = app.Open("C:\\a.psd");
  RunningEditor().failingMembers = {code::kName, code::kCount};
  // Layers and documents both have a Count, and the one listed id must break both.
  EXPECT_EQ(ErrorOf([&] { doc.ArtLayers().Count(); }), kErrorException);
  EXPECT_EQ(ErrorOf([&] { app.Documents().Count(); }), kErrorException);
  EXPECT_EQ(ErrorOf([&] { doc.ArtLayers().Item(int32_t{1}).Name(); }), kErrorException);
  EXPECT_EQ(doc.ArtLayers().Item(int32_t{1}).Opacity(), 50);  // other members still answer
}

// Both ProgIDs must refuse, since each factory makes its own check of the flag.
TEST_F(ImageEditor, NotInstalledCannotBeCreated) {
  RunningEditor().installed = false;
  EXPECT_EQ(ErrorOf([] { Application::Create(); }), kErrorClassNotRegistered);
  EXPECT_EQ(ErrorOf([] { JPEGSaveOptions::Create(); }), kErrorClassNotRegistered);
}

// Saving is checked through the model's record of the call, not through a file on disk.
TEST_F(ImageEditor, SaveAsJpegRecordsTheCallAndItsOptions) {
  PutDocument("C:\\a.psd");
  Application app = Application::Create();
  Document doc = app.Open("C:\\a.psd");
  JPEGSaveOptions options = JPEGSaveOptions::Create();
  options.SetEmbedColorProfile(true);
  options.SetFormatOptions(1);
  options.SetMatte(1);
  options.SetQuality(5);
  doc.SaveAs("C:\\HDKS\\test", options);
  ASSERT_EQ(RunningEditor().saves.size(), 1u);
  const SaveRecord& save = RunningEditor().saves[0];
  EXPECT_EQ(save.path, "C:\\HDKS\\test");
  // The name comes from the model, which PutDocument set independently of the path, so it is not
  // a.psd.
  EXPECT_EQ(save.document, "答案.psd");
  ASSERT_TRUE(save.jpeg);
  EXPECT_EQ(save.jpeg->quality, 5);
  EXPECT_EQ(save.jpeg->matte, 1);
  // 13 is the first value above the allowed 0 to 12.
  EXPECT_EQ(ErrorOf([&] { options.SetQuality(13); }), kErrorException);
}

// Quit must empty the open documents while the history of opened paths survives.
TEST_F(ImageEditor, QuitClosesTheDocuments) {
  PutDocument("C:\\a.psd");
  Application app = Application::Create();
  app.Open("C:\\a.psd");
  app.Quit();
  EXPECT_EQ(RunningEditor().quitCount, 1);
  EXPECT_EQ(app.Documents().Count(), 0);
  EXPECT_EQ(RunningEditor().opened, std::vector<std::string>{"C:\\a.psd"});
}

// No document is put in the model under this path, so Open has to go to the disk, here a temporary
// root that stands in for the drives.
TEST_F(ImageEditor, OpenReadsAPsdFileFromTheDrives) {
  velmora::test::TempRoot root;
  // Not a PSD file: the editor refuses it.
  velmora::test::WriteFile(root.drive('D') / "KS" / "bad.psd", "not a picture");
  Application app = Application::Create();
  EXPECT_EQ(ErrorOf([&] { app.Open("D:\\KS\\bad.psd"); }), kErrorException);
  // A failed load must not leave a half-made document in the list.
  EXPECT_EQ(app.Documents().Count(), 0);
}

}  // namespace
}  // namespace platform::automation::photoshop
