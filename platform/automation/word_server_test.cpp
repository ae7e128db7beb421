// The word processors reading a document written by an independent writer
// (python-docx, tests/peers/office/docx_writer.py): every member a grader
// reads gives what the writer set; WPS reaches the same model through its
// own dispatch ids; damaged and hostile packages give "cannot open".
#include "platform/automation/word_server.h"

#include <gtest/gtest.h>

#include "platform/automation/automation_testkit.h"
#include "platform/automation/word_docx_loader.h"
#include "platform/automation/word_model.h"
#include "platform/automation/servers.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::word {
namespace {

namespace fsys = std::filesystem;
using test::ErrorOf;
using test::MemberAt;

fsys::path Peer(const char* name) { return velmora::test::SourceDir() / "tests/peers/office" / name; }

// The document is written once, by SetUpTestSuite, and shared by the tests, so a test must not
// change it. Open applications and their documents live outside the fixture, in state reached
// through RunningWordProcessor, which is why it is reset both before and after each test:
// WpsReadsTheSameFile counts open documents and would see those left by a neighbour.
class WordProcessor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    path_ = (root_->root() / "answer.docx").string();
    std::string output;
    // The script's output goes into the failure message, so a missing Python package shows up here
    // and not as an unreadable document later.
    ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("docx_writer.py").string(), path_}, &output), 0) << output;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override { ResetRunningWordProcessors(); }
  void TearDown() override { ResetRunningWordProcessors(); }

  // Goes the way a caller does: create the application by its ProgID, hide it, take Documents,
  // call Open. The arguments are positional, in the order of Word's Documents.Open: after the path
  // come ConfirmConversions false, ReadOnly true and AddToRecentFiles false, and the last one is
  // Visible false. Leaving one out would shift all that follow.
  static ObjectPtr Open(const char* progId = kWordProgId) {
    ObjectPtr app = createObject(progId);
    app->put("Visible", false);
    ObjectPtr docs = app->get("Documents").ToObject();
    std::vector<Variant> args = {Variant(path_), false, true, false, "", "", false, "", "", 0, 50001, false};
    return docs->call("Open", args).ToObject();
  }

  // Static because SetUpTestSuite runs before any fixture object exists; a pointer so that the
  // directory goes away in TearDownTestSuite and not at program exit.
  static velmora::test::TempRoot* root_;
  static std::string path_;
};

velmora::test::TempRoot* WordProcessor::root_ = nullptr;
std::string WordProcessor::path_;

// One read over the characters from start up to but not including end, counted from 0. The type of
// the expected literal matters as well as its value, since the comparison below depends on it.
struct Case {
  int32_t start, end;
  const char* member;
  Variant expected;
};

TEST_F(WordProcessor, TextPositionsAndFonts) {
  ObjectPtr doc = Open();
  std::string all = doc->call("Range").ToObject()->get("Text").ToText();
  // Fixes the positions used in the table below: the heading is 0-2 with its mark at 3, the second
  // paragraph starts at 4 with the italic run at 7-8 and its mark at 13, and the third starts at
  // 14. The comparison takes start.size() bytes, not characters, which works because both strings
  // are UTF-8.
  std::string start = "标题一\r正文 斜体 end\r行距\r格11\r\a";
  EXPECT_EQ(all.substr(0, start.size()), start);
  // The whole-document range begins at 0, so its End must equal the number of characters.
  EXPECT_EQ(MemberAt(doc, "Characters.Count").ToInt32(), doc->call("Range").ToObject()->get("End").ToInt32());
  // Character members look at just the range given: 4-9 joins plain text with the italic run and
  // so reads undefined. Paragraph members take the paragraphs the range touches, so 5-6, a single
  // character, is enough to read the second one, while 0-6 touches a centred and a right-aligned
  // paragraph and has no single alignment. Line spacing of 1.5 reads as 18 points, 1.5 times 12.
  Case cases[] = {
      {0, 3, "Text", "标题一"},
      {0, 3, "Font.Bold", -1},
      {0, 3, "Font.Size", 16.0},
      {0, 3, "Font.Name", "黑体"},
      {0, 3, "Font.NameAscii", "黑体"},
      {0, 4, "Font.Bold", wdUndefined},  // the paragraph mark is not bold
      {0, 5, "Font.Name", ""},           // mixed names read as ""
      {7, 9, "Text", "斜体"},
      {7, 9, "Font.Italic", -1},
      {7, 9, "Font.Color", 255},
      {7, 9, "Font.Underline", 3},  // wdUnderlineDouble
      {7, 9, "Font.StrikeThrough", -1},
      {7, 9, "Font.Superscript", -1},
      {7, 9, "Font.Subscript", 0},
      {9, 13, "Font.SmallCaps", -1},
      {4, 6, "Font.Italic", 0},
      {4, 6, "Font.Color", wdColorAutomatic},
      {4, 6, "Font.Size", 11.0},
      {4, 9, "Font.Italic", wdUndefined},
      {14, 16, "Font.Size", 9.0},
      {14, 16, "Font.Shadow", -1},
      {14, 16, "Font.Emboss", -1},
      {0, 2, "ParagraphFormat.Alignment", wdAlignParagraphCenter},
      {0, 2, "ParagraphFormat.SpaceAfter", 12.0},
      {5, 6, "ParagraphFormat.Alignment", wdAlignParagraphRight},
      {5, 6, "ParagraphFormat.FirstLineIndent", 21.0},
      {5, 6, "ParagraphFormat.LeftIndent", 10.0},
      {5, 6, "ParagraphFormat.RightIndent", 5.0},
      {5, 6, "ParagraphFormat.SpaceBefore", 6.0},
      {5, 6, "ParagraphFormat.LineSpacingRule", wdLineSpace1pt5},
      {5, 6, "ParagraphFormat.LineSpacing", 18.0},
      {14, 15, "ParagraphFormat.LineSpacingRule", wdLineSpaceExactly},
      {14, 15, "ParagraphFormat.LineSpacing", 20.0},
      {0, 6, "ParagraphFormat.Alignment", wdUndefined},
      {0, 6, "ParagraphFormat.Shading.BackgroundPatternColor", wdColorAutomatic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end) + " " + c.member);
    Variant got = MemberAt(doc->call("Range", {c.start, c.end}).ToObject(), c.member);
    // The tolerance applies only if both sides are doubles. Other pairs go to Variant's own
    // equality, so a size written as 16 instead of 16.0 would take the other branch.
    if (got.type() == VariantType::kDouble && c.expected.type() == VariantType::kDouble)
      EXPECT_NEAR(got.ToDouble(), c.expected.ToDouble(), 1e-9);
    else
      EXPECT_TRUE(got == c.expected) << VariantTypeName(got.type()) << " " << got.ToText();
  }
  // Paragraph format members that callers reach by dispatch id.
  ObjectPtr format = doc->call("Range", {5, 6}).ToObject()->get("ParagraphFormat").ToObject();
  EXPECT_EQ(format->get(124).ToInt32(), -1);  // AutoAdjustRightIndent
  EXPECT_EQ(format->get(128).ToDouble(), 0);  // CharacterUnitFirstLineIndent
  EXPECT_EQ(format->get(132).ToInt32(), 0);   // SpaceBeforeAuto
  EXPECT_EQ(MemberAt(doc, "Paragraphs.Count").ToInt32(), 3 + 6 + 2 + 1 + 0);  // 3, six cells, two row ends, picture
}

TEST_F(WordProcessor, TablesShapesAndPageSetup) {
  ObjectPtr doc = Open();
  ObjectPtr tables = doc->get("Tables").ToObject();
  ASSERT_EQ(tables->get("Count").ToInt32(), 1);
  ObjectPtr table = tables->get("Item", {1}).ToObject();
  // Rows and columns count from 1; this is the last cell of a table of two rows and three columns.
  ObjectPtr cell = table->call("Cell", {2, 3}).ToObject();
  EXPECT_EQ(MemberAt(cell, "Range.Text").ToText(), "格23\r\a");
  EXPECT_EQ(MemberAt(table->call("Cell", {1, 1}).ToObject(), "VerticalAlignment").ToInt32(), 1);  // centre
  EXPECT_EQ(MemberAt(cell, "VerticalAlignment").ToInt32(), 0);
  // In points: 144 is two inches.
  EXPECT_DOUBLE_EQ(MemberAt(cell, "Width").ToDouble(), 144);
  EXPECT_EQ(cell->get(1024).ToInt32(), wdAlignParagraphCenter);
  // Word's border numbers: -1 top, -2 left, -3 bottom, -4 right, -5 inside horizontal, -6 inside
  // vertical. The diagonal, -7, is checked apart below because the style does not draw it.
  for (int32_t edge = -1; edge >= -6; --edge) {
    SCOPED_TRACE(edge);
    ObjectPtr border = table->get("Borders").ToObject()->get("Item", {edge}).ToObject();
    EXPECT_EQ(border->get("LineStyle").ToInt32(), wdLineStyleSingle);  // from the "Table Grid" style
    EXPECT_EQ(border->get("Visible").ToInt32(), -1);
    EXPECT_EQ(border->get("Color").ToInt32(), wdColorAutomatic);
  }
  // The left edge of a third-column cell is an inside line of the table, so the cell has to take
  // it from the table's inside vertical border, not from its outer left one.
  EXPECT_EQ(MemberAt(cell->get("Borders").ToObject()->get("Item", {-2}).ToObject(), "LineStyle").ToInt32(), wdLineStyleSingle);
  EXPECT_EQ(MemberAt(table->get("Borders").ToObject()->get("Item", {-7}).ToObject(), "Visible").ToInt32(), 0);
  // The table has two rows, so row 3 is the first index out of range.
  EXPECT_EQ(ErrorOf([&] { table->call("Cell", {3, 1}); }), kErrorBadIndex);
  // WPS reads rows and columns by id.
  EXPECT_EQ(table->get(118).ToObject()->get("Count").ToInt32(), 2);
  EXPECT_EQ(table->get(119).ToObject()->get("Count").ToInt32(), 3);

  ObjectPtr inlines = doc->get("InlineShapes").ToObject();
  ASSERT_EQ(inlines->get("Count").ToInt32(), 1);
  ObjectPtr picture = inlines->get("Item", {1}).ToObject();
  // 3 is wdInlineShapePicture.
  EXPECT_EQ(picture->get("Type").ToInt32(), 3);
  EXPECT_NEAR(picture->get("Width").ToDouble(), 72, 1e-6);
  EXPECT_NEAR(picture->get("Height").ToDouble(), 36, 1e-6);
  // An inline picture takes up one character of the text, and it is not counted among the floating
  // Shapes checked next.
  EXPECT_EQ(MemberAt(picture, "Range.Text").ToText(), "\x01");
  EXPECT_EQ(MemberAt(doc, "Shapes.Count").ToInt32(), 0);

  ObjectPtr setup = doc->get("PageSetup").ToObject();
  struct {
    const char* name;
    double value;
  } numbers[] = {{"TopMargin", 72}, {"BottomMargin", 54}, {"LeftMargin", 90}, {"RightMargin", 108},
                 {"Gutter", 36},    {"HeaderDistance", 28.8}, {"FooterDistance", 21.6},
                 {"PageWidth", 841.7}, {"PageHeight", 595.45}, {"Orientation", 1},
                 {"DifferentFirstPageHeaderFooter", -1}, {"GutterPos", 0}};
  // The file holds twips: 11.69 inches are 16834 twips, 841.7 points.
  for (const auto& n : numbers) EXPECT_NEAR(setup->get(n.name).ToDouble(), n.value, 0.01) << n.name;
  EXPECT_NEAR(setup->get(100).ToDouble(), 72, 0.01);   // TopMargin by id
  EXPECT_NEAR(setup->get(105).ToDouble(), 841.7, 0.01);  // PageWidth by id
  EXPECT_EQ(setup->get(261).ToInt32(), 0);  // the WPS-only manuscript mode: a default
  ObjectPtr section = doc->get("Sections").ToObject()->get("Item", {1}).ToObject();
  // Item 1 is the primary header. The section also has a different first page, whose header is a
  // separate item, so mixing the two up would show here.
  EXPECT_EQ(MemberAt(section->get("Headers").ToObject()->get("Item", {1}).ToObject(), "Range.Text").ToText(), "页眉文字\r");
  EXPECT_EQ(MemberAt(section->get("Footers").ToObject()->get("Item", {1}).ToObject(), "Range.Text").ToText(), "页脚\r");
}

TEST_F(WordProcessor, WpsReadsTheSameFile) {
  ObjectPtr doc = Open(kWpsProgId);
  // Each processor keeps its own list: opening in WPS must leave Word's empty.
  EXPECT_EQ(RunningWordProcessor(Processor::kWps).documents.size(), 1u);
  EXPECT_TRUE(RunningWordProcessor(Processor::kWord).documents.empty());
  ObjectPtr paragraphs = doc->get("Paragraphs").ToObject();
  EXPECT_EQ(MemberAt(paragraphs->get("Item", {2}).ToObject(), "Range.Text").ToText(), "正文 斜体 end\r");
  EXPECT_EQ(paragraphs->get("Item", {1}).ToObject()->get("Alignment").ToInt32(), wdAlignParagraphCenter);
  EXPECT_DOUBLE_EQ(paragraphs->get("Item", {2}).ToObject()->get("LineSpacing").ToDouble(), 18);
  EXPECT_EQ(doc->call("Range", {0, 3}).ToObject()->get("Text").ToText(), "标题一");
  // A second createObject reaches the application that is already running, so Quit on it also
  // closes the document opened through the first object. The leading 0 means do not save changes.
  ObjectPtr app = createObject(kWpsProgId);
  app->call("Quit", {0, 1, 0});
  EXPECT_TRUE(RunningWordProcessor(Processor::kWps).documents.empty());
}

TEST_F(WordProcessor, LegacyDocReadsTheSame) {
  // LibreOffice itself writes the .doc from the python-docx file.
  fsys::path out = root_->root() / "doc";
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(path_, "doc", out, &output), 0)
      << output;
  std::string docPath = (out / "answer.doc").string();
  // Read before Open, so that the comparison afterwards can show whether conversion touched the
  // source file.
  std::string before = velmora::test::ReadFile(docPath);
  ObjectPtr a = Open();
  ObjectPtr b = createObject(kWordProgId)->get("Documents").ToObject()->call("Open", {docPath}).ToObject();
  EXPECT_EQ(velmora::test::ReadFile(docPath), before);  // the original is not changed
  // The same positions serve both documents only while their texts agree, so the text is compared
  // first in each round. The ranges cover the heading, the italic run and the third paragraph.
  for (auto [start, end] : {std::pair{0, 3}, std::pair{7, 9}, std::pair{14, 16}}) {
    ObjectPtr ra = a->call("Range", {start, end}).ToObject(), rb = b->call("Range", {start, end}).ToObject();
    SCOPED_TRACE(start);
    EXPECT_EQ(ra->get("Text").ToText(), rb->get("Text").ToText());
    for (const char* m : {"Bold", "Italic", "Size", "Color", "Underline", "StrikeThrough", "Superscript"})
      EXPECT_TRUE(MemberAt(ra, std::string("Font.") + m) == MemberAt(rb, std::string("Font.") + m)) << m;
    for (const char* m : {"Alignment", "LineSpacingRule", "LineSpacing", "FirstLineIndent", "LeftIndent"})
      EXPECT_TRUE(MemberAt(ra, std::string("ParagraphFormat.") + m) == MemberAt(rb, std::string("ParagraphFormat.") + m)) << m;
  }
  EXPECT_EQ(MemberAt(a, "Tables.Count").ToInt32(), MemberAt(b, "Tables.Count").ToInt32());
  ObjectPtr ta = a->get("Tables").ToObject()->get("Item", {1}).ToObject();
  ObjectPtr tb = b->get("Tables").ToObject()->get("Item", {1}).ToObject();
  EXPECT_EQ(MemberAt(ta->call("Cell", {2, 3}).ToObject(), "Range.Text").ToText(),
            MemberAt(tb->call("Cell", {2, 3}).ToObject(), "Range.Text").ToText());
  // LibreOffice snaps a page of nearly A4 size to A4 (841.7 to 841.9 points) on the way through .doc.
  for (const char* m : {"TopMargin", "LeftMargin", "Orientation", "PageWidth"})
    EXPECT_NEAR(MemberAt(a, std::string("PageSetup.") + m).ToDouble(), MemberAt(b, std::string("PageSetup.") + m).ToDouble(), 0.25) << m;
}

TEST_F(WordProcessor, BadFilesCannotBeOpened) {
  fsys::path dir = root_->root() / "bad";
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), Peer("bad_packages.py").string(), dir.string(), "docx"}, &output), 0)
      << output;
  ObjectPtr docs = createObject(kWordProgId)->get("Documents").ToObject();
  // Each package is tried twice: straight through the loader, which must return false with a
  // message, and through Documents.Open, which must turn that into an exception. The same
  // Documents object serves the whole loop, so a failed Open must leave it usable.
  for (const char* name : {"not_zip", "no_content_types", "no_main_part", "missing_part", "entity_bomb", "deep_nesting",
                           "broken_xml", "huge_declared"}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_FALSE(LoadDocx(velmora::test::ReadFile(dir / name), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ErrorOf([&] { docs->call("Open", {(dir / name).string()}); }), kErrorException);
  }
  // Has to come after the loop, since the Documents object above could not be created once the
  // processor counts as not installed.
  RunningWordProcessor().installed = false;
  EXPECT_EQ(ErrorOf([] { createObject(kWordProgId); }), kErrorClassNotRegistered);
}

}  // namespace
}  // namespace platform::automation::word
