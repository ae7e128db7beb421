// The presentation marker on presentations that LibreOffice wrote from a
// text description (tests/peers/office/pptx_writer.py): slide 1 has a fade
// transition at slow speed, a centred title box "标题框" and a blue
// rectangle "矩形" with a green outline; slide 2 has a yellow background, a
// blue ellipse "椭圆" and a 2 x 2 table. Each rule line is marked once
// with a passing and once with a failing expectation.
#include <gtest/gtest.h>

#include "graders/office/pravell/pravell_testkit.h"
#include "platform/text/text.h"

namespace pravell::test {
namespace {

std::string Utf8(const std::string& gbk) { return platform::text::GbkToUtf8Lossy(gbk); }

class PowerPointMarker : public PresentationTest {};

TEST_F(PowerPointMarker, ItemFamiliesPassAndFail) {
  struct Case {
    const char* rule;
    double marks;  // of 10
  } cases[] = {
      // Document and slides.
      {"&10 Slide::SlidesCount(Count=2)", 10}, {"&10 Slide::SlidesCount(Count=3)", 0},
      {"&10 RANGE::Document->Slide::ExistSlide()", 10},
      {"&10 RANGE::Slide(SlideIndex=2 ShapeCount=2)->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=2 ShapeCount=3)->Exist", 0},
      {"&10 RANGE::Slide(IncludeText=演示标题)->Exist", 10},
      {"&10 RANGE::Slide(IncludeText=不在此处)->Exist", 0},
      // LibreOffice writes its own 28 x 15.75 cm page whatever the description says.
      {"&10 PageSetup(SlideHeight=15.75厘米 SlideWidth=28厘米)", 10},
      {"&10 PageSetup(SlideHeight=15厘米)", 10}, {"&10 PageSetup(SlideHeight=14厘米)", 0},
      {"&10 PageSetup()", 10}, {"&10 PageSetup", 0},
      // Transitions.
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=慢速)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=快速)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed!=快速)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition()", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideShowTransition(EntryEffect=0)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(EntryEffect=0)", 0},
      // Fills and backgrounds.
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->ShapeFill(ForeColor=蓝色)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆)->ShapeFill(ForeColor=红色)", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(Name=椭圆) ShapeFill(\"ForeColor=RGB:0,0,255\")", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeFill(ForeColor=16711680 Visible=True)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeFill(ForeColor=16711680 Visible=False)", 5},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideBackground(ForeColor=黄色 FollowMasterBackground=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=2)->SlideBackground(ForeColor=白色)", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(ForeColor=鲜绿 Visible=True)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形)->ShapeLineFormat(ForeColor=红色)", 0},
      // Shapes.
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(index=2)->Shape(Name=矩形 HasTable=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Text=演示标题第二段)->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=无此形状) NotExist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=矩形) NotExist", 0},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::Shape(Name=无此形状)->Exist", 0},
      {"&10 RANGE::Slide(SlideIndex=2)->RANGE::Shape(HasTable=True)->RANGE::Table->Exist", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->RANGE::ShapeGroup(index=2)->Exist", 0},
      // Headers, footers and the slide show.
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::Footer(Visible=False)", 10},
      {"&10 RANGE::Slide(SlideIndex=1)->HeadersFooters::Footer(Visible=True)", 0},
      {"&10 SlideShowSettings(ShowType=演讲者放映)", 10}, {"&10 SlideShowSettings(ShowType=在展台浏览)", 0},
      // A line without designators addresses the document.
      {"&10 Exist", 0}, {"&10 NotExist", 10},
  };
  PutFixture("answer.pptx", "answer.pptx");
  for (const Case& c : cases) {
    std::string log;
    const std::string rules = std::string("OPENFILE answer.pptx\r\n") + c.rule + "\r\n";
    EXPECT_NEAR(Grade(rules, &log), c.marks / 10.0, 1e-9) << Utf8(c.rule) << "\n" << Utf8(log);
  }
}

// The legacy format keeps no names of these shapes: they are found by index.
TEST_F(PowerPointMarker, LegacyPresentationReadsTheSame) {
  PutFixture("answer.ppt", "answer.ppt");
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.ppt\r\n&5 RANGE::Slide(SlideIndex=2)->RANGE::Shape(index=1)->"
                         "ShapeFill(ForeColor=蓝色)\r\n&5 Slide::SlidesCount(Count=2)\r\n"),
                   1.0);
}

TEST_F(PowerPointMarker, MissingAnswerScoresNothing) {
  std::string log;
  // Marking ends normally: the (empty) knowledge report replaces the log.
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 Slide::SlidesCount(Count=2)\r\n", &log), 0.0);
  EXPECT_EQ(log, "");
}

TEST_F(PowerPointMarker, CorruptAnswerCannotBeGraded) {
  Put("answer.pptx", "PK\x03\x04 not a package");
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 NotExist\r\n", &log), 10000.0);
  EXPECT_EQ(log.rfind("POWERPOINT操作题", 0), 0u) << Utf8(log);
  EXPECT_NE(log.find("考生答卷存在，打开答卷失败，尝试重启答卷处理系统\r\n"), std::string::npos);
  EXPECT_EQ(log.find("本行完成"), std::string::npos);  // later lines are not marked
}

TEST_F(PowerPointMarker, SlidePastTheEndAndUnknownNamesScoreNothing) {
  PutFixture("answer.pptx", "answer.pptx");
  std::string log;
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 RANGE::Slide(SlideIndex=3)->Exist\r\n", &log), 0.0);
  EXPECT_EQ(log.find("本行完成"), std::string::npos);  // a failed designator logs nothing
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 RANGE::Slide(SlideIndex=1)->SlideShowTransition(Speed=飞快)\r\n"),
                   0.0);
  EXPECT_DOUBLE_EQ(Grade("OPENFILE answer.pptx\r\n&10 Unbekannt\r\n"), 0.0);
  EXPECT_TRUE(Boxes().empty());  // quiet mode
}

TEST_F(PowerPointMarker, VerboseRunShowsTheLineResult) {
  PutFixture("answer.pptx", "answer.pptx");
  Grade("OPENFILE answer.pptx\r\n&10 Slide::SlidesCount(Count=2)\r\n", nullptr, true);
  bool shown = false;
  for (const auto& box : Boxes())
    if (box.title == "本行成绩" && box.text.rfind("完成100.00%", 0) == 0) shown = true;
  EXPECT_TRUE(shown);
}

TEST_F(PowerPointMarker, KnowledgeReportReplacesTheLog) {
  PutFixture("answer.pptx", "answer.pptx");
  std::string log;
  Grade("OPENFILE answer.pptx\r\n&10 Slide::SlidesCount(Count=2)\r\n", &log);
  EXPECT_EQ(log, "");
}

TEST_F(PowerPointMarker, RunTimeLogLinesAppendWithOneLineBreak) {
  AppendPptRunTimeLog(kAnswerFolder, "MarkPPT", "first\r\n");
  AppendPptRunTimeLog((std::string(kAnswerFolder) + "\\").c_str(), "QuillonLog", "second");
  std::string text;
  ASSERT_TRUE(platform::fs::ReadWholeFile(std::string(kAnswerFolder) + "\\RunTimeLogPPT.log", text));
  EXPECT_NE(text.find(" MarkPPT  first\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" QuillonLog  second\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pravell::test
