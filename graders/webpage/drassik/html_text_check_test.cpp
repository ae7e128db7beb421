// The HTML text check on bold and italic runs as the editors wrote them.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

class HtmlTextCheckTest : public CheckTest {};

TEST_F(HtmlTextCheckTest, TextBetweenCharacters) {
  Open("<HTML><BODY><P>前面 <B>粗体 文字</B> 后面 <I>斜体</I></P><P><B>第二</B></P></BODY></HTML>");
  const CheckCase cases[] = {
      {"标签名=b", "前端字符=<b> 后端字符=</b> 文本=粗体文字", 1.0},  // the positioning items do not count
      {"标签名=B", "前端字符=<B> 后端字符=</B> 文本=\"粗体 文字\" 标签名=B", 1.0},
      {"标签名=b", "文本=粗体 前端字符=<b> 后端字符=</b>", 0.0},  // the text item comes first
      {"标签名=b", "前端字符=<b> 后端字符=</b> 文本=后面", 0.0},
      {"标签名=b", "前端字符=</b> 文本=后面", 1.0},               // after the leading characters
      {"标签名=b", "前端字符=<u> 文本=粗体", 0.0},
      {"标签名=b 序号=1", "前端字符=<b> 后端字符=</b> 文本=第二", 1.0},
      {"标签名=i", "前端字符=<i> 后端字符=</i> 文本=斜体 序号=0", 0.5},  // 序号 never holds in a function
  };
  Expect(&CWebPageMarker::MarkHtmlText, cases);
  // No tag name in the range: lost 1.
  EXPECT_EQ(Counts(&CWebPageMarker::MarkHtmlText, "序号=0", "文本=粗体"),
            "0%:OK=0 Total=0 Lost=1 CompletePercent=0\r\n");
  EXPECT_EQ(Counts(&CWebPageMarker::MarkHtmlText, "标签名=table", "文本=粗体 文本=x"),
            "0%:OK=0 Total=2 Lost=0 CompletePercent=0\r\n");
}

}  // namespace
}  // namespace drassik::test
