// The single-element checks (animation, horizontal line, style sheet,
// script) on pages written the way the web-page editors of the time saved
// them: a Flash movie as OBJECT with an EMBED inside, HR with NOSHADE and
// SIZE, a STYLE block in the HEAD, scripts with and without a type.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {


constexpr const char* kPage = R"(<HTML><HEAD>
<META http-equiv="Content-Type" content="text/html; charset=gb2312">
<TITLE>元素</TITLE>
<STYLE type="text/css">
.title { font-size: 12pt; color: #FF0000 }
</STYLE>
<SCRIPT language="JavaScript" type="text/javascript">
function hello() { alert("你好"); }
</SCRIPT>
<SCRIPT type="text/VBScript">
MsgBox "hi"
</SCRIPT>
<SCRIPT language=JavaScript>var x = 1;</SCRIPT>
<SCRIPT type="text/JAVASCRIPT">var y = 2;</SCRIPT>
</HEAD>
<BODY>
<OBJECT classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000" width="300" height="200">
<PARAM NAME=movie VALUE="movie.swf"><PARAM NAME=quality VALUE=high>
<EMBED src="movie.swf" quality="high" width="300" height="200" wmode="transparent"
 type="application/x-shockwave-flash"></EMBED>
</OBJECT>
<P><EMBED src="media/other.swf" width="50%"></P>
<HR>
<HR align="center" width="50%" size="3" color="#FF0000" noshade>
<HR align=right width=300 size=1 color=blue>
</BODY></HTML>
)";

class SingleElementChecksTest : public CheckTest {};

TEST_F(SingleElementChecksTest, Animation) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "文件==movie.swf src==movie.swf 文件@>movie.swf", 1.0},  // == becomes "ends with"
      {"", "文件==other.swf 文件=@x.swf", 0.0},
      {"", "透明设置=transparent 透明设置=trans 透明设置=TRANSPARENT", 1.0},
      {"", "透明设置=opaque 透明设置=window", 0.0},
      {"", "高度=200 Height=200 宽度=300 Width=300", 1.0},
      {"", "高度=201 宽度=30", 0.0},
      {"序号=1", "文件==other.swf 宽度=50%", 1.0},
      {"序号=1", "透明设置=transparent", 0.0},  // no wmode in the paragraph
      {"序号=1", "高度=", 1.0},                   // no height: the empty text
      {"序号=2", "存在=真", 0.0},
      {"", "存在=真 颜色=红色", 0.5},  // an unknown name only fails
  };
  Expect(&CWebPageMarker::MarkAnimation, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkAnimation, "", "颜色=红色 文件==movie.swf"),
            "50%:OK=1 Total=2 Lost=0 CompletePercent=50\r\n");
}

TEST_F(SingleElementChecksTest, HorizontalLine) {
  Open(kPage);
  const CheckCase cases[] = {
      // A plain HR: no colour (black), shaded, no alignment.
      {"", "颜色=黑色 实线=假 无阴影=假 高度=0", 1.0},
      {"", "宽度=100%", 0.0},  // no width written: skipped
      {"序号=1", "对齐=center 对齐=水平居中 对齐=居中对齐 对齐!=left", 1.0},
      {"序号=1", "颜色=红色 颜色=#ff0000 颜色=\"RGB:255,0,0\" 实线=真 无阴影=真", 1.0},
      {"序号=1", "实线=true 实线=T", 0.0},  // only 真 means true here
      {"序号=1", "宽度=50% 高度=3 高度>2", 1.0},
      {"序号=1", "宽度=50 宽度=300", 0.0},
      {"序号=2", "对齐=right 对齐=右对齐 颜色=蓝色 宽度=300 高度=1", 1.0},
      {"序号=2", "对齐=中 颜色=红色 实线=真", 0.0},  // 中 is no keyword
      {"对齐=right", "宽度=300", 1.0},               // the range picks by a row of the check
      {"序号=3", "存在=真", 0.0},
  };
  Expect(&CWebPageMarker::MarkHorizontalLine, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkHorizontalLine, "序号=2", "宽度=300 长度=1"),
            "33%:OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
}

TEST_F(SingleElementChecksTest, StyleSheet) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "文本@>font-size:12pt 文本@>#FF0000 存在=真", 1.0},
      {"", "文本@>font-size:14pt", 0.0},
      {"序号=1", "存在=真", 0.0},
  };
  Expect(&CWebPageMarker::MarkStyleSheet, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkStyleSheet, "", "文本@>.title 字体=宋体"),
            "33%:OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
  Open("<html><head><style></style></head><body></body></html>");
  EXPECT_EQ(Completion(&CWebPageMarker::MarkStyleSheet, "", "文本="), 0.0);  // empty text: skipped
}

TEST_F(SingleElementChecksTest, Script) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "javascript=真 js=true vbscript=假 vbs=F 文本@>alert", 1.0},
      {"序号=1", "vbscript=真 javascript=假 文本@>MsgBox", 1.0},
      {"序号=1", "javascript=真", 0.0},
      {"序号=2", "javascript=真", 0.0},  // a language but no type
      {"序号=3", "javascript=真", 0.0},  // the type in capitals
      {"序号=3", "javascript=假 vbscript=假 文本@>y=2", 1.0},
      {"vbs=真", "文本@>MsgBox", 1.0},  // the range picks the VBScript
  };
  Expect(&CWebPageMarker::MarkScript, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkScript, "", "js=真 language=JavaScript"),
            "33%:OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
}

// Through the rule line: the range must carry the check's name.
TEST_F(SingleElementChecksTest, RuleLines) {
  Put("page.htm", kPage);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::水平线(序号=1) 水平线(宽度=50% 高度=3)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::脚本(序号=1) 脚本(vbscript=真)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::样式表() 样式表(文本@>12pt)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::动画D() 动画D(文件==movie.swf 透明设置=transparent)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::动画D() 动画D(文件==other.swf)\r\n"), 0.0);
}

}  // namespace
}  // namespace drassik::test
