// The hyperlink check on a page as the editors saved links: text links,
// picture links, bookmarks (A NAME) and links to them.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

constexpr const char* kPage = R"(<HTML><BODY>
<P><A href="news.htm">新闻</A> <A href="#c1">第一章</A> <A href="#c2">去第二章</A> <A href="about.htm"></A></P>
<P><A href="http://www.example.com/"><IMG src="banner.gif"><IMG src="images/logo.gif"></A></P>
<H2><A name="c1">第一章</A></H2><P>正文一</P>
<H2><A name="c3">第二章</A></H2><P>正文二</P>
</BODY></HTML>
)";

class HyperlinkCheckTest : public CheckTest {};

TEST_F(HyperlinkCheckTest, Links) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "超链接==news.htm 链接@>WEB1/news 文本=新闻 text@>新", 1.0},
      {"", "超链接==other.htm 文本=旧闻 图片==logo.gif 链接到文本=新闻", 0.0},  // no "#", no picture
      {"文本=新闻", "href==news.htm", 1.0},
      {"序号=4", "图片==logo.gif 图片=@banner.gif 超链接@>example.com", 1.0},  // the second picture counts
      {"序号=4", "图片==other.gif", 0.0},
      {"序号=3", "文本=x 文本!=x", 0.0},  // an empty text fails whatever the operator
      // The bookmark c1 holds 第一章.
      {"序号=1", "链接到文本=第一章 超链接==#c1", 1.0},
      {"序号=1", "链接到文本=第二章", 1.0},  // an anchor's text, its parent (the H2) holds it
      {"序号=2", "链接到文本=第一章", 1.0},  // no anchor c2, but an anchor reads 第一章
      {"序号=2", "链接到文本=第三章", 0.0},
      {"序号=9", "存在=真", 0.0},
  };
  Expect(&CWebPageMarker::MarkHyperlink, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkHyperlink, "", "目标=_blank 文本=新闻"),
            "33%:OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
}

TEST_F(HyperlinkCheckTest, RuleLines) {
  Put("page.htm", kPage);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::链接(文本=新闻) HREF(超链接==news.htm)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::超链接(文本=新闻) 链接(超链接==old.htm)\r\n"), 0.0);
}

}  // namespace
}  // namespace drassik::test
