// The Flash grader on a description file of the shape the export script
// writes: a table of rule lines, each passing and failing, for every scope
// word and check; the groups; the debug flag; bad descriptions.
#include "graders/media/kindral/flash_grader.h"

#include <gtest/gtest.h>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace kindral {
namespace {

// The path used unless a test gives Grade another one. The folder also holds test.fla, which the
// exist(path=...) cases look for beside the document.
constexpr const char* kXml = "D:\\KS\\0001\\FL1\\fl2004.xml";

// The values are chosen to sit near the limits of the checks. The height 400.004 equals 400 to two
// decimals but not 400.01, and the title's left of 10.0005 is within 0.001 of the ball's 10, so
// the two count as equal. Quotes and trailing blanks around the colour and the layer type test the
// cleaning. The layer "bad" announces nine points and holds one, so it cannot serve as a guide.
constexpr const char* kDescription = R"(<?xml version="1.0" encoding="UTF-8"?>
<flash>
 <Document><width>550</width><height>400.004</height><frameRate>12</frameRate>
  <path>D:\KS\0001\FL1\test.fla</path><backgroundColor>'#FFFFFF'  </backgroundColor></Document>
 <Library>
  <Item><name>ball</name><itemType>movie clip</itemType>
   <Layer layername="inner" layerno="1"><Elements><Element no="1" name="dot" elementType="shape"><shape/><left>1</left><top>2</top></Element></Elements></Layer>
  </Item>
  <Item><name>button1</name><itemType>button</itemType></Item>
 </Library>
 <Layer layername="Actions" layerno="1"><KeyFrames><KeyFrame index="0"><actionScript>stop();
btn.onRelease = function() { gotoAndPlay(2); };
/* end */</actionScript></KeyFrame></KeyFrames></Layer>
 <Layer layername="guide" layerno="2"><ShapePoint PointNumber="2" edgenumber="1" lineCnt="1"><point x="0" y="0"/><point x="100" y="0"/></ShapePoint></Layer>
 <Layer layername="ball" layerno="3" type="'normal'  ">
  <KeyFrames><KeyFrame index="0"><duration>10</duration></KeyFrame><KeyFrame index="10"><duration>5</duration></KeyFrame></KeyFrames>
  <Tweens><Tween index="0"><tweenType>motion</tweenType></Tween></Tweens>
  <sound><name>bgm.wav</name><loop>3</loop></sound>
  <GuidedPoint><point left="0" top="0"/><point left="100" top="0"/></GuidedPoint>
  <Elements>
   <Element no="1" name="ball" elementType="instance"><instance><symbol><name>ball</name></symbol></instance><left>10</left><top>20</top><matrix><tx>10.5</tx><ty>-3</ty></matrix></Element>
   <Element no="2" name="title" elementType="text"><text><textAttr><size>12</size><face>Arial</face></textAttr><fill><color>#FF0000</color></fill><Stroke><thickness>1</thickness></Stroke></text><left>10.0005</left><top>50</top></Element>
  </Elements>
 </Layer>
 <Layer layername="short" layerno="5"><GuidedPoint><point left="0" top="0"/><point left="94" top="0"/></GuidedPoint></Layer>
 <Layer layername="back" layerno="6"><GuidedPoint><point left="100" top="0"/><point left="0" top="0"/></GuidedPoint></Layer>
 <Layer layername="tri" layerno="4"><ShapePoint PointNumber="3" edgenumber="3" lineCnt="3"><point x="0" y="0"/><point x="10" y="0"/><point x="5" y="8"/></ShapePoint></Layer>
 <Layer layername="loop" layerno="7"><ShapePoint PointNumber="5" edgenumber="4" lineCnt="4"><point x="0" y="0"/><point x="50" y="0"/><point x="80" y="0"/><point x="50" y="9"/><point x="0" y="0"/></ShapePoint></Layer>
 <Layer layername="bad" layerno="8"><ShapePoint PointNumber="9" edgenumber="1" lineCnt="1"><point x="0" y="0"/></ShapePoint></Layer>
</flash>
)";

// Sets up the description, the document file and a recording message sink for one test. Each test
// makes its own object, so files written by one test are set up afresh for the next.
class FlashExam {
 public:
  FlashExam() {
    platform::fs::CreateDirectories("D:\\KS\\0001\\FL1");
    Write(kXml, kDescription);
    Write("D:\\KS\\0001\\FL1\\test.fla", "fla");
    // The previous sink is kept so that the destructor can put it back. The destructor body runs
    // before the members are destroyed, so the sink in use never points at a dead boxes_.
    previous_ = platform::ui::SetMessageSink(&boxes_);
  }
  ~FlashExam() { platform::ui::SetMessageSink(previous_); }
  // ASSERT_TRUE needs a function returning void, which a constructor is not, so the assertion sits
  // in this helper. A failure ends only Write; the caller goes on with the test already marked as
  // failed.
  static void Write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(platform::fs::WriteFileAtomic(path, text));
  }
  // (Text literals are compiled to GBK.)
  double Grade(const std::string& section, int debug = 0, const char* xml = kXml) {
    // A new grader for each call, so that the scope state of one rule text cannot change the
    // result of the next.
    CFlashGrader grader;
    const std::string rule = "&&D&&\r\n" + section;
    return grader.Score(rule.c_str(), xml, debug);
  }
  // Public so that the debug test can read the recorded boxes.
  platform::ui::RecordingSink boxes_;

 private:
  // Built before the constructor body runs, so it is in place when the first file is written, and
  // it lives as long as the exam.
  velmora::test::TempRoot root_;
  platform::ui::MessageSink* previous_ = nullptr;
};

// Runs each table line on its own. Scope and check words match without regard to case, while
// attribute values and element texts do not: range::document is accepted, but layername=Ball finds
// no layer. Several checks give partial credit, such as 0.5 for one of two properties, whereas the
// relation checks give all or nothing.
TEST(FlashGrader, RuleLinesPassingAndFailing) {
  FlashExam exam;
  // The prefixes end in "->" so that a case can add the next scope word or the check directly. The
  // instance element is called ball, like its layer.
  const std::string layer = "RANGE::Document->RANGE::Layer(layername=ball)->";
  const std::string ball = layer + "RANGE::Element(no=1, name=ball)->";
  const std::string title = layer + "RANGE::Element(no=2, name=title)->RANGE::ElementType->";
  // A full line of weight 10 adds 1.0 to the score, so with the weight fixed at 10 the expected
  // score is the fraction itself.
  struct Case {
    std::string line;
    double fraction;  // of a line of weight 10
  } cases[] = {
      // Document settings: numbers to two decimals, texts cleaned.
      {"RANGE::Document->flashsetting(width=550, height=400)", 1.0},
      {"RANGE::Document->flashsetting(width=550, height=400.01)", 0.5},
      {"RANGE::Document->flashsetting(frameRate>=11, backgroundColor=#FFFFFF, frameRate@>99)", 1.0},
      {"RANGE::Document->flashsetting(frameRate<12, missing=1)", 0.0},
      {"RANGE::Document->flashsetting", 1.0},
      {"range::document->FLASHSETTING(width=550)", 1.0},
      {"RANGE::Document->RANGE::Unknown->flashsetting(width=550)", 1.0},
      {"RANGE::Library->flashsetting(width=550)", 0.0},  // not in the Document scope
      // A file beside the document.
      {"RANGE::Document->exist(path=test.fla)", 1.0},
      {"RANGE::Document->exist(path=none.fla)", 0.0},
      {"RANGE::Document->exist(nopath=test.fla)", 0.0},
      // Layers: attributes cleaned for the check, exact for the scope.
      {layer + "exist(type=normal, layerno=3)", 1.0},
      {layer + "textsetting(type=Normal)", 0.0},
      {"RANGE::Document->range::layer(layername=Ball)->exist(layerno=3)", 0.0},
      {"RANGE::Document->RANGE::Layer(layername=ball, layerno=3)->exist(layerno=3)", 1.0},
      // Elements, symbols and type elements.
      {ball + "elementattr(left=10, top=20)", 1.0},
      {ball + "elementattr(left=11, top=20)", 0.5},
      {layer + "RANGE::Element(no=1)->elementattr(left=10)", 0.0},  // two attributes needed
      {ball + "RANGE::Symbol->symbolattr(name=ball)", 1.0},
      {title + "RANGE::Symbol->symbolattr(name=ball)", 0.0},
      {title + "RANGE::TextAttr->textattr(size=12, face=Arial)", 1.0},
      {title + "RANGE::TextAttr->textattr(face=arial)", 0.0},
      {title + "RANGE::Fill->fillsetting(color=#FF0000)", 1.0},
      {title + "RANGE::Stroke->strokesetting(thickness=1)", 1.0},
      {title + "RANGE::Stroke->strokesetting(thickness=2)", 0.0},
      {title + "itemattr(missing=1)", 0.0},
      // Key frames, tweens, sounds.
      {layer + "RANGE::KeyFrame(index=10)->framesetting(duration=5)", 1.0},
      {layer + "RANGE::KeyFrame(index=10)->framesetting(duration=10)", 0.0},
      {layer + "RANGE::Tween->TweenEffect(tweenType=motion)", 1.0},
      {layer + "RANGE::Tween(index=5)->TweenEffect(tweenType=motion)", 0.0},
      {layer + "RANGE::Sound->soundEffect(loop=3, name=bgm.wav)", 1.0},
      {layer + "RANGE::Sound->TweenEffect(loop=3)", 0.0},
      // Library items and symbol layers.
      {"RANGE::Library->RANGE::Item(name=button1)->itemattr(itemType=button)", 1.0},
      {"RANGE::Library->RANGE::Item(name=button2)->itemattr(itemType=button)", 0.0},
      {"RANGE::Document->RANGE::Cell(cellname=ball)->RANGE::Layer(layername=inner)->"
       "RANGE::Element(no=1, name=dot)->elementattr(left=1)",
       1.0},
      {"RANGE::Document->RANGE::Cell(cellname=ball)->RANGE::Layer(type=x)->exist(layerno=1)", 0.0},
      // The frame script.
      {"RANGE::Document->RANGE::codeaction(Object=btn)->code(event=onRelease, code=gotoAndPlay)", 1.0},
      {"RANGE::Document->RANGE::codeaction(Object=btn)->code(event=onRelease, code=gotoAndPlay, set=xyz)", 2.0 / 3},
      {"RANGE::Document->RANGE::codeaction(Object=btn)->code(event=onPress, code=gotoAndPlay)", 0.0},
      {"RANGE::Document->RANGE::codeaction(Object=nothing)->code(event=onRelease)", 0.0},
      {"RANGE::Document->code(event=onRelease)", 0.0},
      // Positions, paths, matrices.
      {ball + "elementloc(layername=ball, no=2, name=title, loc_x=等于, loc_y=大于)", 1.0},
      {ball + "elementloc(layername=ball, no=2, name=title, loc_x=等于, loc_y=小于)", 0.0},
      {ball + "elementloc(layername=ball, no=2, name=title)", 1.0},
      {ball + "elementloc(layername=ball, no=2, name=title, other=1)", 0.0},
      {ball + "shapepath(no=2, name=title, path_x=不变, path_y=增大)", 1.0},
      {ball + "shapepath(no=2, name=title, path_x=增大)", 0.0},
      {ball + "shapepath(no=9, name=none)", 0.0},
      {ball + "centerloc(tx=10.5, ty=-3)", 1.0},
      {ball + "centerloc(tx=10.51, ty=-3.0)", 0.0},
      {ball + "centerloc(tx=10.5)", 1.0},
      // Motion guides and shapes.
      {layer + "RANGE::GuidedPoint->guided(parentLayer=guide)", 1.0},
      {"RANGE::Document->RANGE::Layer(layername=back)->RANGE::GuidedPoint->guided(layername=guide)", 1.0},
      {"RANGE::Document->RANGE::Layer(layername=short)->RANGE::GuidedPoint->guided(parentLayer=guide)", 0.0},
      {"RANGE::Document->RANGE::Layer(layername=short)->RANGE::GuidedPoint->guided(parentLayer=bad)", 0.0},
      {"RANGE::Document->RANGE::Layer(layername=guide)->RANGE::ShapePoint->shapetype(type=直线, x=1)", 0.5},
      {"RANGE::Document->RANGE::Layer(layername=tri)->RANGE::ShapePoint->shapetype(type=三角型)", 1.0},
      {"RANGE::Document->RANGE::Layer(layername=tri)->RANGE::ShapePoint->shapetype(type=四边型)", 0.0},
  };
  // The tolerance is for fractions such as 2/3, which have no exact binary form. The streamed line
  // names the case that failed.
  for (const auto& c : cases) EXPECT_NEAR(exam.Grade("&10 " + c.line + "\r\n"), c.fraction, 1e-12) << c.line;
}

TEST(FlashGrader, ScopesCarryOverAndTheGuideLine) {
  FlashExam exam;
  // A scope line alone scores 0 and leaves its state to the next line, but
  // the next line restarts the cursor's level: the Document is no longer
  // the element in scope, and the check finds no "width" under the root.
  EXPECT_DOUBLE_EQ(exam.Grade("&10 RANGE::Document\r\n&10 flashsetting(width=550)\r\n"), 0.0);
  // The state carries over: a check of another state scores 0 at once.
  EXPECT_DOUBLE_EQ(exam.Grade("&10 RANGE::Library\r\n&10 flashsetting\r\n"), 0.0);
  // Without arguments flashsetting needs no element, only the kDocument state, which the first
  // line left behind. The first line adds 0 and the second its full 1.0.
  EXPECT_DOUBLE_EQ(exam.Grade("&10 RANGE::Document\r\n&10 flashsetting\r\n"), 1.0);
  // The outline returns to p[0] at index 4: the line is p[2], p[1], p[0],
  // from (80,0) to (0,0): a guided move from (80,0) to (0,0) follows it.
  FlashExam::Write("D:\\KS\\0001\\FL1\\g.xml",
                   "<r><Document/><Layer layername=\"a\"><GuidedPoint><point left=\"80\" top=\"0\"/>"
                   "<point left=\"0\" top=\"0\"/></GuidedPoint></Layer>"
                   "<Layer layername=\"loop\"><ShapePoint PointNumber=\"5\"><point x=\"0\" y=\"0\"/>"
                   "<point x=\"50\" y=\"0\"/><point x=\"80\" y=\"0\"/><point x=\"50\" y=\"9\"/>"
                   "<point x=\"0\" y=\"0\"/></ShapePoint></Layer></r>");
  // The guided layer is found through layername although the argument says parentLayer, because
  // the check treats the two names alike.
  const std::string guided =
      "&10 RANGE::Document->RANGE::Layer(layername=a)->RANGE::GuidedPoint->guided(parentLayer=loop)\r\n";
  EXPECT_DOUBLE_EQ(exam.Grade(guided, 0, "D:\\KS\\0001\\FL1\\g.xml"), 1.0);
  // Weightless lines score nothing.
  EXPECT_DOUBLE_EQ(exam.Grade("RANGE::Document->flashsetting(width=550)\r\n"), 0.0);
}

// Checks how the frame combines lines inside Begin and End words, with expected values again a
// tenth of the weights earned.
TEST(FlashGrader, Groups) {
  FlashExam exam;
  const std::string full = "RANGE::Document->flashsetting(width=550)\r\n";
  // The width matches and the height does not, so this line earns half its weight. In the first
  // group below that gives 0.92 + 0.08 / 2 = 0.96, in the second 0.88 + 0.12 / 2 = 0.94, on either
  // side of the limit for keeping an And group.
  const std::string half = "RANGE::Document->flashsetting(width=550, height=1)\r\n";
  // 0.96 of 1.0 is kept; 0.94 is taken back.
  EXPECT_NEAR(exam.Grade("BeginAnd\r\n&0.92 " + full + "&0.08 " + half + "EndAnd\r\n"), 0.096, 1e-12);
  EXPECT_NEAR(exam.Grade("BeginAnd\r\n&0.88 " + full + "&0.12 " + half + "EndAnd\r\n"), 0.0, 1e-12);
  // A Begin inside its own group restarts it; Or inside And stops.
  EXPECT_NEAR(exam.Grade("BeginAnd\r\n&1 " + half + "BeginAnd\r\n&1 " + full + "EndAnd\r\n"), 0.15, 1e-12);
  // The line of weight 5 before the group was already satisfied, yet the result is 0.0: the
  // misplaced Begin voids the whole question, not just its group.
  EXPECT_EQ(exam.Grade("&5 " + full + "BeginAnd\r\n&1 " + full + "BeginOr\r\n&1 " + full + "EndOr\r\nEndAnd\r\n"), 0.0);
  // The lines earn 2 and 3. The result 0.3 is the 3 alone; a sum would give 0.5.
  EXPECT_NEAR(exam.Grade("BeginOr\r\n&4 " + half + "&3 " + full + "EndOr\r\n"), 0.3, 1e-12);
  // The width is not 1, so the line fails, and inside BeginNot a failed line earns its full weight
  // of 4.
  EXPECT_NEAR(exam.Grade("BeginNot\r\n&4 RANGE::Document->flashsetting(width=1)\r\nEndNot\r\n"), 0.4, 1e-12);
  // No upper bound.
  EXPECT_NEAR(exam.Grade("&30 " + full), 3.0, 1e-12);
}

// The two lines cover a partly satisfied check and a line of scope words only, which must show a
// box as well.
TEST(FlashGrader, TheDebugFlag) {
  FlashExam exam;
  const std::string rules = "&5 RANGE::Document->flashsetting(width=550, height=1)\r\n&2 RANGE::Library\r\n";
  // 256 has a zero low byte and so counts as off. This run comes first because the sink collects
  // boxes over all calls, and the next line can then expect none.
  exam.Grade(rules, 256);
  EXPECT_TRUE(exam.boxes_.boxes().empty());
  exam.Grade(rules, 1);
  // An ASSERT, so that the test stops here instead of indexing boxes that do not exist.
  ASSERT_EQ(exam.boxes_.boxes().size(), 2u);
  // Half of weight 5 is 2.5, as the height does not match.
  EXPECT_EQ(exam.boxes_.boxes()[0].text, "MarkValue:5.000000=>Linemark:2.500000");
  EXPECT_EQ(exam.boxes_.boxes()[1].text, "MarkValue:2.000000=>Linemark:0.000000");
}

// Each call must give exactly 0.0, whether the file, its structure or the rule text is at fault.
TEST(FlashGrader, BadDescriptionsAndRules) {
  FlashExam exam;
  const std::string line = "&10 RANGE::Document->flashsetting(width=550)\r\n";
  EXPECT_EQ(exam.Grade(line, 0, "D:\\KS\\0001\\FL1\\none.xml"), 0.0);
  // Document is never closed, so the expected width is present in the text but the file must still
  // be refused.
  FlashExam::Write("D:\\KS\\0001\\FL1\\broken.xml", "<flash><Document><width>550</width></flash>");
  EXPECT_EQ(exam.Grade(line, 0, "D:\\KS\\0001\\FL1\\broken.xml"), 0.0);
  // Two root elements. The first one alone would satisfy the rule, so 0.0 shows that the whole
  // file is judged before grading.
  FlashExam::Write("D:\\KS\\0001\\FL1\\two.xml", "<a><Document><width>550</width></Document></a><b/>");
  EXPECT_EQ(exam.Grade(line, 0, "D:\\KS\\0001\\FL1\\two.xml"), 0.0);
  FlashExam::Write("D:\\KS\\0001\\FL1\\empty.xml", "");
  EXPECT_EQ(exam.Grade(line, 0, "D:\\KS\\0001\\FL1\\empty.xml"), 0.0);
  CFlashGrader grader;
  // The description is good here, so the empty rule text alone causes the 0.0.
  EXPECT_EQ(grader.Score("", kXml, 0), 0.0);
  // Both pointers are null, and the path is tested first, so Score returns before it looks at the
  // rule text.
  EXPECT_EQ(grader.Score(nullptr, nullptr, 0), 0.0);
  // A text without a graded line gives a plain 0.0 and not the frame's marker value.
  EXPECT_EQ(exam.Grade("// nothing\r\n"), 0.0);
}

}  // namespace
}  // namespace kindral
