// The levelled history text: entries, details and parameter lines.
#include "graders/imageeditor/psd_operation.h"

#include <gtest/gtest.h>

#include "graders/imageeditor/psd_messages.h"

namespace lumbrel {
namespace {

// Gathers reported messages in seen while it lives and puts the earlier watcher back when it ends.
// The watcher holds this object's address, so a Hook must stay where it was built.
class Hook {
 public:
  Hook() : previous_(WatchReportedMessages([this](std::string_view m) { seen.emplace_back(m); })) {}
  ~Hook() { WatchReportedMessages(previous_); }
  // Declared before previous_, so the vector already exists when the initializer of previous_
  // installs the watcher that writes to it.
  std::vector<std::string> seen;

 private:
  MessageWatcher previous_;
};

// The TABs at the start of a line carry its level: one for the entry, two for a detail's title,
// three for a parameter, four for a line that continues the parameter above it.
const char kEntry[] =
    "\t2004-05-01 10:00 文件 a.psd 已打开\n"
    "\t\t打开\n"
    "\t\t\tD:\\KS\\0001\\a.psd\n"
    "\t\t\t宽度: 10 厘米\n"
    "\t\t\t\t深处\n"
    "\t\t第二\n"
    "\t\t\t名: 值\n";

TEST(PsdOperation, CountLeadingTabs) {
  EXPECT_EQ(CountLeadingTabs(""), 0);
  EXPECT_EQ(CountLeadingTabs("a\t"), 0);
  EXPECT_EQ(CountLeadingTabs("\t\t\tx"), 3);
  // Counting stops at the first byte that is no TAB.
  EXPECT_EQ(CountLeadingTabs("\t \tx"), 1);
}

TEST(PsdOperation, DetailsByNumber) {
  CPsdOperation op;
  ASSERT_TRUE(op.SetText(kEntry));
  EXPECT_EQ(op.GetDetail(1), "\t\t打开\n\t\t\tD:\\KS\\0001\\a.psd\n\t\t\t宽度: 10 厘米\n\t\t\t\t深处\n");
  EXPECT_EQ(op.GetDetail(2), "\t\t第二\n\t\t\t名: 值\n");
  EXPECT_EQ(op.GetDetail(3), "");
  std::string title;
  EXPECT_TRUE(op.GetDetailTitle(1, title));
  EXPECT_EQ(title, "打开");
  EXPECT_TRUE(op.GetDetailTitle(3, title));  // no such detail: true with ""
  EXPECT_EQ(title, "");
  CPsdOperation blankTitle;
  // The title line is there but holds just a blank after its two TABs; that gives false, unlike
  // the missing detail above.
  blankTitle.SetText("\tx\n\t\t \t\n\t\t\ty: 1\n");
  EXPECT_FALSE(blankTitle.GetDetailTitle(1, title));
}

TEST(PsdOperation, ParametersOfADetail) {
  CPsdOperation op;
  op.SetText(kEntry);
  CPsdOperationDetail detail;
  ASSERT_TRUE(detail.SetText(op.GetDetail(1)));
  EXPECT_EQ(detail.GetParameterCount(), 2);
  EXPECT_EQ(detail.GetParameter(1), "D:\\KS\\0001\\a.psd");
  EXPECT_EQ(detail.GetParameter(2), "宽度: 10 厘米深处");  // with its deeper line, TABs and line feeds removed
  EXPECT_EQ(detail.GetParameter(3), "");
  EXPECT_EQ(detail.GetParameters(), "\t\t\tD:\\KS\\0001\\a.psd\n\t\t\t宽度: 10 厘米\n\t\t\t\t深处\n");
  // A level-4 line after the first parameter makes the walk abnormal.
  Hook hook;
  EXPECT_EQ(detail.GetParameterValue("宽度"), "10");
  EXPECT_EQ(detail.GetParameterValue("没有"), "");
  // The two lookups above yield this one message between them. The empty-name lookup follows the
  // comparison, so what it reports is not checked here.
  EXPECT_EQ(hook.seen, std::vector<std::string>{"parameter is abnormal!"});
  EXPECT_EQ(detail.GetParameterValue(""), "");
}

TEST(PsdParameter, NameAndValue) {
  // A unit is cut when it stands past the first character after the colon: " 厘米" starts with a
  // blank, so the unit goes and trimming leaves "".
  struct Case {
    const char* line;
    const char* name;
    const char* value;
  } cases[] = {
      {"\t\t\t宽度: 10 厘米", "宽度", "10"},
      {"\t\t\t在: D:\\KS\\0001\\", "在", "D:\\KS\\0001\\"},
      {"\t\t\t存储:是", "存储", "是"},
      {"\t\t\t 名称 :\t 值 \t", "名称", "值"},
      {"\t\t\tD:\\KS\\a.psd", "D", "\\KS\\a.psd"},  // a path splits at its drive's colon
      {"\t\t\t无冒号", "无冒号", ""},
      {"\t\t\t单位:厘米", "单位", "厘米"},         // "厘米" at the value's first character stays
      {"\t\t\t单位: 厘米", "单位", ""},
      {"\t\t\t时间: 10:30", "时间", "10:30"},      // the first ":" splits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CPsdParameter p;
    ASSERT_TRUE(p.SetText(c.line));
    EXPECT_EQ(p.GetName(), c.name);
    EXPECT_EQ(p.GetValue(), c.value);
  }
}

TEST(PsdOperation, EmptyTextsReportToTheHook) {
  Hook hook;
  CPsdOperation op;
  EXPECT_FALSE(op.SetText(""));
  CPsdOperationDetail detail;
  EXPECT_FALSE(detail.SetText(""));
  EXPECT_EQ(detail.GetParameterCount(), 0);
  CPsdParameter p;
  EXPECT_FALSE(p.SetText(""));
  // The comparison covers order and number as well as wording, so a repeated or extra message
  // fails the test.
  EXPECT_EQ(hook.seen, (std::vector<std::string>{"the operation is NULL!", "this operation detail is null!",
                                                 "operation detail is null!", "this parameter is null!"}));
}

}  // namespace
}  // namespace lumbrel
