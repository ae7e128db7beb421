// The marquee and image checks on pages as the web-page editors of the
// time saved them: MARQUEE inside and around FONT tags, pictures with
// alignment, spacing and percentage sizes inside table cells.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

constexpr const char* kPage = R"(<HTML><HEAD><TITLE>字幕和图片</TITLE></HEAD>
<BODY>
<FONT face="宋体" size=4 color="#ff0000"><MARQUEE>欢迎光临</MARQUEE></FONT>
<MARQUEE direction=up behavior=alternate scrollamount=3 scrolldelay=100 loop=5 width="50%" height=80
 bgcolor="#FF0000"><FONT FACE="黑体" size="3" color=blue>向上滚动</FONT></MARQUEE>
<MARQUEE direction=right behavior=slide width=300>右</MARQUEE>
<TABLE><TR><TD><IMG src="images/logo.gif" alt="标志" width="50%" align=absmiddle hspace=5 vspace=6 border=2></TD></TR></TABLE>
<P><IMG src="photo.jpg" width=120 height=90></P>
</BODY></HTML>
)";

class MarqueeImageChecksTest : public CheckTest {};

TEST_F(MarqueeImageChecksTest, Marquee) {
  Open(kPage);
  const CheckCase cases[] = {
      // The old browser's defaults: left, scroll, 6, 85, endless.
      {"", "方向==左 方向=left 表现方式=scroll 速度数量=6 速度延迟=85 重复=连续 重复=-1", 1.0},
      {"", "文本=欢迎光临 字体==宋体 字号=4 颜色=#ff0000", 1.0},  // the FONT around it
      {"", "颜色==红色 字体=黑体 宽度=1", 0.0},                   // colours compared as written
      {"", "宽度=0 高度=0", 1.0},                                   // no size: the empty text reads 0
      {"序号=1", "方向=上 方向=up 表现方式==交替 速度数量=3 速度延迟=100 重复=5", 1.0},
      {"序号=1", "字体==黑体 字号=3 颜色=blue 文本=向上滚动", 1.0},  // the FONT inside it
      {"序号=1", "宽度==50% 高度=80 背景色==红色 背景色>=#fe0000", 1.0},
      {"序号=1", "宽度==50 宽度=51% 背景色=蓝色 重复=连续 字体=宋体", 0.0},
      // A rule in percent against pixels compares the bare numbers.
      {"序号=1", "高度=80%", 1.0},
      {"方向=right", "宽度=300 宽度=300% 表现方式=幻灯片 表现方式=scroll", 0.75},
      {"存在=true", "文本=右", 0.0},  // 存在 is passed over in the range
      {"序号=3", "存在=真", 0.0},
  };
  Expect(&CWebPageMarker::MarkMarquee, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkMarquee, "", "文本对齐方式=左 对齐=左 文本=欢迎光临"),
            "20%:OK=1 Total=3 Lost=2 CompletePercent=20\r\n");
}

TEST_F(MarqueeImageChecksTest, Image) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "文件==logo.gif src==logo.gif 文件=images 替代文字==标志", 1.0},
      {"", "文件==photo.jpg 替代文字=标", 0.0},
      {"", "宽度==50% 对齐==绝对垂直居中 对齐=absmiddle 水平间距=5 垂直间距=6 边框粗细=2", 1.0},
      {"", "宽度=60% 高度=50% 对齐=middle 边框粗细=0", 0.0},
      {"index==1", "宽度==120 高度=90 宽度>100 边框粗细==0 水平间距=0", 1.0},
      {"index==1", "替代文字==标志 替代文字=", 0.0},  // no alt: a miss
      {"文件==photo.jpg", "高度=90", 1.0},
      {"存在=true", "高度=90", 0.0},
      {"index=2", "存在=真", 0.0},
  };
  Expect(&CWebPageMarker::MarkImage, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkImage, "", "颜色=红色 文件==logo.gif"),
            "33%:OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
  Open("<html><body><p>没有图片</p><marquee>m</marquee></body></html>");
  EXPECT_EQ(Counts(&CWebPageMarker::MarkImage, "", "宽度=1 存在=真"), "0%:OK=0 Total=2 Lost=0 CompletePercent=0\r\n");
}

// Clips as the editors inserted them: IMG with dynsrc, loop and start.
TEST_F(MarqueeImageChecksTest, Video) {
  Open(R"(<HTML><BODY>
<IMG src="still.gif">
<IMG dynsrc="media/clip.avi" start="mouseover" loop="infinite" alt="片头" border=1 hspace=2 vspace=3 width=320 height=240 align=absMiddle>
<IMG dynsrc="second.avi" start="fileopen,mouseover" loop="-1">
</BODY></HTML>)");
  const CheckCase cases[] = {
      {"文件==clip.avi", "文件==clip.avi dynsrc@>media 替代文字=片头 边框粗细=1 水平间距=2 垂直间距=3", 1.0},
      {"文件==clip.avi", "宽度=320 高度=240 对齐=绝对垂直居中 循环次数=不限 循环=继续 Loop=-1 播放=mouseover", 1.0},
      {"文件==clip.avi", "播放=鼠标悬停 播放=打开文件 宽度= 宽度!= 循环=3", 0.2},
      {"文件==clip.avi", "循环延迟=1 文件==clip.avi", 1.0 / 3},  // lost + 1
      {"序号=2", "循环次数=-1 播放=fileopen 播放=0", 1.0 / 3},  // -1 means endless; no row for the pair
      {"文件==none.avi", "存在=真 宽度=320", 0.0},
  };
  Expect(&CWebPageMarker::MarkVideo, cases);
  Open("<html><body><img src=a.gif><img src=b.gif></body></html>");
  EXPECT_EQ(Counts(&CWebPageMarker::MarkVideo, "文件==clip.avi", "存在=真 宽度=1"),
            "0%:OK=0 Total=2 Lost=0 CompletePercent=0\r\n");
}

TEST_F(MarqueeImageChecksTest, RuleLines) {
  Put("page.htm", kPage);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::字幕(序号=1) 屏幕(方向=up 重复=5)\r\n"), 1.0);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::图片(index=1) 图片(宽度=120 文件==logo.gif)\r\n"), 0.5);
  EXPECT_EQ(Grade("打开(page.htm)\r\n&1 R::Video() 视频(存在=真)\r\n"), 1.0);
}

}  // namespace
}  // namespace drassik::test
