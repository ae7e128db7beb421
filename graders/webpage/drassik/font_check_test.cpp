// The font check on a page written the way the editors of the time wrote
// fonts: a SPAN with a class of the page's style sheet inside a FONT, FONT
// tags with face, size and colour, B around a FONT, STRONG and EM, and a
// text split over two FONT elements; on the fonts page whose text the
// browser's test compares with Chromium; and on a page LibreOffice's
// Writer/Web saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graders/webpage/drassik/drassik_testkit.h"
#include "tests/testkit/office_fixture.h"

namespace drassik::test {
namespace {

constexpr const char* kPage = R"(<HTML><HEAD><TITLE>字体</TITLE>
<STYLE type="text/css">
<!--
.style1 {font-family: "宋体"; font-size: 18px; font-weight: bold; color: #FF0000;}
.style2 {font-style: italic; font-size: 12pt}
-->
</STYLE></HEAD><BODY>
<P><FONT face="宋体"><SPAN class="style1">欢迎光临</SPAN></FONT></P>
<P><FONT face="Arial" size="+1" color="blue">Hello
World</FONT></P>
<P align=center><B><FONT face="黑体" size=5 color=#00FF00>第一段文字</FONT></B></P>
<P><FONT size=3>拆</FONT><FONT size=4>分文字</FONT></P>
<P><STRONG>强调文字</STRONG></P>
</BODY></HTML>
)";

class FontCheckTest : public CheckTest {
 protected:
  std::string Font(const char* rangeName, const char* range, const char* args) {
    engine_.m_RangeName = rangeName;
    return ShortCounts(&CWebPageMarker::MarkFont, range, args);
  }
  // Range name, range, function arguments and the expected counts.
  struct Case {
    const char* rangeName;
    const char* range;
    const char* args;
    const char* counts;
  };
  template <size_t N>
  void ExpectFonts(const Case (&cases)[N]) {
    for (const Case& c : cases)
      EXPECT_EQ(Font(c.rangeName, c.range, c.args), c.counts) << c.rangeName << " | " << c.range << " | " << c.args;
  }
};

TEST_F(FontCheckTest, TextInterval) {
  Open(kPage);
  const Case cases[] = {
      // The style rule of the span's class decides every argument.
      {"文字区间", "文字=欢迎光临", "字体=宋体 字号=18px 颜色=#FF0000 DW加粗=true DW倾斜=false", "100%:OK=5 Total=5 Lost=0"},
      {"区间", "文本=欢迎光临", "字体=黑体 字号=18 颜色=#00FF00 DW加粗=false DW倾斜=true 加粗=true 其他=1",
       "0%:OK=0 Total=7 Lost=0"},
      // FONT attributes: the face as text, the size as a number, colours by value.
      {"区间", "Text=第一段文字", "字体=黑体 字号=5 颜色=#00FF00 颜色=65280 颜色!=红色", "100%:OK=5 Total=5 Lost=0"},
      {"区间", "Text=第一段文字", "字体=宋体 字号=4 颜色=蓝色", "0%:OK=0 Total=3 Lost=0"},
      // Style elements: "true" for one holding the text, "false" for each other.
      {"区间", "文字=第一段文字", "加粗=TRUE DW加粗=false", "100%:OK=2 Total=2 Lost=0"},
      {"区间", "文字=第一段文字", "倾斜=false 下划线=true DW加粗=FALSE", "0%:OK=0 Total=3 Lost=0"},
      // The whole text of a FONT: line breaks and blanks of the FONT go, case counts.
      {"区间", "文字=HelloWorld", "加粗=false", "100%:OK=1 Total=1 Lost=0"},
      {"区间", "文字=helloworld", "加粗=false", "0%:OK=0 Total=1 Lost=0"},
      {"区间", "文字=\"Hello World\"", "加粗=false", "0%:OK=0 Total=1 Lost=0"},
      {"区间", "文字=第一段", "字体=黑体", "0%:OK=0 Total=1 Lost=0"},  // part of a FONT text only
      {"区间", "文字=强调文字", "DW加粗=true", "0%:OK=0 Total=1 Lost=0"},  // outside FONT elements
      // Wrong ranges.
      {"区间", "文字=欢迎光临 文字=第一段文字", "字体=宋体", "0%:OK=0 Total=1 Lost=1"},
      {"区间", "名称=欢迎光临", "字体=宋体", "0%:OK=0 Total=1 Lost=1"},
      {"区间", "", "字体=宋体", "0%:OK=0 Total=1 Lost=1"},
      {"", "", "字体=宋体", "0%:OK=0 Total=1 Lost=1"},
      {"表格", "", "字体=宋体", "0%:OK=0 Total=1 Lost=1"},
  };
  ExpectFonts(cases);
}

TEST_F(FontCheckTest, Paragraph) {
  Open(kPage);
  struct Case {
    const char* range;
    const char* args;
    const char* counts;
  } cases[] = {
      {"对齐=center", "字体=黑体 字号=5 颜色=#00FF00 加粗=true", "100%:OK=4 Total=4 Lost=0"},
      // No run of I elements holds the text: failed whatever the value.
      {"对齐=center", "倾斜=false 字号=6", "0%:OK=0 Total=2 Lost=0"},
      {"对齐=center", "行距=2 加粗=真", "33%:OK=1 Total=2 Lost=1"},  // an unknown name is lost
      // The style test's true is "T", "真" or "true" only: "存在" reads as false.
      {"对齐=center", "加粗=T 加粗=存在", "50%:OK=1 Total=2 Lost=0"},
      // A text over two FONT elements: the last of the run is tested.
      {"序号=3", "字号=4", "100%:OK=1 Total=1 Lost=0"},
      {"序号=3", "字号=3", "0%:OK=0 Total=1 Lost=0"},
      {"序号=4", "DW加粗=true DW倾斜=true", "50%:OK=1 Total=2 Lost=0"},
      // No range arguments: the first paragraph.
      {"", "字体=宋体", "100%:OK=1 Total=1 Lost=0"},
      {"序号=9", "字体=宋体 加粗=true", "0%:OK=0 Total=2 Lost=0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Font("段落范围", c.range, c.args), c.counts) << c.range << " | " << c.args;
  EXPECT_EQ(Font("段落", "对齐=center", "字体=黑体"), "100%:OK=1 Total=1 Lost=0");
}

TEST_F(FontCheckTest, FontsPageCheckedWithChromium) {
  Open(FixturePage("fonts.htm"));
  EXPECT_EQ(Font("区间", "文字=欢迎光临", "字体=隶书 字号=6 颜色=#FF0000 颜色=红色 加粗=false"), "100%:OK=5 Total=5 Lost=0");
  EXPECT_EQ(Font("区间", "文字=滚动字幕", "颜色=蓝色 颜色=#0000ff"), "100%:OK=2 Total=2 Lost=0");
  EXPECT_EQ(Font("段落", "对齐=center", "字体=隶书 字号=6"), "100%:OK=2 Total=2 Lost=0");
}

// tests/fixtures/html/writer-web-fonts.fodt saved by LibreOffice's
// Writer/Web filter ("HTML"): a Chinese heading in 黑体, red, 16 pt and an
// ASCII one in Arial, blue, 16 pt, each attribute a FONT of its own around
// the one inside it, and the Chinese text in a SPAN that names its
// language only. LibreOffice writes 16 pt as FONT size 4.
TEST_F(FontCheckTest, WriterWebPageNestsOneFontPerAttribute) {
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(
                velmora::test::SourceDir() / "tests/fixtures/html/writer-web-fonts.fodt", "html:HTML", root_.root(), &output),
            0)
      << output;
  const std::string page = velmora::test::ReadFile(root_.root() / "writer-web-fonts.html");
  ASSERT_NE(page.find(reinterpret_cast<const char*>(
                u8"<font color=\"#ff0000\"><font face=\"黑体\"><font size=\"4\" style=\"font-size: 16pt\"><span lang=\"zh-CN\">")),
            std::string::npos)
      << page;
  Open(page);
  const Case cases[] = {
      {"区间", "文字=网页设计基础", "字体=黑体 字号=4 颜色=红色 颜色=#FF0000", "100%:OK=4 Total=4 Lost=0"},
      {"区间", "文字=网页设计基础", "字体=宋体 字号=5 颜色=蓝色", "0%:OK=0 Total=3 Lost=0"},
      {"区间", "文字=Velmora", "字体=Arial 字号=4 颜色=蓝色 颜色!=红色", "100%:OK=4 Total=4 Lost=0"},
      {"段落", "序号=0", "字体=黑体 字号=4 颜色=红色", "100%:OK=3 Total=3 Lost=0"},
      {"段落", "序号=0", "字体=Arial 字号=3 颜色=蓝色", "0%:OK=0 Total=3 Lost=0"},
      {"段落范围", "序号=1", "字体=Arial 字号=4 颜色=#0000FF", "100%:OK=3 Total=3 Lost=0"},
  };
  ExpectFonts(cases);
  Put("index.htm", page);
  EXPECT_EQ(Grade("打开(index.htm)\r\n&1 R::文字区间(文字=网页设计基础) 字体(字体=黑体 颜色=红色 字号=4)\r\n"), 1.0);
}

TEST_F(FontCheckTest, TextRuns) {
  CQbxStringLinkQueue texts;
  EXPECT_EQ(CWebPageMarker::FindTextRun(texts, "x"), std::make_pair(-1, -1));
  EXPECT_EQ(CWebPageMarker::FindTextRun(texts, ""), std::make_pair(-1, -1));
  for (const char* t : {"ab", "c d", "ef"}) texts.AppendItem(t);
  EXPECT_EQ(CWebPageMarker::FindTextRun(texts, "bcd"), std::make_pair(0, 1));
  EXPECT_EQ(CWebPageMarker::FindTextRun(texts, "cdef"), std::make_pair(1, 2));
  EXPECT_EQ(CWebPageMarker::FindTextRun(texts, "x"), std::make_pair(-1, -1));
  EXPECT_EQ(CWebPageMarker::FindTextRun(texts, ""), std::make_pair(2, 2));
  CQbxStringLinkQueue twice;
  for (const char* t : {"ab", "ab"}) twice.AppendItem(t);
  EXPECT_EQ(CWebPageMarker::FindTextRun(twice, "ab"), std::make_pair(1, 1));  // the later occurrence wins
  // The run by its definition: the latest start whose joined texts (blanks
  // removed) hold the text, then the first end that completes it.
  auto byDefinition = [](const std::vector<std::string>& t, const char* text) {
    auto join = [&t](int first, int last) {
      std::string s;
      for (int i = first; i <= last; ++i) s += t[static_cast<size_t>(i)];
      CQbxStringLinkQueue q;
      return std::string(q.TrimBlankAll(s.c_str(), false));
    };
    CQbxStringLinkQueue q;
    const std::string wanted = q.TrimBlankAll(text, false);
    const int n = static_cast<int>(t.size());
    if (n == 0 || join(0, n - 1).find(wanted) == std::string::npos) return std::make_pair(-1, -1);
    int start = 0;
    for (int s = n - 1; s >= 0; --s)
      if (join(s, n - 1).find(wanted) != std::string::npos) {
        start = s;
        break;
      }
    for (int e = start; e < n; ++e)
      if (join(start, e).find(wanted) != std::string::npos) return std::make_pair(start, e);
    return std::make_pair(-1, -1);
  };
  const struct {
    std::vector<std::string> texts;
    const char* text;
  } lists[] = {
      {{"a b", "", "c", "ab", "c d"}, "bc"},
      {{"x", "\xA1\xA1y", "z\xA1\xA1", "yz"}, "yz"},        // full-width blanks
      {{"\xD6\xD0", "\xCE\xC4", "\xD6"}, "\xCE\xC4"},   // a lone lead byte at the end
      {{"a\r", "\nb", "a", "b"}, "ab"},                       // CR LF across two texts
      {{"\r\n  a", "b", "\r\n c"}, "ab"},
      {{"abc", "abc", "x"}, ""},
      {{"a", "b\r\nc", "d\r\n", "\ne"}, "bc"},          // a line break inside one text (BR)
      {{"a", "b\r\nc", "d", "e"}, "b\r\ncd"},
      {{"\xD6\xD0\r\n\xCE\xC4", "\r", "\n1"}, "\xCE\xC4\r\n1"},
  };
  for (const auto& l : lists) {
    CQbxStringLinkQueue q;
    for (const std::string& t : l.texts) q.AppendItem(t.c_str());
    EXPECT_EQ(CWebPageMarker::FindTextRun(q, l.text), byDefinition(l.texts, l.text)) << l.text;
  }
}

TEST_F(FontCheckTest, ThroughTheRuleLine) {
  Put("page.htm", kPage);
  const std::string open = "打开(page.htm)\r\n";
  EXPECT_EQ(Grade(open + "&1 R::文字区间(文字=第一段文字) 字体(字体=黑体 字号=5)\r\n"), 1.0);
  EXPECT_EQ(Grade(open + "&1 R::段落(对齐=center) 文字(字体=宋体)\r\n"), 0.0);
  EXPECT_EQ(Grade(open + "&1 字体(字体=黑体)\r\n"), 0.0);  // no range
  // No page: the failure result.
  EXPECT_EQ(Grade("&1 R::文字区间(文字=第一段文字) 字体(字体=黑体)\r\n"), 0.0);
}

}  // namespace
}  // namespace drassik::test
