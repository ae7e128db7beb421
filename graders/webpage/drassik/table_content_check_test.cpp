// The table content checks "表格内容" and "嵌套表格内容" on pages as the
// web-page editors of the time saved them (FONT tags in cells, pictures with
// lowsrc and dynsrc, Flash movies as OBJECT/EMBED, nested tables).
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

// Table 0 holds table 1 in its cell (1,2); table 2 stands alone and holds
// two nested tables side by side (3 and 4), table 4 holds table 5.
constexpr const char* kPage = R"(<HTML><HEAD><TITLE>内容</TITLE></HEAD>
<BODY>
<TABLE border=1 width=400>
  <TR>
    <TD width=120 height=30 bgcolor="#FF0000" background="images/Cell.GIF"><FONT face="宋体" size=3 color="#0000FF">a b c</FONT></TD>
    <TD><P style="TEXT-INDENT: 2em">缩进的段落</P>
      <TABLE border=2 cellspacing=1 align=right><TR><TD>x</TD><TD>y</TD></TR><TR><TD>z</TD><TD>w</TD></TR></TABLE></TD>
  </TR>
  <TR>
    <TD><IMG src="images/one.gif" width=40 height=30><IMG src="images/Two.GIF" lowsrc="images/over.gif" border=2 width=100 height=50 align=middle></TD>
    <TD><SPAN style="FONT-WEIGHT: bold; FONT-FAMILY: 黑体">粗体</SPAN></TD>
  </TR>
  <TR>
    <TD><IMG dynsrc="media/clip.avi" src="images/still.gif"></TD>
    <TD><OBJECT classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000" align="middle">
      <PARAM NAME=movie VALUE="flash.swf"><EMBED src="flash.swf" width=200 height=100></EMBED></OBJECT></TD>
  </TR>
</TABLE>
<TABLE border=1>
  <TR><TD>
    <TABLE border=3><TR><TD>左</TD></TR></TABLE></TD>
  <TD>
    <TABLE border=4><TR><TD><FONT color=red face="楷体_GB2312">右</FONT></TD><TD>
      <TABLE border=5><TR><TD>最里</TD></TR></TABLE></TD></TR></TABLE>
  </TD></TR>
</TABLE>
</BODY></HTML>
)";

struct Case {
  const char* range;
  const char* args;
  const char* counts;  // "ok/total/lost"
};

class TableContentCheckTest : public CheckTest {
 protected:
  std::string Short(CWebPageMarker::Check check, const char* range, const char* args) {
    CQbxMarkCollect c = Run(check, range, args);
    std::string dump = c.Dump(false);  // "OK=%d Total=%d Lost=%d ..."
    int ok = 0, total = 0, lost = 0;
    std::sscanf(dump.c_str(), "OK=%d Total=%d Lost=%d", &ok, &total, &lost);
    return std::to_string(ok) + "/" + std::to_string(total) + "/" + std::to_string(lost);
  }
  template <size_t N>
  void Expect(CWebPageMarker::Check check, const Case (&cases)[N]) {
    for (const Case& c : cases) EXPECT_EQ(Short(check, c.range, c.args), c.counts) << c.range << " | " << c.args;
  }
};

TEST_F(TableContentCheckTest, Cells) {
  Open(kPage);
  const Case cases[] = {
      // Row and column do not count; Contains ignores blanks.
      {"", "行=1 列=1 内容=abc 字体=宋体 字号=3 颜色=蓝色 颜色=#0000ff", "5/5/0"},
      {"", "内容=abc 行=1 列=1", "0/1/0"},  // 内容 before the cell is addressed
      {"", "行=1 列=1 单元格宽度=120 单元格高度=30 背景色=红色 背景图片=cell.gif", "4/4/0"},
      {"", "行=1 列=1 内容=abd 字体=黑体 字号=4 颜色=红色 单元格宽度=100 背景色=蓝色", "0/6/0"},
      {"", "行=1 列=2 首行缩进=2em 嵌套表格=true 嵌套表格行数=2 嵌套表格列数=2", "4/4/0"},
      {"", "行=1 列=2 嵌套表格边框粗细=2 嵌套表格间隙=1 嵌套表格对齐=right 嵌套表格对齐=TD", "4/4/0"},
      {"", "行=1 列=2 首行缩进=3em 嵌套表格=false 嵌套表格行数=3", "0/3/0"},
      {"", "行=1 列=1 嵌套表格=false 嵌套表格行数=2 嵌套表格=真", "1/3/0"},  // no nested table
      // Two pictures: the second counts.
      {"", "行=2 列=1 图片=two.gif 交换图片=OVER.GIF 图片边框粗细=2 宽度=100 高度=50 对齐=middle 对齐=垂直居中",
       "7/7/0"},
      // The size also holds on the tag text of the cell's first IMG.
      {"", "行=2 列=1 图片=one.gif 宽度=40 高度=31", "1/3/0"},
      {"", "行=2 列=2 加粗=true 字体=黑体 内容=粗体", "3/3/0"},
      {"", "行=2 列=2 加粗=false", "0/1/0"},
      {"", "行=1 列=1 加粗=true", "0/1/0"},
      {"", "行=3 列=1 动画=file:///D:/KS/0001/WEB1/media/clip.avi 动画@>clip.avi", "2/2/0"},
      // The OBJECT's alignment is looked up before "src=" and the EMBED's
      // full address, which this page does not write.
      {"", "行=3 列=2 动画@>flash.swf 宽度=200 高度=100 高度=101 对齐=middle", "3/5/0"},
      // Out of range: lost 1, the rest unscored.
      {"", "行=0 内容=a 内容=b", "0/2/1"},
      {"", "行=4 列=1", "0/1/1"},  // the walk ends before the column
      {"", "列=1 内容=a", "0/1/1"},
      {"", "行=1 列=3 内容=a", "0/1/1"},
      {"", "行=1 列=1 内容=abc 行=9 内容=abc", "1/2/1"},
      // Unknown names count in the total only.
      {"", "行=1 列=1 颜色色=红 内容=abc", "1/2/0"},
      {"", "存在=真 存在=假", "1/2/0"},
  };
  Expect(&CWebPageMarker::MarkTableContent, cases);
}

TEST_F(TableContentCheckTest, Selection) {
  Open(kPage);
  const Case cases[] = {
      {"表格序号=0,嵌套表格序号=1", "行=1 列=1 内容=x 嵌套表格=false", "2/2/0"},  // table 1
      {"序号=2", "行=1 列=1 内容=左", "1/1/0"},
      {"序号=2 嵌套表格序号=2", "行=1 列=1 内容=右", "1/1/0"},  // 2 + 2: table 4
      {"序号=6", "行=1 列=1 内容=x", "0/3/0"},  // no such table: nothing addressed
  };
  Expect(&CWebPageMarker::MarkTableContent, cases);
}

TEST_F(TableContentCheckTest, NestedTableCells) {
  Open(kPage);
  const Case cases[] = {
      {"序号=0", "嵌套表格行=2 嵌套表格列=2 内容=w", "1/1/0"},
      {"序号=0", "嵌套表格行=1 嵌套表格列=1 内容=y", "0/1/0"},
      // Table 2 holds two nested tables and a third inside the second: the
      // last start tag (the innermost) is addressed.
      {"序号=2", "嵌套表格行=1 嵌套表格列=1 内容=最里", "1/1/0"},
      {"序号=4", "嵌套表格行=1 嵌套表格列=1 内容=最里", "1/1/0"},
      {"序号=3", "嵌套表格行=1 内容=a", "0/1/1"},  // no nested table
      {"序号=0", "嵌套表格行=0 内容=a", "0/1/1"},
      {"序号=0", "嵌套表格行=1 嵌套表格列=3", "0/0/1"},
      {"序号=0", "嵌套表格行=1 嵌套表格列=1 存在=真 加粗=true 背景色=白色", "0/3/0"},  // no items here
      {"序号=0 边框粗细=9", "嵌套表格行=1 嵌套表格列=1 内容=x", "0/3/0"},         // 50 %: below 90
  };
  Expect(&CWebPageMarker::MarkNestedTableContent, cases);
  Open("<html><body><table><tr><td><table><tr><td><font color=#ff0000 face=Arial size=2>"
       "<img src=pic.gif dynsrc=movie.avi></font></td></tr></table></td></tr></table></body></html>");
  const Case fonts[] = {
      {"", "嵌套表格行=1 嵌套表格列=1 颜色=红色 字体=Arial 字号=2 图片=PIC.gif 动画=movie.avi", "5/5/0"},
      {"", "嵌套表格行=1 嵌套表格列=1 颜色=蓝色 字体=Times 图片=x.gif", "0/3/0"},
  };
  Expect(&CWebPageMarker::MarkNestedTableContent, fonts);
}

}  // namespace
}  // namespace drassik::test
