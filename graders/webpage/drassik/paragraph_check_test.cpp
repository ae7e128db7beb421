// The paragraph format check on paragraphs as the editors wrote them:
// ALIGN attributes and inline styles for indents, spacing and line height.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

constexpr const char* kPage = R"(<HTML><BODY>
<P align=center style="TEXT-INDENT: 2em; MARGIN-LEFT: 10px; MARGIN-RIGHT: 1cm; MARGIN-TOP: 12; LINE-HEIGHT: 200%; LETTER-SPACING: 3px">first paragraph</P>
<P align=left style="MARGIN-LEFT: 10pt; MARGIN-BOTTOM: 5mm; LINE-HEIGHT: 1.5">second<BR>line</P>
<P style="LINE-HEIGHT: 18">third</P>
</BODY></HTML>
)";

class ParagraphCheckTest : public CheckTest {};

TEST_F(ParagraphCheckTest, Formats) {
  Open(kPage);
  const CheckCase cases[] = {
      {"", "对齐=居中对齐 对齐=center 首行缩进=2em 左边距=10 文本前缩进=10px 右边距=1cm 上边距=12", 1.0},
      {"", "行距=双倍 行间距=200% 字间距=3 单字间距=3px", 1.0},
      {"", "首行缩进=2EM 右边距=1厘米 行距=1.5倍 左边距=11 字间距=3pt", 0.0},
      {"序号=1", "对齐=左 左边距=10pt 下边距=5mm 段后间距>=4mm", 0.75},  // pt is no unit of the list
      {"序号=1", "行距=1.5倍 首行缩进=2em", 0.0},  // only one side in percent; no indent
      {"序号=2", "行距=18px 行距=18 行距=18%", 2.0 / 3},
      {"对齐=left", "段后间距=5mm", 1.0},
      {"存在=真", "对齐=left", 0.0},
      {"序号=3", "存在=真", 0.0},
      {"", "存在=假 存在!=假 序号=0", 1.0 / 3},
  };
  Expect(&CWebPageMarker::MarkParagraph, cases);
  EXPECT_EQ(Counts(&CWebPageMarker::MarkParagraph, "", "颜色=红色 对齐=center"),
            "33%:OK=1 Total=2 Lost=1 CompletePercent=33\r\n");
  EXPECT_TRUE(CWebPageMarker::SameLengthUnit(" 10 ", "10px"));
  EXPECT_FALSE(CWebPageMarker::SameLengthUnit("1cm", "1厘米"));
  EXPECT_FALSE(CWebPageMarker::SameLengthUnit("", ""));
  EXPECT_FALSE(CWebPageMarker::SameLengthUnit("2em", "2em"));
}

TEST_F(ParagraphCheckTest, IndentFromThePageFile) {
  // Saved in UTF-8 with Chinese text: the bytes differ from the GBK text.
  Open("\xEF\xBB\xBF<html><body><p style=\"text-indent: 2em\">\xE4\xB8\xAD\xE6\x96\x87</p></body></html>");
  EXPECT_EQ(Completion(&CWebPageMarker::MarkParagraph, "", "首行缩进=2em"), 0.0);
  // An upper-case BR splits the text in the file.
  Open("<html><body><p style=\"text-indent: 2em\">one<BR>two</p></body></html>");
  EXPECT_EQ(Completion(&CWebPageMarker::MarkParagraph, "", "首行缩进=2em"), 0.0);
  Open("<html><body><p style=\"text-indent: 2em\">one<br>two</p></body></html>");
  EXPECT_EQ(Completion(&CWebPageMarker::MarkParagraph, "", "首行缩进=2em"), 1.0);
  // Blanks go before "<br>" does: a BR written with a blank or cut by a
  // line break goes too.
  for (const char* br : {"<br >", "<br\r\n>", "<br\t>"}) {
    Open(std::string("<html><body><p style=\"text-indent: 2em\">AAA") + br + "BBB</p></body></html>");
    EXPECT_EQ(Completion(&CWebPageMarker::MarkParagraph, "", "首行缩进=2em"), 1.0) << br;
  }
}

}  // namespace
}  // namespace drassik::test
