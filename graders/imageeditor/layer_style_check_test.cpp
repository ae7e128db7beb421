// Layer effects from the record.
#include <gtest/gtest.h>

#include "graders/imageeditor/lumbrel_testkit.h"

namespace lumbrel {
namespace {

using test::Exam;

// The last layer-style step of 标题: a drop shadow, then an outer glow and a
// stroke; an earlier step set the shadow's angle.
const char kStyles[] =
    "\t\t选择 图层 “标题”\n"
    "\t图层样式\n\t\t设置 图层样式\n\t\t\t投影\n\t\t\t全角:120\n\t\t\t距离:9像素\n"
    "\t图层样式\n\t\t设置 图层样式\n"
    "\t\t\t投影\n\t\t\t模式:正片叠底\n\t\t\t颜色:\n\t\t\t\t红色: 10\n\t\t\t不透明度:75%\n\t\t\t大小:5像素\n\t\t\t距离:3像素\n"
    "\t\t\t带“消除锯齿”\n"
    "\t\t\t外发光\n\t\t\t大小:10像素\n\t\t\t模式:滤色\n"
    "\t\t\t描边\n\t\t\t大小:3像素\n\t\t\t颜色:\n\t\t\t\t红色: 254.8\n\t\t\t\t绿色: 254\n"
    "\t\t\t斜面和浮雕\n\t\t\t带“使用全局光”\n\t\t\t光泽\n";

TEST(LayerStyle, EffectsAndTheirSettings) {
  Exam exam;
  exam.WriteSession(kStyles);
  struct Case {
    const char* command;
    double fraction;
  } cases[] = {
      {"LayerStyle(图层样式=投影,大小=5像素,距离=5像素)", 2.0 / 3},
      {"LayerStyle(图层样式=外发光,大小=10像素)", 1.0},
      {"LayerStyle(图层样式=外发光,混合模式=滤色)", 1.0},
      {"LayerStyle(图层样式=描边,颜色R=255)", 1.0},   // 254.8 within 0.5
      {"LayerStyle(图层样式=描边,颜色G=255)", 0.5},   // 254 is not
      {"LayerStyle(图层样式=投影,颜色R=10, 颜色G=0)", 2.0 / 3},  // no green label: not met
      {"LayerStyle(图层样式=斜面和浮雕,使用全局光=true)", 1.0},
      {"LayerStyle(图层样式=斜面和浮雕,使用全局光=TRUE)", 0.5},
      {"LayerStyle(图层样式=投影,消除锯齿=true,图层挖空=false)", 2.0 / 3},
      {"LayerStyle(大小=5像素,图层样式=投影)", 0.5},  // before the effect: not judged
      {"LayerStyle(图层样式=投影,图层样式=描边)", 0.0},
      {"LayerStyle(图层样式=光泽)", 1.0},
      {"LayerStyle(图层样式=内阴影)", 0.0},
      {"LayerStyle(图层样式=投影,角度=120)", 1.0},  // from the earlier step
      {"LayerStyle(图层样式=投影,未知=1)", 0.5},
      {"LayerStyle", 1.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(exam.LayerCheck("标题", c.command), c.fraction, 1e-6) << c.command;
}

TEST(LayerStyle, TheLayerNeedNotExist) {
  Exam exam;
  exam.WriteSession(kStyles);
  // 标题 is no layer of the document: the history still decides.
  EXPECT_NEAR(exam.LayerCheck("标题", "LayerStyle(图层样式=外发光,大小=10像素)"), 1.0, 1e-6);
  EXPECT_EQ(exam.state().m_Scope, PsdScopeLayerMissing);
  EXPECT_EQ(exam.LayerCheck("别的", "LayerStyle(图层样式=投影)"), 0);
  EXPECT_EQ(exam.LayerCheck("别的", "LayerStyle"), 1.0);
  platform::fs::DeleteFile("D:\\KS\\0001\\PS1\\COPY_R.txt");
  ASSERT_TRUE(platform::fs::CreateDirectories("D:\\KS\\0001\\PS1\\COPY_R.txt"));
  EXPECT_EQ(exam.LayerCheck("标题", "LayerStyle"), 0);
}

}  // namespace
}  // namespace lumbrel
