// The document and its layers through the editor's automation server: a
// document filled in code, and one the editor reads from a PSD file.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "graders/imageeditor/psd_checks.h"
#include "platform/automation/photoshop_codes.h"

namespace lumbrel {
namespace {

using test::Exam;
namespace psm = test::psm;
namespace code = platform::automation::photoshop::code;

// Each test starts with a document of three layers in which only 标题 is a text layer and only 标题
// and 背景 are linked. The checks go through whole grading scripts, so the tests cover command
// parsing and layer lookup as well as the comparisons.
class DocumentChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_ = exam_.PutAnswer("答案.psd");
    title_ = psm::AddLayer(*doc_, "标题", psm::kTextLayer);
    title_->text->font = "SimHei";
    title_->text->size = 24;
    title_->text->contents = "考试 系统";
    // Red 240 lies exactly 10 below the 250 used by the colour test, on the edge of the tolerance.
    title_->text->color = {240, 0, 0};
    title_->blendMode = psm::kBlendMultiply;
    title_->opacity = 50;
    title_->bounds = {0, 20, 110, 60};
    // This layer stays unlinked, so LinkedLayers can first see it fail and then link it.
    copy_ = psm::AddLayer(*doc_, "背景 副本");
    auto background = psm::AddLayer(*doc_, "背景");
    psm::LinkLayers(title_, background);
  }
  double Layer(const char* layer, const std::string& command) { return exam_.LayerCheck(layer, command); }
  double Document(const std::string& command) {
    return exam_.LastScore("OpenFile 答案.psd\r\n&1 RANGE::Document->" + command + "\r\n");
  }
  Exam exam_;
  std::shared_ptr<psm::DocumentModel> doc_;
  std::shared_ptr<psm::LayerModel> title_;
  std::shared_ptr<psm::LayerModel> copy_;
};

TEST_F(DocumentChecks, DocumentInfo) {
  EXPECT_EQ(Document("PSDInfo(Width=400, Height=300, LayerCount=3)"), 1.0);
  // Only the height holds: 400 is not above 500, there are three layers and not two, and Other is
  // unknown but still counted, which leaves one of four.
  EXPECT_EQ(Document("PSDInfo(Width>500, Height<=300, LayerCount==2, Other=1)"), 0.25);
  // A layer collection that cannot be read just leaves LayerCount unmet.
  psm::RunningEditor().failingMembers = {code::kLayers};
  EXPECT_EQ(Document("PSDInfo(LayerCount=3)"), 0);
}

TEST_F(DocumentChecks, LayerTextAndFontNames) {
  // The rule names the font as 黑体 while the layer holds SimHei, and the text matches although the
  // layer's contents have a space that the rule lacks.
  EXPECT_EQ(Layer("标题", "LayerText(Font=黑体, Size=24, Text=考试系统, Name=标题)"), 1.0);
  title_->text->font = "KaiTi_GB2312";
  EXPECT_EQ(Layer("标题", "LayerText(Font=楷体)"), 1.0);
  // The font is KaiTi_GB2312 by now and the size is 24, so neither argument is met.
  EXPECT_EQ(Layer("标题", "LayerText(Font=黑体, Size=20)"), 0);
  // The name would match, but the layer kind is tested first and ends the check with 0.
  EXPECT_EQ(Layer("背景", "LayerText(Name=背景)"), 0);  // not a text layer
  EXPECT_EQ(Layer("标题", "LayerText"), 1.0);
  struct Case {
    const char* editor;
    const char* rule;
  } fonts[] = {{"SimHei", "黑体"}, {"SimSun", "宋体"}, {"LiSu", "隶书"}, {"FangSong_GB2312", "仿宋"},
               {"华文楷体", "楷体"}, {"Arial", "Arial"}};
  for (const Case& f : fonts) EXPECT_EQ(RuleFontName(f.editor), f.rule);
}

TEST_F(DocumentChecks, TextColourWithinTen) {
  EXPECT_EQ(Layer("标题", "LayerText(ColorR=250)"), 1.0);
  EXPECT_EQ(exam_.state().m_RuleReport,
            "0\t0.000000\t0\nfontsolidcolor\nFontrgbcolor\nFontR240.000000\n1\t1.000000\t0\n");
  // At 239.5 red is 10.5 off and fails, while green is 5 off and passes, giving one of two.
  title_->text->color.red = 239.5;
  EXPECT_EQ(Layer("标题", "LayerText(ColorR=250, ColorG=5)"), 0.5);
  // The colour cannot be read: the answer cannot be graded.
  psm::RunningEditor().failingMembers = {code::kTextColor};
  // The colour failure is a fatal error, so Grade gives 10000 in place of a score. Compare the
  // text item failure at the end of this test, which sets only the line error and scores 0.
  EXPECT_EQ(exam_.Grade("OpenFile 答案.psd\r\n&1 RANGE::Document->RANGE::ArtLayer(name=标题)->LayerText(ColorG=0)\r\n"),
            10000.0);
  EXPECT_EQ(exam_.Lines().back().code, kCodeTextColorFailed);
  // The new set replaces the old one, so the colour object reads again and the failure comes from
  // its red channel. The rule must name ColorR, because red is not read for the other channels.
  psm::RunningEditor().failingMembers = {code::kRed};
  EXPECT_EQ(exam_.Grade("OpenFile 答案.psd\r\n&1 RANGE::Document->RANGE::ArtLayer(name=标题)->LayerText(ColorR=0)\r\n"),
            10000.0);
  EXPECT_EQ(exam_.Lines().back().code, kCodeTextRgbFailed);
  psm::RunningEditor().failingMembers = {code::kTextItem};
  EXPECT_EQ(Layer("标题", "LayerText(Font=黑体)"), 0);
  EXPECT_EQ(exam_.Lines().back().code, kCodeTextItemFailed);
}

TEST_F(DocumentChecks, LinkedLayers) {
  // 标题 is linked to 背景 but not to the copy, so one of two is met. The quotes keep the space inside
  // the first name.
  EXPECT_EQ(Layer("标题", "LinkedLayer(链接图层=\"背景 副本\",链接图层=背景)"), 0.5);
  EXPECT_EQ(Layer("背景", "LinkedLayer(链接图层=标题)"), 1.0);  // a link shows from both ends
  // "背景 副本" is found (a command without arguments is met on a found
  // layer) and is linked to nothing.
  EXPECT_EQ(Layer("\"背景 副本\"", "LinkedLayer"), 1.0);
  EXPECT_EQ(Layer("\"背景 副本\"", "LinkedLayer(链接图层=标题)"), 0);
  psm::LinkLayers(copy_, title_);
  EXPECT_EQ(Layer("\"背景 副本\"", "LinkedLayer(链接图层=标题)"), 1.0);
  // A layer that is not there meets nothing, not even the bare command.
  EXPECT_EQ(Layer("无此图层", "LinkedLayer"), 0);
  EXPECT_EQ(Layer("无此图层", "LinkedLayer(链接图层=标题)"), 0);
  EXPECT_EQ(Layer("标题", "LinkedLayer"), 1.0);
}

// The rows show that a blend mode may be given by name or by number, and that Test has no special
// meaning here, unlike in LayerPosition.
TEST_F(DocumentChecks, LayerProperties) {
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"LayerProperty(BlendMode=正片叠底)", 1.0},
      {"LayerProperty(BlendMode=5)", 1.0},
      {"LayerProperty(BlendMode=叠加)", 0.0},
      {"LayerProperty(Visible=真, Visible=1, Visible=假)", 2.0 / 3},
      {"LayerProperty(Opacity=50, FillOpacity>=100, Name=标题)", 1.0},
      {"LayerProperty(Test)", 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Layer("标题", c.command), c.fraction, 1e-6) << c.command;
  // A blend key the reader does not know fails that argument, not the rule.
  title_->blendModeError = "unknown blend key";
  // The opacity still counts beside the blend mode that failed, giving one of two.
  EXPECT_NEAR(Layer("标题", "LayerProperty(BlendMode=正片叠底, Opacity=50)"), 0.5, 1e-6);
}

TEST_F(DocumentChecks, LayerPositionAndItsTestMode) {
  // The unit after a number, 厘米 or cm, does not stop it from matching the plain bounds.
  EXPECT_EQ(Layer("标题", "LayerPosition(x1=0, y1=20, x2=110厘米, y2=60cm)"), 1.0);
  EXPECT_EQ(Layer("标题", "LayerPosition(x1=1)"), 0);
  // Each of the two checks above closed the editor once; this count is the baseline for the test
  // mode below.
  EXPECT_EQ(psm::RunningEditor().quitCount, 2);
  // Both arguments are met: Test by itself and x1 by the real left edge of 0.
  EXPECT_EQ(Layer("标题", "LayerPosition(Test,x1=0)"), 1.0);
  EXPECT_EQ(exam_.Boxes().back(),
            "(x1) pData[0].vt = 0.000000 \r\n(y1) pData[1].vt = 20.000000 \r\n(x2) pData[2].vt = 110.000000 \r\n"
            "(y2) pData[3].vt = 60.000000 \r\n");
  EXPECT_EQ(psm::RunningEditor().quitCount, 2);  // the editor stays open after the test mode
}

TEST_F(DocumentChecks, SaveJpgScoresNothing) {
  EXPECT_EQ(Document("SaveJPG"), 0);
  // The count is asserted first because the lines below index into the list.
  ASSERT_EQ(psm::RunningEditor().saves.size(), 1u);
  EXPECT_EQ(psm::RunningEditor().saves[0].path, "C:\\HDKS\\test");
  ASSERT_TRUE(psm::RunningEditor().saves[0].jpeg);
  EXPECT_EQ(psm::RunningEditor().saves[0].jpeg->quality, 5);
  EXPECT_EQ(psm::RunningEditor().saves[0].jpeg->formatOptions, 1);
}

TEST(DocumentFromPsd, TheEditorReadsTheAnswerFile) {
  Exam exam;
  // The answer file is a real PSD (written by the independent writer and
  // checked with psd-tools); the editor reads its layers.
  std::string spec = reinterpret_cast<const char*>(
      u8R"({"width": 60, "height": 40, "layers": [
        {"name": "标题", "blend": "mul ", "opacity": 255, "bounds": [5, 6, 50, 20],
         "text": {"contents": "考试", "font": "SimHei", "size": 18.0, "color": [250, 0, 0]}},
        {"name": "背景", "bounds": [0, 0, 60, 40]}]})");
  Exam::Write("D:\\spec.json", spec);
  // The script runs outside the grader and needs the host path that stands for the answer file's
  // drive path.
  std::string native = platform::fs::ToNative("D:\\KS\\0001\\PS1\\答案.psd")->string();
  std::string output;
  // The writer must succeed before anything else is checked, since the later lines would have no
  // answer file to read; its output is shown on failure.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "tests/peers/imageeditor/psd_writer.py").string(),
                                platform::fs::ToNative("D:\\spec.json")->string(), native},
                               &output),
            0)
      << output;
  EXPECT_EQ(exam.LastScore("OpenFile 答案.psd\r\n&1 RANGE::Document->PSDInfo(Width=60, Height=40, LayerCount=2)\r\n"), 1);
  // The file holds red 250, which is 5 off the rule's 255 and so within the tolerance.
  EXPECT_EQ(exam.LayerCheck("标题", "LayerText(Font=黑体, Size=18, Text=考试, ColorR=255)"), 1);
  // The file stores opacity as 255 and the blend mode as a key, while the rule sees 100 and 正片叠底.
  // No visibility was given in the spec, and the layer reads as visible.
  EXPECT_EQ(exam.LayerCheck("标题", "LayerProperty(BlendMode=正片叠底, Opacity=100, Visible=真)"), 1);
  EXPECT_EQ(exam.LayerCheck("标题", "LayerPosition(x1=5, y1=6, x2=50, y2=20)"), 1);
  // This layer has no text entry in the spec, so it is not read as a text layer and scores 0.
  EXPECT_EQ(exam.LayerCheck("背景", "LayerText(Font=黑体)"), 0);
}

}  // namespace
}  // namespace lumbrel
