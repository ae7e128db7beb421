// The element-check pattern and the table property check "表格", on pages
// written the way the web-page editors of the time wrote them.
#include <gtest/gtest.h>

#include <string>

#include "base/lextorn/mark_rule_text_line.h"
#include "graders/webpage/drassik/drassik_testkit.h"
#include "graders/webpage/drassik/html_lists.h"

namespace drassik::test {
namespace {

class TableCheckTest : public CheckTest {
 protected:
  std::string Counts(const char* range, const char* args) {
    return CheckTest::Counts(&CWebPageMarker::MarkTable, range, args);
  }
  double Completion(const char* range, const char* args) {
    return CheckTest::Completion(&CWebPageMarker::MarkTable, range, args);
  }
};

// Three tables: the first holds a nested one (index 1), the third is
// centred by its DIV.
constexpr const char* kPage = R"(<HTML><HEAD><TITLE>表格</TITLE></HEAD>
<BODY>
<TABLE id=t0 border=2 width="80%" height=120 cellSpacing=3 cellPadding=4 bgColor=#FF0000 borderColor=blue
 frame=box rules=all align=left>
  <TR><TD>1</TD><TD>2</TD><TD>3
    <TABLE id=t1 border=0 width=80><TR><TD>n</TD></TR></TABLE></TD></TR>
  <TR><TD>4</TD><TD>5</TD><TD>6</TD></TR>
</TABLE>
<CENTER><TABLE id=t2 border=1><TR><TD>a<TD>b<TD>c<TR><TD>d<TD>e<TR><TD>f<TD>g<TD>h</TABLE></CENTER>
<DIV align="center">
<TABLE id=t3 bgcolor=gray border=1 width=300></TABLE>
</DIV>
</BODY></HTML>
)";

TEST_F(TableCheckTest, Properties) {
  Open(kPage);
  struct Case {
    const char* range;
    const char* args;
    double completion;
  } cases[] = {
      {"", "边框粗细=2 框粗=2 框显=box 边框显示=BOX 分割线=all 间隙=3 表格间隙=3 空白=4 空白设置=4", 1.0},
      {"", "背景色=红色 背景色=#ff0000 背景色=\"RGB:255,0,0\" 背景色=255 边框色=蓝色 边框色!=红色", 1.0},
      {"", "长度=120 宽度=80 宽度>=50 行数=2 列数=3 对齐=left 对齐=左", 6.0 / 7},  // 左 is no text of the page
      {"", "边框粗细=3 框显=void 分割线=none 背景色=白色 行数=3 列数=2 宽度=81", 0.0},
      {"序号=1", "宽度=80 边框粗细=0 行数=1 列数=1", 1.0},  // the nested table: 80 pixels
      {"序号=2", "对齐=center 行数=3 列数=3", 2.0 / 3},     // centred by CENTER; rows of 3, 2, 3 cells
      {"序号=3", "对齐=center 行数=0 列数=3 宽度=300", 1.0},  // DIV align in the page text; no rows
      {"序号=3", "背景色=灰度 背景色=#808080", 1.0},
      {"id=t2", "存在=真", 0.0},  // "id" is no name of the check: the range never reaches 90
      {"序号=4", "存在=真 行数=1", 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Completion(c.range, c.args), c.completion, 1e-12) << c.range << " " << c.args;
}

TEST_F(TableCheckTest, Selection) {
  Open(kPage);
  // An empty range picks the first table.
  EXPECT_EQ(Completion("", "行数=2"), 1.0);
  // The first table the range holds for wins.
  EXPECT_EQ(Completion("边框粗细=1", "行数=3"), 1.0);
  // 9 of 10 range arguments (90 %) select, 8 of 9 (88 %) do not.
  EXPECT_EQ(Completion("边框粗细=1 行数=3 列数=9 框粗=1 框粗=1 框粗=1 框粗=1 框粗=1 框粗=1 框粗=1", "行数=3"), 1.0);
  EXPECT_EQ(Completion("边框粗细=1 行数=3 列数=9 框粗=1 框粗=1 框粗=1 框粗=1 框粗=1 框粗=1", "行数=3"), 0.0);
  // "存在" never holds in a range, "序号" never in a function.
  EXPECT_EQ(Counts("存在=真", "行数=2 列数=3"), "0%:OK=0 Total=2 Lost=0 CompletePercent=0\r\n");
  EXPECT_EQ(Counts("", "存在=真 存在=true 存在=T 存在=存在 存在=1 存在=假 存在!=假"),
            "71%:OK=5 Total=7 Lost=0 CompletePercent=71\r\n");
  EXPECT_EQ(Counts("", "序号=0 行数=2"), "50%:OK=1 Total=2 Lost=0 CompletePercent=50\r\n");
  EXPECT_EQ(Counts("index=1", "宽度=80"), "100%:OK=1 Total=1 Lost=0 CompletePercent=100\r\n");
  // An unknown name counts as lost; an argument without operator too.
  EXPECT_EQ(Counts("", "行数=2 颜色=红色 存在"), "20%:OK=1 Total=3 Lost=2 CompletePercent=20\r\n");
}

TEST_F(TableCheckTest, PagesWithoutTables) {
  Open("<html><body><p>没有表格</p></body></html>");
  EXPECT_EQ(Counts("", "行数=1 存在=真 颜色=红"), "0%:OK=0 Total=3 Lost=0 CompletePercent=0\r\n");
  // No document at all: the same.
  CWebPageMarker fresh;
  CQbxStringLinkQueue list;
  CQbxMarkRuleTextLine::SpliteArgument(list, "行数=1 存在=真");
  CQbxMarkCollect c = fresh.MarkTable("", list);
  EXPECT_STREQ(c.Dump(false), "OK=0 Total=2 Lost=0 CompletePercent=0\r\n");
}

TEST_F(TableCheckTest, AlignmentFromThePageText) {
  // The DIV's letters occur earlier (in a class name): the raw-text test
  // finds that place, which carries no alignment.
  Open("<html><body><p class=divider>x</p><div align=center><table border=1><tr><td>a</table></div></body></html>");
  EXPECT_EQ(Completion("", "对齐=center"), 0.0);
  EXPECT_EQ(Completion("", "对齐=div"), 1.0);  // the parent's tag name itself
  // Blanks go before "<br>" does: "d<br >iv" reads "div", an earlier place
  // without an alignment.
  Open("<html><body><p>d<br >iv</p><div align=center><table border=1><tr><td>a</table></div></body></html>");
  EXPECT_EQ(Completion("", "对齐=center"), 0.0);
  Open("<html><body><p>d<br/>iv</p><div align=center><table border=1><tr><td>a</table></div></body></html>");
  EXPECT_EQ(Completion("", "对齐=center"), 1.0);
  // A table inside the BODY: the letters "body" and no alignment.
  Open("<html><body bgcolor=white><table><tr><td>a</table></body></html>");
  EXPECT_EQ(Completion("", "对齐=center"), 0.0);
  // Line breaks, blanks and double quotes inside the tag do not matter;
  // single quotes do.
  Open("<html><body><DIV\r\n  ALIGN = \"right\"><table><tr><td>a</table></div></body></html>");
  EXPECT_EQ(Completion("", "对齐=right"), 1.0);
  Open("<html><body><DIV ALIGN='right'><table><tr><td>a</table></div></body></html>");
  EXPECT_EQ(Completion("", "对齐=right"), 0.0);
}

TEST_F(TableCheckTest, FindInPageFile) {
  Open("<html><body><object id=m><param name=movie><embed src=\"movie.swf\" ALIGN=\"middle\"></object>"
       "<object><embed src=b.swf></object></body></html>");
  struct Case {
    const char* target;
    bool before;
    const char* anchor;
    const char* opener;
    bool found;
  } cases[] = {
      {"align=middle", false, "src=movie.swf", "<object", false},  // after the anchor: no opener there
      {"id=m", true, "src=movie.swf", "<object", true},             // quotes removed, case folded
      {"align=middle", true, "src=b.swf", "<object", true},          // between the first opener and the anchor
      {"align=middle", true, "src=c.swf", "<object", false},         // anchor missing
      {"x", true, "src=movie.swf", "<applet", false},                // opener missing
      {"src=b.swf", false, "src=movie.swf", "<object", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(engine_.FindInPageFile(c.target, c.before, c.anchor, c.opener), c.found) << c.target << " " << c.anchor;
  engine_.m_PagePath = "D:\\KS\\0001\\WEB1\\gone.htm";
  EXPECT_FALSE(engine_.FindInPageFile("a", false, "a", "a"));
}

TEST_F(TableCheckTest, FolderExistsAndTopFolder) {
  Put("sub\\file.htm", "x");
  EXPECT_TRUE(CWebPageMarker::FolderExists("D:\\KS\\0001\\WEB1\\sub"));
  EXPECT_FALSE(CWebPageMarker::FolderExists("D:\\KS\\0001\\WEB1\\sub\\file.htm"));
  EXPECT_FALSE(CWebPageMarker::FolderExists("D:\\KS\\0001\\WEB1\\missing"));
  CWebPageMarker engine;
  engine.m_PagePath = "D:\\KS\\0001\\WEB1\\page.htm";
  EXPECT_EQ(engine.PageTopFolderFile("a.css"), "D:\\KS\\a.css");
  engine.m_PagePath = "D:\\page.htm";
  EXPECT_EQ(engine.PageTopFolderFile("a.css"), "D:\\page.htm\\a.css");
}

TEST(HtmlLists, KeywordsAndColours) {
  CHtmlKeywordList keywords;
  EXPECT_EQ(keywords.GetCount(), 22);
  EXPECT_EQ(keywords.GetLongValue("absmiddle"), 35);
  EXPECT_EQ(keywords.GetLongValue("双倍"), 200);
  EXPECT_EQ(keywords.GetLongValue("200%"), 200);
  EXPECT_EQ(keywords.GetLongValue("JUSTIFY"), 40);
  EXPECT_EQ(keywords.GetLongValue("水平居中"), keywords.GetLongValue("center"));
  EXPECT_EQ(keywords.GetLongValue(""), 100);  // the first row with an empty alternative
  EXPECT_EQ(keywords.GetLongValue("中"), 0);
  EXPECT_EQ(keywords.GetLongValue("17"), 17);
  const CHtmlColorList& colours = TheHtmlColorList();
  EXPECT_EQ(colours.GetCount(), 16);
  EXPECT_EQ(colours.GetColorValue("灰度"), 8421504);
  EXPECT_EQ(colours.GetColorValue("#808080"), 8421504);
  EXPECT_EQ(colours.GetColorValue("红色"), colours.GetColorValue("#ff0000"));
  EXPECT_EQ(colours.GetColorValue("蓝色"), 16711680);
  EXPECT_EQ(colours.GetColorValue("12345"), 12345);
  EXPECT_EQ(colours.GetColorValue("粉红色"), 16711935);
}

}  // namespace
}  // namespace drassik::test
