// The type mask tool and the polygon tool.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Exam;

const char kTypeMask[] = "\t横排文字蒙版工具\n\t\t\t文本:“标题”\n\t\t\t字体名称:“宋体”\n\t\t\t大小:24\n\t\t\t拷贝\n";

TEST(FontMask, OnTheLayer) {
  Exam exam;
  exam.WriteSession("\t\t选择 图层 “标题”\n" + std::string(kTypeMask) + "\t画笔工具\n");
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(内容=标题, 字体=宋体)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(内容=标)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(大小=24, 对齐=左)"), 0.5);
  // One step follows the type mask: no paste, no cut.
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(拷贝=true, 粘贴=false)"), 1.0);
}

TEST(FontMask, FoundInTheWholeRecord) {
  Exam exam;
  // The layer's own steps hold no type mask; a type-mask step that ends by
  // selecting the layer does.
  exam.WriteSession("\t\t选择 图层 “图层 1”\n" + std::string(kTypeMask) + "\t\t选择 图层 “标题”\n\t画笔工具\n");
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(内容=标题)"), 1.0);
  // A move of the selection that ends on the layer, then paste.
  exam.WriteSession("\t\t选择 图层 “图层 1”\n" + std::string(kTypeMask) +
                    "\t移动选区\n\t\t选择 图层 “标题”\n\t粘贴\n\t\t粘贴\n\t画笔工具\n");
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(内容=标题, 粘贴=true)"), 1.0);
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(拷贝=true)"), 0);  // a paste follows
  // Cut, then paste.
  exam.WriteSession("\t\t选择 图层 “图层 1”\n" + std::string(kTypeMask) +
                    "\t\t选择 图层 “标题”\n\t剪切\n\t粘贴\n\t\t粘贴\n");
  EXPECT_EQ(exam.LayerCheck("标题", "FontMask(粘贴=true)"), 1.0);
  // No type mask anywhere: only the "false" sides can be met.
  exam.WriteSession("\t画笔工具\n");
  EXPECT_NEAR(exam.LayerCheck("标题", "FontMask(内容=标题, 拷贝=false, 粘贴=false)"), 2.0 / 3, 1e-6);
}

TEST(Polygon, PointsSidesAndRadius) {
  Exam exam;
  exam.WriteSession("\t多边形\n\t\t\t居中: 120 像素, 80 像素\n\t\t\t边角: 10 像素, 20 像素\n\t\t\t侧面: 5\n"
                    "\t\t\t角半径: 3 像素\n");
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"Polygon(居中=\" 120,80\")", 1.0},
      {"Polygon(居中=\"120,80\")", 0.0},
      {"Polygon(边角=\" 10,20\", 边数=5)", 1.0},
      {"Polygon(边数=5, 容错=1)", 0.5},
      {"Polygon(半径=3)", 1.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(exam.RecordCheck(c.command), c.fraction) << c.command;
  exam.WriteSession("\t画笔工具\n");
  EXPECT_EQ(exam.RecordCheck("Polygon(边数=5)"), 0);
}

}  // namespace
}  // namespace lumbrel
