// The page-properties check "网页" on pages as the page-properties dialog
// of a web-page editor wrote them (BODY attributes, BGSOUND in the HEAD).
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

constexpr const char* kPage = R"(<HTML><HEAD>
<META http-equiv="Content-Type" content="text/html; charset=gb2312">
<TITLE>我的主页</TITLE>
<BGSOUND src="music/MUSIC.MID" loop="infinite">
</HEAD>
<BODY background="images/bg.gif" bgcolor="#FFFFFF" text="#000080" link="red" vlink="#008000" alink="#ffff00"
 leftmargin="10" topmargin="20px" rightmargin="0" bottommargin="5">
<P>正文</P>
</BODY></HTML>
)";

struct Case {
  const char* args;
  double completion;
};

class PagePropertiesCheckTest : public CheckTest {
 protected:
  template <size_t N>
  void Expect(const Case (&cases)[N]) {
    for (const Case& c : cases)
      EXPECT_NEAR(Completion(&CWebPageMarker::MarkPage, "", c.args), c.completion, 1e-12) << c.args;
  }
};

TEST_F(PagePropertiesCheckTest, ThePageDialog) {
  Open(kPage);
  const Case cases[] = {
      {"标题==我的主页 标题@>主页 标题!=你的主页", 1.0},
      {"标题=主页", 0.0},
      {"背景图片=bg.gif 背景图片=images/bg.gif 背景图片@>bg", 1.0},
      {"背景图片=BG.GIF 背景图片=back.gif", 0.0},  // no lower-casing here
      {"左边距==10 上边距=20 右边距=0 下边距>=5 下边距<6", 1.0},  // 20px counts as 20
      {"左边距=11 上边距=0", 0.0},
      {"背景色==白色 背景色=#ffffff 背景色!=白色", 1.0},  // the operator is not used
      {"文本色=深蓝色 超链接色=红色 已访问超链接色=绿色 当前超链接色=黄色", 1.0},
      {"文本色=黑色 超链接色=#0000FF 背景色=#fffffe", 0.0},
      {"背景音乐文件=MUSIC.MID 背景音乐文件=music.mid 背景音乐文件@>music/", 1.0},  // both lower-cased
      {"背景音乐文件=sound.wav", 0.0},
      {"背景音乐循环==不限 背景音乐循环=继续 背景音乐循环=-1", 1.0},
      {"背景音乐循环=3 背景音乐循环=", 0.0},
      {"字体=宋体 标题", 0.0},  // unknown names and a value alone: misses
  };
  Expect(cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkPage, "", "标题=我的主页 颜色=红色"),
            "50%:OK=1 Total=2 Lost=0 CompletePercent=50\r\n");
}

TEST_F(PagePropertiesCheckTest, ABarePage) {
  Open("<html><body><p>x</p></body></html>");
  const Case cases[] = {
      {"标题!=x", 0.0},                          // no title: a miss whatever the operator
      {"左边距=0 上边距=0", 0.0},                // no margin written: a miss
      {"背景图片=", 0.0},
      {"背景色=白色 文本色=黑色 超链接色=蓝色 已访问超链接色=紫色 当前超链接色=蓝色", 1.0},  // the defaults
      {"背景音乐文件= 背景音乐循环=1", 0.0},      // no BGSOUND
  };
  Expect(cases);
  Open("<html><head><bgsound src=a.wav loop=3></head><body></body></html>");
  const Case loops[] = {{"背景音乐循环=3 背景音乐文件=a.wav", 1.0}, {"背景音乐循环=不限", 0.0}};
  Expect(loops);
  // Editors wrote an endless sound as loop="-1".
  Open("<html><head><bgsound src=a.wav loop=\"-1\"></head><body></body></html>");
  const Case endless[] = {{"背景音乐循环==不限 背景音乐循环=-1 背景音乐循环=继续", 1.0},
                          {"背景音乐循环=-2", 0.0},
                          {"背景音乐循环=1", 0.0}};
  Expect(endless);
}

TEST_F(PagePropertiesCheckTest, RuleLines) {
  Put("page.htm", kPage);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&2 网页(标题=我的主页 背景色=白色)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&2 R::表格() 网页(标题=我的主页 背景色=红色)\r\n"), 0.5);  // any range
  EXPECT_EQ(Grade("&2 网页(标题=我的主页)\r\n打开(page.htm)\r\n"), 0.0);  // before a page is open
}

}  // namespace
}  // namespace drassik::test
