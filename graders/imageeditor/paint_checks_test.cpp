// Layer masks, gradients, the paint bucket and the clone stamp.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Exam;

// Steps done with 标题 selected (the selection before the first step).
std::string OnTitle(std::string_view steps) { return "\t\t选择 图层 “标题”\n" + std::string(steps); }

// The argument names a tool and the check looks at the step that follows the mask step. With the
// brush next, 画笔工具=true and 橡皮擦=false both hold; with the eraser next, both fail.
TEST(LayerMask, TheToolUsedAfterTheMask) {
  Exam exam;
  exam.WriteSession(OnTitle("\t添加图层蒙版\n\t\t蒙版 通道\n\t画笔工具\n"));
  EXPECT_EQ(exam.LayerCheck("标题", "LayerMask(画笔工具=true)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "LayerMask(橡皮擦=false)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "LayerMask(画笔工具=TRUE)"), 0);  // exact
  exam.WriteSession(OnTitle("\t添加图层蒙版\n\t\t蒙版 通道\n\t橡皮擦\n"));
  EXPECT_EQ(exam.LayerCheck("标题", "LayerMask(画笔工具=true)"), 0);
  EXPECT_EQ(exam.LayerCheck("标题", "LayerMask(橡皮擦=false)"), 0);
  exam.WriteSession(OnTitle("\t添加图层蒙版\n\t\t蒙版 通道\n"));  // the mask step is the last
  // No tool follows the mask here, so the expected false is met.
  EXPECT_EQ(exam.LayerCheck("标题", "LayerMask(画笔工具=false)"), 1.0);
  // Another layer's mask does not count; no mask step: 0 for any argument.
  EXPECT_EQ(exam.LayerCheck("\"图层 1\"", "LayerMask(画笔工具=false)"), 0);
  EXPECT_EQ(exam.LayerCheck("\"图层 1\"", "LayerMask"), 1.0);
}

// One tab marks the step title, two its command and three the settings. The points lie at y 20,
// from x 10 to x 300, and the cases below measure their distances from these.
const char kGradient[] =
    "\t渐变\n\t\t渐变\n\t\t\t类型: 线性\n\t\t\t自: 10 像素, 20 像素\n\t\t\t至: 300 像素, 20 像素\n"
    "\t\t\t名称:“铬黄”\n\t\t\t不透明度:100%\n\t\t\t带“透明区域”\n";

// Arguments are taken in order, so a tolerance serves only the points written behind it. Ending at
// "300,21" is 1 off the recorded 20: met under 容错=1, missed without it, which leaves 1 of 2
// arguments, 0.5.
TEST(Gradient, PointsTolerancesAndOrder) {
  Exam exam;
  exam.WriteSession(OnTitle(kGradient));
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"Gradient(容错=1, 起始=\"10,20\", 结束=\"300,21\")", 1.0},
      {"Gradient(起始=\"10,20\", 结束=\"300,21\")", 0.5},
      {"Gradient(起始=\"10,21\", 容错=5)", 0.0},  // the tolerance comes too late
      {"Gradient(类型=\" 线性\", 起始=\"10,20\")", 1.0},
      {"Gradient(起始=\"10,20\", 类型=\" 线性\")", 0.5},  // the point cut the text behind it
      {"Gradient(渐变名称=铬黄, 不透明度=100%)", 1.0},
      {"Gradient(透明区域=true, 仿色=false)", 1.0},
      {"Gradient(仿色=true)", 0.0},
      {"Gradient(容错=1)", 1.0},  // no scored argument
      {"Gradient", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.LayerCheck("标题", c.command), c.fraction) << c.command;
  EXPECT_EQ(exam.LayerCheck("\"图层 1\"", "Gradient(类型=\" 线性\")"), 0);
}

// There is no tolerance here. The expected point must keep the space that follows the colon in the
// record, but has no unit and no space after the comma, so only " 5,7" matches.
TEST(PaintBucket, PointsAreComparedAsText) {
  Exam exam;
  exam.WriteSession(OnTitle("\t油漆桶\n\t\t油漆桶\n\t\t\t自: 5 像素, 7 像素\n\t\t\t容差: 32\n\t\t\t使用: 图案\n"
                            "\t\t\t名称:“木纹”\n\t\t\t带“消除锯齿”\n"));
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"Brush(起始=\" 5,7\")", 1.0},
      {"Brush(起始=\"5,7\")", 0.0},
      {"Brush(起始=\" 5, 7\")", 0.0},
      {"Brush(图案名称=木纹, 消除锯齿=true)", 1.0},
      {"Brush(容差=\" 32\", 使用=\" 图案\")", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.LayerCheck("标题", c.command), c.fraction) << c.command;
}

TEST(CloneStamp, TheLastStepTitle) {
  Exam exam;
  // Position, diameter and tool name all stand in this one step title. Against it, "10.4,20.5" is
  // off by 0.4 and 0.5, so a difference equal to the tolerance 0.5 still counts as met.
  exam.WriteSession(OnTitle("\t设置 源取样点 设置 源取样点 位置: 10 像素, 20 像素 主直径:21 仿制图章 工具\n"));
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"Stamp(仿制图章工具=true)", 1.0},
      {"Stamp(位置=\"10,20\")", 1.0},
      {"Stamp(容错=0.5, 位置=\"10.4,20.5\", 画笔直径=21)", 1.0},
      {"Stamp(位置=\"11,20\")", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.LayerCheck("标题", c.command), c.fraction) << c.command;
  // The brush step comes last, so the earlier stamp step no longer counts and false is the answer
  // that is met.
  exam.WriteSession(OnTitle("\t仿制图章\n\t画笔工具\n"));
  EXPECT_EQ(exam.LayerCheck("标题", "Stamp(仿制图章工具=false)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "Stamp(仿制图章工具=true)"), 0);
}

}  // namespace
}  // namespace lumbrel
