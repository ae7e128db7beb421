// The presentation server reading slides that LibreOffice wrote from a
// text description (tests/peers/office/pptx_writer.py), reached by the
// dispatch ids graders use: every member gives what the description set;
// the .ppt LibreOffice writes from the same description reads the same;
// damaged and hostile packages give "cannot open".
#include "platform/automation/powerpoint_server.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/automation/automation_testkit.h"
#include "platform/automation/powerpoint_model.h"
#include "platform/automation/powerpoint_pptx_loader.h"
#include "platform/automation/servers.h"
#include "platform/text/text.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::powerpoint {
namespace {

namespace fsys = std::filesystem;
using test::ErrorOf;

// Gives the path of a helper script in the source tree, so tests run from any working directory.
fsys::path Peer(const char* name) { return velmora::test::SourceDir() / "tests/peers/office" / name; }

// The suite shares one temporary folder, root_, so a file that one test adds stays there for the
// later ones, and answer.pptx is written once. Open looks in that folder, so whatever a test opens
// has to be put there first.
class Presentation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    Write("answer.pptx");
  }
  // Callers differ only in the target name, so its extension, .pptx or .ppt, is what tells the
  // script the format. The return type stays void because ASSERT_EQ leaves the function with a
  // plain return.
  static void Write(const char* name) {
    std::string output;
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("pptx_writer.py").string(), (root_->root() / name).string()},
                                 &output),
              0)
        << output;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  // Tests leave presentations open in the running application or clear its installed flag.
  // Resetting both before and after keeps that state from reaching a neighbouring test.
  void SetUp() override { ResetRunningPresentationApp(); }
  void TearDown() override { ResetRunningPresentationApp(); }

  // Takes the route of an outside caller: create the application, show it, fetch the presentations
  // collection, call its open member. Missing() marks the third argument as left out, so that the
  // fourth can still be given.
  static ObjectPtr Open(const char* name) {
    ObjectPtr app = createObject(kApplicationProgId);
    app->put(2030, msoTrue);  // Visible
    ObjectPtr presentations = app->get(2001).ToObject();
    return presentations->call(2004, {(root_->root() / name).string(), msoTrue, Variant::Missing(), msoFalse}).ToObject();
  }
  // Follows dispatch ids; a negative step calls Item(-step).
  static Variant At(ObjectPtr at, std::vector<int32_t> path) {
    // Each step but the last has to give an object, since the next step is asked of it. {kSlides,
    // -1, kShapes, -2, kName} reads the slides, item 1, its shapes, item 2, then the name. Zero is
    // no index but a plain read of member 0, which is how kRgb works at the end of a path.
    for (size_t i = 0; i + 1 < path.size(); ++i)
      at = (path[i] < 0 ? at->get(kDispIdValue, {-path[i]}) : at->get(path[i])).ToObject();
    int32_t last = path.back();
    return last < 0 ? at->get(kDispIdValue, {-last}) : at->get(last);
  }

  static velmora::test::TempRoot* root_;
};

velmora::test::TempRoot* Presentation::root_ = nullptr;

// Ids used below.
enum : int32_t {
  // An id has a meaning only on the object it is asked of, so numbers recur: 2004 is the text
  // range of a text frame, Bold on a font and the open call of the presentations collection.
  // Counts differ too: shapes answer to 2, slides to 11.
  kSlides = 2011, kShapes = 2003, kName = 115, kType = 124, kLeft = 111, kTop = 123, kWidth = 128, kHeight = 109,
  kFill = 107, kLine = 112, kForeColor = 101, kRgb = 0, kVisible = 113, kTextFrame = 121, kTextRange = 2004,
  kFont = 2022, kCount = 11, kShapesCount = 2,
};

TEST_F(Presentation, SlidesShapesAndText) {
  ObjectPtr p = Open("answer.pptx");
  EXPECT_EQ(At(p, {kSlides, kCount}).ToInt32(), 2);
  ObjectPtr slide = At(p, {kSlides, -1}).ToObject();
  EXPECT_EQ(slide->get(2008).ToText(), "Slide1");  // LibreOffice writes no slide names into pptx
  EXPECT_EQ(slide->get(2018).ToInt32(), 1);
  EXPECT_EQ(At(slide, {kShapes, kShapesCount}).ToInt32(), 2);
  ObjectPtr title = At(slide, {kShapes, -1}).ToObject();
  EXPECT_EQ(title->get(kName).ToText(), "标题框");
  EXPECT_EQ(title->get(kType).ToInt32(), msoTextBox);
  // Positions and sizes are in points, 72 to the inch: 2 / 2.54 * 72 = 56.69. By the same sum the
  // width below is 20 cm and the height 3 cm.
  EXPECT_NEAR(title->get(kLeft).ToDouble(), 56.69, 0.01);  // 2 cm
  EXPECT_NEAR(title->get(kTop).ToDouble(), 28.35, 0.01);   // 1 cm
  EXPECT_NEAR(title->get(kWidth).ToDouble(), 566.93, 0.01);
  EXPECT_NEAR(title->get(kHeight).ToDouble(), 85.04, 0.01);
  EXPECT_EQ(title->get(2014).ToInt32(), msoTrue);  // HasTextFrame
  ObjectPtr range = At(title, {kTextFrame, kTextRange}).ToObject();
  EXPECT_EQ(range->get(kDispIdValue).ToText(), "演示标题\r第二段");
  // The call takes a start counted from 1 and a length, both in characters and not in UTF-8 bytes.
  // The heading fills 1 to 4, the paragraph mark is character 5, so the second paragraph starts at
  // 6 and runs for 3.
  ObjectPtr heading = range->call(2013, {1, 4}).ToObject();
  EXPECT_EQ(heading->get(kDispIdValue).ToText(), "演示标题");
  EXPECT_EQ(At(heading, {kFont, 2004}).ToInt32(), msoTrue);   // Bold
  EXPECT_EQ(At(heading, {kFont, 2005}).ToInt32(), msoFalse);  // Italic
  EXPECT_DOUBLE_EQ(At(heading, {kFont, 2014}).ToDouble(), 40);
  EXPECT_EQ(At(heading, {kFont, 2015}).ToText(), "Arial");
  // Colours keep red in the lowest byte, then green, then blue. Red is therefore 255, and further
  // down green is 0xFF * 256, blue 0xFF * 65536 and yellow, red plus green, 0xFFFF.
  EXPECT_EQ(At(heading, {kFont, 2003, kRgb}).ToInt32(), 255);
  EXPECT_EQ(At(heading, {2023, 2003}).ToInt32(), ppAlignCenter);
  ObjectPtr second = range->call(2013, {6, 3}).ToObject();
  EXPECT_EQ(second->get(kDispIdValue).ToText(), "第二段");
  EXPECT_EQ(At(second, {kFont, 2005}).ToInt32(), msoTrue);
  EXPECT_DOUBLE_EQ(At(second, {kFont, 2014}).ToDouble(), 20);
  EXPECT_EQ(At(second, {2023, 2003}).ToInt32(), ppAlignLeft);
  EXPECT_DOUBLE_EQ(At(range, {kFont, 2014}).ToDouble(), -2);  // mixed sizes

  ObjectPtr box = At(slide, {kShapes, -2}).ToObject();
  EXPECT_EQ(box->get(kName).ToText(), "矩形");
  EXPECT_EQ(box->get(kType).ToInt32(), msoAutoShape);
  EXPECT_EQ(box->get(101).ToInt32(), 1);  // msoShapeRectangle
  EXPECT_EQ(At(box, {kFill, kVisible}).ToInt32(), msoTrue);
  EXPECT_EQ(At(box, {kFill, 112}).ToInt32(), msoFillSolid);
  EXPECT_EQ(At(box, {kFill, kForeColor, kRgb}).ToInt32(), 0xFF * 65536);  // blue
  EXPECT_EQ(At(box, {kLine, 112}).ToInt32(), msoTrue);
  EXPECT_EQ(At(box, {kLine, 108, kRgb}).ToInt32(), 0xFF * 256);  // green
  EXPECT_NEAR(At(box, {kLine, 113}).ToDouble(), 2, 0.05);
  EXPECT_EQ(At(title, {kFill, kVisible}).ToInt32(), msoFalse);
  // The slide has two shapes, so item 3 is the first index past the end.
  EXPECT_EQ(ErrorOf([&] { At(slide, {kShapes, -3}); }), kErrorBadIndex);

  ObjectPtr transition = slide->get(2005).ToObject();
  EXPECT_EQ(transition->get(2006).ToInt32(), 3849);  // a cross-fade: ppEffectFadeSmoothly
  EXPECT_EQ(transition->get(2010).ToInt32(), 1);     // ppTransitionSpeedSlow
  EXPECT_EQ(transition->get(2003).ToInt32(), msoTrue);

  ObjectPtr page2 = At(p, {kSlides, -2}).ToObject();
  EXPECT_EQ(page2->get(2008).ToText(), "Slide2");
  EXPECT_EQ(page2->get(2009).ToInt32(), slide->get(2009).ToInt32() + 1);  // SlideID
  EXPECT_EQ(page2->get(2021).ToInt32(), msoFalse);  // its own background
  EXPECT_EQ(At(page2, {2007, kFill, kForeColor, kRgb}).ToInt32(), 0xFFFF);  // yellow
  EXPECT_EQ(At(slide, {2005, 2006}).ToInt32(), 3849);
  EXPECT_EQ(At(page2, {2005, 2006}).ToInt32(), 0);  // no transition
  ObjectPtr ellipse = At(page2, {kShapes, -1}).ToObject();
  EXPECT_EQ(ellipse->get(101).ToInt32(), 9);  // msoShapeOval
  ObjectPtr table = At(page2, {kShapes, -2}).ToObject();
  EXPECT_EQ(table->get(2016).ToInt32(), msoTrue);  // HasTable
  EXPECT_EQ(At(table, {2017, 2004, kCount}).ToInt32(), 2);
  EXPECT_EQ(At(table, {2017, 2003, kCount}).ToInt32(), 2);
  // At passes one index per step and a cell needs two, so this member is called directly.
  ObjectPtr cell = table->get(2017).ToObject()->call(2005, {2, 1}).ToObject();
  EXPECT_EQ(At(cell, {2003, kTextFrame, kTextRange, kDispIdValue}).ToText(), "丙");
  EXPECT_EQ(ErrorOf([&] { ellipse->get(2017); }), kErrorException);
}

TEST_F(Presentation, LegacyPptReadsTheSame) {
  Write("answer.ppt");
  ObjectPtr a = Open("answer.pptx");
  ObjectPtr b = Open("answer.ppt");
  EXPECT_EQ(At(a, {kSlides, kCount}).ToInt32(), At(b, {kSlides, kCount}).ToInt32());
  std::vector<std::vector<int32_t>> paths = {
      {kSlides, -1, 2008},
      {kSlides, -1, kShapes, kShapesCount},
      {kSlides, -1, kShapes, -1, kTextFrame, kTextRange, kDispIdValue},
      {kSlides, -1, kShapes, -2, kFill, kForeColor, kRgb},
      {kSlides, -1, kShapes, -2, 101},
      {kSlides, -1, 2005, 2006},
      {kSlides, -2, kShapes, -1, 101},
      {kSlides, -2, 2007, kFill, kForeColor, kRgb},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.back());
    Variant va = At(a, path), vb = At(b, path);
    // Variant equality compares the type before the value, so an int32 on one side and a double on
    // the other fail even when the numbers match.
    EXPECT_TRUE(va == vb) << va.ToText() << " / " << vb.ToText();
  }
  // The old format keeps coordinates in coarser steps than pptx, so exact equality cannot be
  // expected and half a point is allowed.
  for (int32_t id : {kLeft, kTop, kWidth, kHeight})
    EXPECT_NEAR(At(a, {kSlides, -1, kShapes, -2, id}).ToDouble(), At(b, {kSlides, -1, kShapes, -2, id}).ToDouble(), 0.5);
}

TEST_F(Presentation, WebExportWritesTheMediaFolder) {
  ObjectPtr p = Open("answer.pptx");
  fsys::path out = root_->root() / "export";
  fsys::create_directories(out);
  p->call(2036, {(out / "PPTSAVE.htm").string(), 12, 0});
  EXPECT_TRUE(fsys::is_directory(out / "PPTSAVE.files"));
  EXPECT_TRUE(fsys::exists(out / "PPTSAVE.htm"));
  // Format 1 is refused with an error, and the presentation has to survive that for the close call
  // below to work.
  EXPECT_EQ(ErrorOf([&] { p->call(2036, {(out / "x.pptx").string(), 1, 0}); }), kErrorException);
  p->call(2039);
  EXPECT_TRUE(RunningPresentationApp().presentations.empty());
}

// A linked picture written by hand from the format: its source and colour
// adjustments come back through LinkFormat and PictureFormat; a shape that
// is no picture and has no link fails on both.
TEST_F(Presentation, LinkedPictureAndItsAdjustments) {
  std::filesystem::copy_file(velmora::test::SourceDir() / "tests/fuzz/powerpoint_pptx_loader/seeds/linked_picture.pptx",
                             root_->root() / "linked.pptx", std::filesystem::copy_options::overwrite_existing);
  ObjectPtr slide = At(Open("linked.pptx"), {kSlides, -1}).ToObject();
  ObjectPtr picture = At(slide, {kShapes, -3}).ToObject();
  EXPECT_EQ(picture->get(kName).ToText(), "Logo");
  EXPECT_EQ(picture->get(kType).ToInt32(), msoPicture);
  EXPECT_EQ(At(picture, {2004, 2003}).ToText(), "C:\\Pictures\\Logo.png");  // LinkFormat.SourceFullName
  EXPECT_EQ(At(picture, {2004, 2004}).ToInt32(), 2);                              // ppUpdateOptionAutomatic
  // The member runs from 0 to 1 with 0.5 as neutral, so a signed percentage is halved and added:
  // 0.5 + 0.40 / 2 = 0.7, and for the contrast 0.5 - 0.20 / 2 = 0.4.
  EXPECT_DOUBLE_EQ(At(picture, {118, 100}).ToDouble(), 0.7);                      // Brightness +40 %
  EXPECT_DOUBLE_EQ(At(picture, {118, 102}).ToDouble(), 0.4);                      // Contrast -20 %
  EXPECT_EQ(At(picture, {118, 101}).ToInt32(), 2);                                // msoPictureGrayscale
  EXPECT_EQ(At(picture, {118, 108}).ToInt32(), msoTrue);                          // TransparentBackground
  EXPECT_EQ(At(picture, {118, 107}).ToInt32(), 0xFFFFFF);
  ObjectPtr title = At(slide, {kShapes, -1}).ToObject();
  EXPECT_EQ(ErrorOf([&] { title->get(2004); }), kErrorException);
  EXPECT_EQ(ErrorOf([&] { title->get(118); }), kErrorException);
}

TEST_F(Presentation, BadFilesCannotBeOpened) {
  fsys::path dir = root_->root() / "bad";
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("bad_packages.py").string(), dir.string(), "pptx"}, &output), 0)
      << output;
  ObjectPtr presentations = createObject(kApplicationProgId)->get(2001).ToObject();
  for (const char* name : {"not_zip", "no_content_types", "no_main_part", "missing_part", "entity_bomb", "deep_nesting",
                           "broken_xml", "huge_declared"}) {
    SCOPED_TRACE(name);
    std::string error;
    // Each package is tried twice: straight at the loader, which has to report failure with a
    // message, and through the open call, which has to turn that failure into an Error.
    EXPECT_FALSE(LoadPptx(velmora::test::ReadFile(dir / name), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ErrorOf([&] { presentations->call(2004, {(dir / name).string()}); }), kErrorException);
  }
  // createObject found the ProgID at the top of this test and nothing has removed it since, so the
  // not-registered error has to come from the factory and not from the table lookup.
  RunningPresentationApp().installed = false;
  EXPECT_EQ(ErrorOf([] { createObject(kApplicationProgId); }), kErrorClassNotRegistered);
}

}  // namespace
}  // namespace platform::automation::powerpoint
