// Foreground and background colours, live and from the record.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"
#include "platform/automation/photoshop_codes.h"

namespace lumbrel {
namespace {

using test::Exam;
namespace code = platform::automation::photoshop::code;

// The expected report pins both text and order: each judged channel adds a Forergbcolor line and
// its value, in argument order, between the opening line and the result line.
TEST(LiveColours, ForegroundWithReportLines) {
  Exam exam;
  exam.WriteSession("");
  test::psm::RunningEditor().foreground = {255, 0, 0};
  // Red is 5 off and blue exactly 10 off, and both count, so the tolerance of 10 is inclusive.
  EXPECT_EQ(exam.RecordCheck("ForeGroundColor(ColorR=250,ColorG=0,ColorB=10)"), 1.0);
  EXPECT_EQ(exam.state().m_RuleReport,
            "0\t0.000000\t0\nForergbcolor\nForeR255.000000\nForergbcolor\nForeG0.000000\nForergbcolor\nForeB0.000000\n"
            "1\t1.000000\t0\n");
  // Red and green are both 11 off here and the unknown argument earns nothing, so the fraction
  // falls to 0.
  EXPECT_NEAR(exam.RecordCheck("ForeGroundColor(ColorR=244,ColorG=11,Other=1)"), 0.0, 1e-6);
  // A colour that cannot be read is not met.
  test::psm::RunningEditor().failingMembers = {code::kForegroundColor};
  EXPECT_EQ(exam.RecordCheck("ForeGroundColor(ColorR=255)"), 0);
  EXPECT_EQ(exam.Lines().back().code, 0);
}

// Unlike the foreground, a background that cannot be read ends the whole grading: Grade returns
// 10000 and the last line holds a code for the step that failed.
TEST(LiveColours, BackgroundAndItsCodes) {
  Exam exam;
  exam.WriteSession("");
  test::psm::RunningEditor().background = {0, 0, 250};
  EXPECT_EQ(exam.RecordCheck("BackGroundColor(ColorB=255)"), 1.0);
  EXPECT_EQ(exam.state().m_RuleReport, "0\t0.000000\t0\nBacksolidcolor\nBackrgbcolor\nBackB250.000000\n1\t1.000000\t0\n");
  test::psm::RunningEditor().failingMembers = {code::kBackgroundColor};
  EXPECT_EQ(exam.Grade("OpenFile 答案.psd\r\n&1 RANGE::Record->BackGroundColor(ColorB=255)\r\n"), 10000.0);
  EXPECT_EQ(exam.Lines().back().code, kCodeBackColorFailed);
  // The assignment replaces the earlier set, so the background colour reads again and the failure
  // moves on to its RGB part, which has its own code.
  test::psm::RunningEditor().failingMembers = {code::kRgb};
  EXPECT_EQ(exam.Grade("OpenFile 答案.psd\r\n&1 RANGE::Record->BackGroundColor(ColorB=255)\r\n"), 10000.0);
  EXPECT_EQ(exam.Lines().back().code, kCodeBackRgbFailed);
}

// The colour dialog's lines in the record.
std::string Setting(const char* which, const char* model, const char* channels) {
  // The tabs carry the nesting of the record: one for the step, two for the colour model and three
  // for each channel in the constants below.
  return std::string("\t") + which + "\n\t\t颜色: " + model + " 颜色\n" + channels;
}
const std::string kRed = Setting("设置 前景色", "RGB", "\t\t\t红色: 255\n\t\t\t绿色: 0\n\t\t\t蓝色: 0\n");
const std::string kBlueBackground = Setting("设置 背景色", "RGB", "\t\t\t红色: 0\n\t\t\t绿色: 0\n\t\t\t蓝色: 255\n");
const std::string kHsb = Setting("设置 前景色", "HSB", "\t\t\t色相: 118°\n\t\t\t饱和度: 53%\n\t\t\t亮度: 50%\n");
const char kSwap[] = "\t交换 色板\n";

// In the RGB rows with three channels, one match gives 0.5 and two already give 1.0, while HSB
// gives 2/3 for two of three. Hue 118 meets a rule of 120, 2 off, but not one of 130, 12 off.
TEST(LoggedColours, TheLastSettingWithSwaps) {
  Exam exam;
  struct Case {
    std::string steps;
    const char* command;
    double fraction;
  } cases[] = {
      {kRed, "logForeGroundColor(颜色类型=RGB,R=255,G=0,B=0)", 1.0},
      {kRed, "logForeGroundColor(颜色类型=RGB,R=255,G=0,B=99)", 1.0},   // two of three
      {kRed, "logForeGroundColor(颜色类型=RGB,R=255,G=50,B=99)", 0.5},
      {kRed + kSwap, "logForeGroundColor(颜色类型=RGB,R=255,G=0,B=0)", 0.0},  // swapped away
      {kBlueBackground + kSwap, "logForeGroundColor(颜色类型=RGB,R=0,G=0,B=255)", 1.0},
      {kBlueBackground, "logBackGroundColor(颜色类型=RGB,R=0,G=0,B=255)", 1.0},
      {kRed + kSwap, "logBackGroundColor(颜色类型=RGB,R=255,G=0,B=0)", 1.0},
      {kHsb, "logForeGroundColor(颜色类型=HSB,H=120,S=50,B=50)", 1.0},
      {kHsb, "logForeGroundColor(颜色类型=HSB,H=130,S=50,B=50)", 2.0 / 3},
      {kHsb, "logForeGroundColor(颜色类型=CMYK,C=1)", 0.0},
      {kHsb, "logForeGroundColor(H=118,颜色类型=HSB)", 0.0},  // before the model: not judged
      {kRed, "logForeGroundColor(颜色类型=RGB,R=255,G=0)", 1.0},  // never above 1
      {kRed, "logForeGroundColor(颜色类型=RGB)", 1.0},
      {kRed, "logForeGroundColor(R=255)", 0.0},
      {"", "logForeGroundColor(颜色类型=RGB,R=255)", 0.0},
  };
  for (const Case& c : cases) {
    // Each case needs a record of its own, since a setting or swap left from the case before would
    // change which colour is current.
    exam.WriteSession(c.steps);
    EXPECT_NEAR(exam.RecordCheck(c.command), c.fraction, 1e-6) << c.command << "\n" << c.steps;
  }
}

TEST(LoggedColours, TheLaterRunWins) {
  Exam exam;
  const std::string green = Setting("设置 前景色", "RGB", "\t\t\t红色: 0\n\t\t\t绿色: 255\n\t\t\t蓝色: 0\n");
  exam.WriteRecord("文件 答案.psd 已打开\n" + kRed + "Photoshop 退出\n文件 答案.psd 已打开\n" + green + "Photoshop 退出\n");
  EXPECT_EQ(exam.RecordCheck("logForeGroundColor(颜色类型=RGB,R=0,G=255,B=0)"), 1.0);
  // A run with a restart inside counts for the background only.
  exam.WriteRecord("文件 答案.psd 已打开\n" + kRed + "Photoshop 退出\n文件 答案.psd 已打开\nPhotoshop 已启动\n" + green +
                   kBlueBackground + "Photoshop 退出\n");
  // Red is still the foreground although green was set later, because green stands in the run that
  // holds the restart.
  EXPECT_EQ(exam.RecordCheck("logForeGroundColor(颜色类型=RGB,R=255,G=0,B=0)"), 1.0);
  EXPECT_EQ(exam.RecordCheck("logBackGroundColor(颜色类型=RGB,R=0,G=0,B=255)"), 1.0);
}

}  // namespace
}  // namespace lumbrel
