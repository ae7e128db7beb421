// Hue/saturation, brightness/contrast and levels from the record.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Exam;

const char kHue[] = "\t色相/饱和度\n\t\t色相/饱和度\n\t\t\t色相: 20\n\t\t\t饱和度: -15\n\t\t\t明度: 0\n\t\t\t无“着色”\n";

TEST(Adjustments, HueAndSaturation) {
  Exam exam;
  exam.WriteSession(kHue);
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"HueAndSaturation", 1.0},
      {"HueAndSaturation(色相=20, 饱和度=-15)", 1.0},
      {"HueAndSaturation(色相=2)", 1.0},  // the value is searched, not compared whole
      {"HueAndSaturation(色相=30)", 0.0},
      {"HueAndSaturation(色相=20, 备注=x)", 0.5},
      {"HueAndSaturation(着色=false)", 1.0},  // "无“着色”" is there
      {"HueAndSaturation(着色=true)", 0.0},
      {"HueAndSaturation(明度=0, 模式=)", 1.0},  // an empty value is met once the rule is reached
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.RecordCheck(c.command), c.fraction) << c.command;
  // Where the record and its copy are.
  EXPECT_EQ(exam.state().m_RecordPath, "D:\\KS\\0001\\P_R.txt");
  EXPECT_EQ(Exam::Read("D:\\KS\\0001\\PS1\\COPY_R.txt"), Exam::Read("D:\\KS\\0001\\P_R.txt"));
}

TEST(Adjustments, OnlyKeptStepsCount) {
  Exam exam;
  // The only hue step was undone.
  exam.WriteSession(std::string(kHue) + "\t还原\n");
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation(色相=20)"), 0);
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation"), 1.0);
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation(着色=true)"), 1.0);  // as for an absent marker
  // Two kept: the later decides.
  exam.WriteSession(std::string(kHue) + "\t色相/饱和度\n\t\t\t色相: 45\n");
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation(色相=45)"), 1.0);
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation(色相=20)"), 0);
  // A step after the session's last save is dropped.
  exam.WriteRecord("10:00 文件 答案.psd 已打开\n\t色阶\n\t\t存储\n" + std::string(kHue) + "10:30 文件 答案.psd 已关闭\n");
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation(色相=20)"), 0);
}

TEST(Adjustments, BrightnessAndContrast) {
  Exam exam;
  exam.WriteSession("\t亮度/对比度\n\t\t亮度/对比度\n\t\t\t亮度: 15\n\t\t\t对比度: -10\n");
  EXPECT_EQ(exam.RecordCheck("BrightAndContrast(亮度=15, 对比度=-10)"), 1.0);
  EXPECT_EQ(exam.RecordCheck("BrightAndContrast(亮度=16, 对比度=-10)"), 0.5);
}

TEST(Adjustments, Levels) {
  Exam exam;
  exam.WriteSession("\t色阶\n\t\t色阶\n\t\t\t输入:0,255\n\t\t\t输出: 10, 245\n\t\t\t灰度系数: 1.00\n");
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"Colororder(输入=\"0,255\")", 1.0},
      {"Colororder(输出=\" 10, 245\")", 1.0},
      {"Colororder(输出=\"10,245\")", 0.0},  // the parts " 10" and " 245" are compared whole
      {"Colororder(灰度系数=1.00, 输入=\"0,25\")", 0.5},
      {"Colororder(输入=255)", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.RecordCheck(c.command), c.fraction) << c.command;
  exam.WriteSession("\t曲线\n");
  EXPECT_EQ(exam.RecordCheck("Colororder(灰度系数=1.00)"), 0);
  EXPECT_EQ(exam.RecordCheck("Colororder"), 1.0);
}

TEST(Adjustments, AnUnreadableCopyScoresNothing) {
  Exam exam;
  exam.WriteSession(kHue);
  platform::fs::CreateDirectories("D:\\KS\\0001\\PS1\\COPY_R.txt");  // a folder where the copy goes
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation"), 0);
  EXPECT_EQ(exam.RecordCheck("HueAndSaturation(色相=20)"), 0);
}

}  // namespace
}  // namespace lumbrel
