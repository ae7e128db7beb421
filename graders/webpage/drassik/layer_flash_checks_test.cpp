// The layer check on the layers page whose boxes the browser's test
// compares with Chromium (tests/fixtures/html/layers.htm), and the Flash
// button check on a page with two buttons and a small .swf-like file.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

class LayerFlashChecksTest : public CheckTest {};

TEST_F(LayerFlashChecksTest, Layers) {
  Open(FixturePage("layers.htm"));
  const CheckCase cases[] = {
      {"ID=Layer1", "左=100 上=50 宽度=200 高度=115 Left=100 Top=50 Width=200 Height=115", 1.0},
      {"ID=Layer1", "可见性=visible 背景颜色=#FF0000 存在=真", 1.0},
      {"ID=Layer1", "左=101 上=49 宽度=201 可见性=hidden 背景颜色=红色", 0.0},
      // Offsets within the positioned parent; the inner size with padding.
      {"ID=Layer3", "左=10 上=20 宽度=72 高度=38", 1.0},
      {"ID=Layer2", "左=320 上=12 onClick=\"alert('hi')\" onMouseOver=\"\"", 1.0},
      {"ID=Layer1", "onClick=alert", 0.0},  // no handler
      // Units other than pixels; the border is outside the client box.
      {"ID=Layer4", "左=48 上=96 宽度=96 高度=38", 1.0},
      // A bare file name is met inside url().
      {"ID=Layer4", "背景图像=images/bg.gif 背景图像=\"url(images/bg.gif)\"", 1.0},
      {"ID=Layer4", "背景图像=bg.png", 0.0},
      {"ID=Layer5", "左=-20 上=400", 1.0},
      {"ID=Layer6", "可见性=hidden Visibility=hidden", 1.0},
      {"序号=0", "ID=Layer1 颜色=红", 0.5},  // an unknown name only fails
      {"ID=Layer9", "存在=真", 0.0},
  };
  Expect(&CWebPageMarker::MarkLayer, cases);
}

constexpr const char* kButtons = R"(<HTML><BODY>
<OBJECT classid="clsid:D27CDB6E-AE6D-11cf-96B8-444553540000" width="100" height="22">
<PARAM NAME=movie VALUE="button1.swf"><EMBED src="button1.swf" width="100" height="22"></EMBED></OBJECT>
<EMBED src="flash/button2.swf" width="100" height="22">
</BODY></HTML>
)";

TEST_F(LayerFlashChecksTest, FlashButtons) {
  // The texts stand in the file's bytes as the editor wrote them.
  using namespace std::string_literals;
  Put("button1.swf", "FWS\x05\x40\x00\x00\x00Verdana\0Home Page\0index.htm\0回首页"s);
  Put("flash\\button2.swf", "FWS\x05Next\0next.htm"s);
  Open(kButtons);
  const CheckCase cases[] = {
      {"", "文件==button1.swf 按钮文本=HOME 连接文件=INDEX.HTM 按钮文本=回首页", 1.0},
      {"", "按钮文本=\"Home Page\"", 0.0},  // values as written: the quotes are searched too
      {"", "文件==button1.swf 按钮文本=Next 连接文件=next.htm", 1.0 / 3},
      {"序号=1", "src==button2.swf 按钮文本=next 连接文件=next.htm", 1.0},
      {"文件==button2.swf", "按钮文本=\"Home Page\"", 0.0},
      {"", "文件=@x.swf 存在=真 宽度=100", 1.0 / 3},  // 宽度 is no name of the check
  };
  Expect(&CWebPageMarker::MarkFlashButton, cases);
  // The source seen last names the file for a later text item, even on
  // another button.
  EXPECT_EQ(Completion(&CWebPageMarker::MarkFlashButton, "序号=1", "src==button2.swf"), 1.0);
  EXPECT_EQ(Completion(&CWebPageMarker::MarkFlashButton, "", "按钮文本=next"), 1.0);
  // A missing Flash file leaves the text unmet.
  ASSERT_TRUE(platform::fs::DeleteFile(std::string(kAnswerFolder) + "\\flash\\button2.swf"));
  EXPECT_EQ(Completion(&CWebPageMarker::MarkFlashButton, "序号=1", "src==button2.swf 按钮文本=next"), 0.5);
}

TEST_F(LayerFlashChecksTest, ThroughTheRuleLine) {
  Put("page.htm", FixturePage("layers.htm"));
  const std::string open = "打开(page.htm)\r\n";
  EXPECT_EQ(Grade(open + "&1 R::层D(ID=Layer1) 层D(左=100 上=50)\r\n"), 1.0);
  EXPECT_EQ(Grade(open + "&1 R::层D(ID=Layer1) 层D(左=50)\r\n"), 0.0);
}

}  // namespace
}  // namespace drassik::test
