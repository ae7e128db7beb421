// End to end: papers with a Windows-operation question (kind 0) marked by
// the dispatcher, which loads Quillon.dll from the program folder; Quillon
// grades the question with the linked Hestlor. The answer trees are made
// by real tools.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graders/office/hestlor/hestlor_testkit.h"
#include "tests/fixtures/paper/quillon_marking.h"

namespace hestlor::test {
namespace {

class HestlorThroughQuillon : public WindowsTest {
 protected:
  // Marks a paper of one Windows-operation question worth 10 with the
  // rules; the total, and the marking log in *log.
  double Mark(const std::string& rules, std::string* log = nullptr) {
    velmora::test::QuillonMarking m = velmora::test::MarkPracticalPaper(
        {{"Windows操作题", 0, "WIN1", velmora::test::PracticalText("按要求完成文件操作。", rules, "WIN1")}});
    EXPECT_TRUE(m.marked) << m.error;
    if (log) *log = m.log;
    return m.total;
  }

  // The answer tree as the candidate left it.
  void MakeTree(bool right) {
    velmora::test::WriteFile(InAnswer("数据/a.txt"), "123456789");
    Tool({"mkdir", "-p", InAnswer("备份")});
    if (right) {
      Tool({"cp", InAnswer("数据/a.txt"), InAnswer("备份/a.txt")});
      velmora::test::WriteFile(InAnswer("旧名.txt"), "x");
      Tool({"mv", InAnswer("旧名.txt"), InAnswer("新名.txt")});
      velmora::test::WriteFile(InAnswer("隐藏.txt"), "h");
      Tool({"setfattr", "-n", "user.DOSATTRIB", "-v", "\"0x22\"", InAnswer("隐藏.txt")});
      Tool({"chmod", "a-w", InAnswer("隐藏.txt")});
      Tool({"mkdir", InAnswer("快捷")});
      Tool({velmora::test::Python(), Peer(), "lnk", InAnswer("快捷/记事本.lnk"), "C:\\WINDOWS\\notepad.exe"});
    } else {
      velmora::test::WriteFile(InAnswer("备份/a.txt"), "12345678");
      velmora::test::WriteFile(InAnswer("旧名.txt"), "x");
      velmora::test::WriteFile(InAnswer("新名.txt"), "x");
      velmora::test::WriteFile(InAnswer("隐藏.txt"), "h");
      Tool({"mkdir", "-p", InAnswer("快捷/记事本.lnk")});
    }
  }
};

TEST_F(HestlorThroughQuillon, RuleLinesOnPassingAndFailingTrees) {
  const char* rules[] = {
      "&10 FileCopy(数据\\a.txt, 备份\\a.txt)",
      "&10 ExistFile(备份\\a.txt, CRC=CBF43926)",
      "&10 FileMove(旧名.txt, 新名.txt)",
      "&10 FileAttr(隐藏.txt=+H+R+A)",
      "&10 ExistFile(快捷\\记事本.lnk)",
      "&10 NotExistDir(快捷\\记事本.lnk)",
  };
  for (const char* rule : rules) {
    MakeTree(true);
    EXPECT_DOUBLE_EQ(Mark(std::string(rule) + "\r\n"), 10.0) << Utf8(rule);
    Tool({"rm", "-rf", InAnswer("")});
    Tool({"mkdir", "-p", InAnswer("")});
    MakeTree(false);
    EXPECT_LT(Mark(std::string(rule) + "\r\n"), 10.0) << Utf8(rule);
    Tool({"rm", "-rf", InAnswer("")});
    Tool({"mkdir", "-p", InAnswer("")});
  }
}

TEST_F(HestlorThroughQuillon, LogAndPartialMarks) {
  MakeTree(true);
  std::string log;
  const double total = Mark(
      "BEGINCOMMENT[文件操作][10]\r\n&5 FileCopy(数据\\a.txt, 备份\\a.txt)\r\n&5 ExistFile(缺少.txt)\r\nENDCOMMENT\r\n",
      &log);
  EXPECT_DOUBLE_EQ(total, 5.0);
  EXPECT_NE(log.find("\r\n文件操作\t知识点完成度：50.00% 知识点占总分比例：100.00%\r\n"), std::string::npos)
      << Utf8(log);
  EXPECT_EQ(log.find("判分模块缺失"), std::string::npos);
}

}  // namespace
}  // namespace hestlor::test
