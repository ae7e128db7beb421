// The form check on the registration page whose form controls the
// browser's test compares with Chromium (tests/fixtures/html/forms.htm):
// text boxes, a radio pair, two checkboxes, two drop-down lists, push
// buttons, and a second form with a hidden field and a text box.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

class FormCheckTest : public CheckTest {
 protected:
  std::string Counts(const char* range, const char* args) {
    return ShortCounts(&CWebPageMarker::MarkForm, range, args);
  }
};

TEST_F(FormCheckTest, Controls) {
  Open(FixturePage("forms.htm"));
  struct Case {
    const char* range;
    const char* args;
    const char* counts;
  } cases[] = {
      // The radio button in front of the label; the locating items do not count.
      {"", "前端字符=性别 后端字符=女 单选按钮文字=女 Checked==0", "100%:OK=2 Total=2 Lost=0"},
      {"", "前端字符=性别 后端字符=女 单选按钮文字=女 Checked==1", "50%:OK=1 Total=2 Lost=0"},
      {"", "前端字符=性别 后端字符=男 单选按钮文字=男 Checked==1", "100%:OK=2 Total=2 Lost=0"},
      {"", "前端字符=爱好 后端字符=读书 复选框文字=读书 Checked=1", "100%:OK=2 Total=2 Lost=0"},
      {"", "前端字符=爱好 后端字符=音乐 复选框文字=音乐 Checked=1", "50%:OK=1 Total=2 Lost=0"},
      // A radio label read as a checkbox one.
      {"", "前端字符=性别 后端字符=女 复选框文字=女", "0%:OK=0 Total=1 Lost=0"},
      // The label must also be the trailing text, and both must be set.
      {"", "单选按钮文字=男 Checked==1", "0%:OK=0 Total=2 Lost=1"},
      {"", "前端字符=性别 后端字符=女 单选按钮文字=男", "0%:OK=0 Total=1 Lost=1"},
      // A leading text not in the form stops at once.
      {"", "前端字符=不存在 单选按钮文字=男 Checked==1", "0%:OK=0 Total=3 Lost=1"},
      // Push buttons by type, then by name.
      {"", "按钮类型==reset 按钮名称==重置", "100%:OK=2 Total=2 Lost=0"},
      {"", "按钮类型==password", "100%:OK=1 Total=1 Lost=0"},
      {"", "按钮名称==重置", "0%:OK=0 Total=1 Lost=0"},  // no control chosen: a miss
      {"序号=1", "按钮类型==submit", "0%:OK=0 Total=1 Lost=1"},
      {"index=1", "按钮类型==text", "100%:OK=1 Total=1 Lost=0"},
      // Drop-down lists: the first list after the label.
      {"", "下拉框关联文字=城市 下拉框内容==北京 下拉框高度=1 下拉框允许多重选项=0", "100%:OK=4 Total=4 Lost=0"},
      {"", "下拉框关联文字=兴趣 下拉框内容==b 下拉框高度=3 下拉框允许多重选项=1", "100%:OK=4 Total=4 Lost=0"},
      {"", "下拉框关联文字=城市 下拉框内容==深圳 下拉框高度=3", "33%:OK=1 Total=3 Lost=0"},
      {"", "下拉框关联文字=备注 下拉框高度=1", "0%:OK=0 Total=2 Lost=1"},  // no list after it
      {"", "下拉框内容==北京", "0%:OK=0 Total=1 Lost=0"},
      // "序号" only locates; "存在" is no row of this check.
      {"", "序号=0 存在=真", "0%:OK=0 Total=2 Lost=0"},
      {"序号=2", "按钮类型==text", "0%:OK=0 Total=1 Lost=0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Counts(c.range, c.args), c.counts) << c.range << " | " << c.args;
}

TEST_F(FormCheckTest, PageWithoutForms) {
  Open("<HTML><BODY><INPUT type=radio>男</BODY></HTML>");
  EXPECT_EQ(Counts("", "按钮类型==radio 存在=真"), "0%:OK=0 Total=2 Lost=0");
}

TEST_F(FormCheckTest, LastOccurrenceIndex) {
  EXPECT_EQ(CWebPageMarker::LastOccurrenceIndex("a<INPUT b<INPUT c", "<INPUT"), 1);
  EXPECT_EQ(CWebPageMarker::LastOccurrenceIndex("a<input b", "<INPUT"), -1);
  EXPECT_EQ(CWebPageMarker::LastOccurrenceIndex("aaa", "aa"), 0);
}

TEST_F(FormCheckTest, ThroughTheRuleLine) {
  Put("page.htm", FixturePage("forms.htm"));
  const std::string open = "打开(page.htm)\r\n";
  EXPECT_EQ(Grade(open + "&1 R::表单(序号=0) 表单(下拉框关联文字=城市 下拉框内容==北京)\r\n"), 1.0);
  EXPECT_EQ(Grade(open + "&1 R::表单() 表单(下拉框关联文字=城市 下拉框内容==上海x)\r\n"), 0.5);
  EXPECT_EQ(Grade(open + "&1 R::表格() 表单(下拉框内容==上海x)\r\n"), 1.0);  // wrong range: skipped
}

// A form of 10,000 controls is graded whole, without a crash.
TEST_F(FormCheckTest, TenThousandControls) {
  std::string page = "<HTML><BODY><FORM>";
  for (int i = 0; i < 10000; ++i) page += "<INPUT type=checkbox name=c" + std::to_string(i) + ">项" + std::to_string(i) + " ";
  page += "<INPUT type=submit value=OK></FORM></BODY></HTML>";
  Open(page);
  EXPECT_EQ(Counts("", "按钮类型==submit 前端字符=项9998 后端字符=项9999 复选框文字=项9999 Checked=0"),
            "100%:OK=3 Total=3 Lost=0");
  // After the locating items a button type must also stand in the segment.
  EXPECT_EQ(Counts("", "前端字符=项9998 后端字符=项9999 按钮类型==submit"), "50%:OK=1 Total=1 Lost=1");
}

}  // namespace
}  // namespace drassik::test
