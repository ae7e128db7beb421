// The description grammar, lookups, and the expression evaluator against
// Python's own arithmetic.
#include <cmath>
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "simulation/picture/expression.h"
#include "simulation/picture/simul_description.h"
#include "tests/testkit/temp_root.h"

namespace pontrax {
namespace {

// CR LF follows each entry, the last one included, so text appended to the result starts a new
// line that has no ending of its own.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

TEST(SimulDescriptionTest, Grammar) {
  CSimulDescription d;
  // After the exact opening line, "##>anything" closes the second unit and the next "##>" closes
  // 图像处理. Inside 文本 the bare "##>" is text, so only "##> 文本 " ends that block, and the two closers
  // after it end 阅卷描述 and the root.
  const std::string text = Lines({
      "before=ignored",
      "##<试题描述 ",  // a trailing blank: not the start
      "##<试题描述",
      "// comment one",
      "//comment two",
      "试题标记 = 网络 ",
      "//not a comment",
      "   \t　",
      "##<　 图像处理 \t",
      "开始单元=甲",
      "##<图像处理单元",
      "名称=甲",
      "##>",
      "##<图像处理单元",
      "名称=乙",
      "##>anything",
      "##>",
      "##<阅卷描述",
      "##<文本",
      "10=打开",
      "##>",
      "##<inner",
      "##>文本x",
      "",
      " ##> 文本",
      "##> 文本 ",
      "##>",
      "##>",
      "after=ignored",
  }) + "##<last line without CR LF";
  ASSERT_TRUE(d.Parse(text.c_str()));
  CSimulNode* root = d.GetRoot();
  EXPECT_EQ(root->name, "试题描述");
  EXPECT_EQ(root->comments, (std::vector<std::string>{"// comment one", "//comment two"}));
  ASSERT_EQ(root->attributes.size(), 2u);
  EXPECT_EQ(root->attributes[0].first, "试题标记");
  // Only the name is trimmed: the value keeps the blank on each side as written.
  EXPECT_EQ(root->attributes[0].second, " 网络 ");
  // An attribute has already been read, so this "//" line is no comment any more. It has no "=",
  // so the whole line becomes the name and the value is empty.
  EXPECT_EQ(root->attributes[1].first, "//not a comment");
  EXPECT_EQ(root->attributes[1].second, "");
  EXPECT_EQ(*root->GetAttribute(" 试题标记\t"), " 网络 ");
  EXPECT_EQ(root->GetAttribute("before"), nullptr);
  EXPECT_EQ(root->GetAttribute("after"), nullptr);

  CSimulNode* processing = d.FindNode("试题描述.图像处理");
  ASSERT_NE(processing, nullptr);
  EXPECT_EQ(processing->Path(), "试题描述.图像处理");
  // The index counts matches from 0 in text order. With two units, 1 is the second and 2 gives
  // null rather than the last one.
  EXPECT_EQ(d.FindNode("试题描述.图像处理.图像处理单元", 1)->GetAttribute("名称")->c_str(), std::string("乙"));
  EXPECT_EQ(d.FindNode("试题描述.图像处理.图像处理单元", 2), nullptr);
  EXPECT_EQ(root->CountNodes("试题描述.图像处理.图像处理单元"), 2);
  EXPECT_EQ(root->CountNodes("试题描述.没有"), 0);
  // The leading dot starts the search below this node, so its own name is left out of the path.
  EXPECT_EQ(processing->FindNode(".图像处理单元", 0)->name, "图像处理单元");

  CSimulNode* textBlock = d.FindNode("试题描述.阅卷描述.文本");
  ASSERT_NE(textBlock, nullptr);
  // Six lines stay text. " ##> 文本" is among them because a closing line may not begin with a
  // blank, while "##> 文本 " with blanks later on does close.
  EXPECT_EQ(textBlock->textLines,
            (std::vector<std::string>{"10=打开", "##>", "##<inner", "##>文本x", "", " ##> 文本"}));
  EXPECT_EQ(*textBlock->GetTextLine(1), "10=打开");
  // Line numbers run from 1 to 6 here, so 0 and 7 test both ends of the range.
  EXPECT_EQ(textBlock->GetTextLine(0), nullptr);
  EXPECT_EQ(textBlock->GetTextLine(7), nullptr);
  // Had the bare "##>" ended the text block, "##<inner" would have opened a second child here.
  EXPECT_EQ(d.FindNode("试题描述.阅卷描述")->children.size(), 1u);
}

TEST(SimulDescriptionTest, UnbalancedAndMissing) {
  CSimulDescription d;
  EXPECT_FALSE(d.Parse(nullptr));
  EXPECT_EQ(d.error(), "语法描述错误！");
  EXPECT_FALSE(d.Parse("##<试题描述 \r\n名称=x\r\n"));
  EXPECT_EQ(d.error(), "语法描述错误！");
  EXPECT_EQ(d.FindNode("试题描述"), nullptr);
  // GetRoot still returns a node after a failed parse, and that node is empty.
  EXPECT_TRUE(d.GetRoot()->attributes.empty());
  // Lower-case ASCII in the opening line still starts it; a block left
  // open takes the following blocks as children.
  ASSERT_TRUE(d.Parse("##<试题描述\r\n##<a\r\n##<b\r\nx=1"));
  EXPECT_NE(d.FindNode("试题描述.a.b"), nullptr);
  EXPECT_EQ(*d.FindNode("试题描述.A.B")->GetAttribute("X"), "1");
  // Nesting beyond any description is refused.
  std::string deep = "##<试题描述\r\n";
  // 300 unclosed blocks go past the limit of 256 levels.
  for (int i = 0; i < 300; ++i) deep += "##<n\r\n";
  EXPECT_FALSE(d.Parse(deep.c_str()));
  // The same object held a valid tree before this call, so this also shows that a failed parse
  // drops the earlier result.
  EXPECT_EQ(d.FindNode("试题描述"), nullptr);
}

// The two functions accept different words: "on" counts only as a switch and "真" only as a unit
// flag, so one can't stand in for the other.
TEST(SimulDescriptionTest, TruthValues) {
  for (const char* t : {"是", "true", " TRUE\t", ".t.", "真"}) EXPECT_TRUE(IsTrueValue(t)) << t;
  for (const char* t : {"否", "on", "1", ""}) EXPECT_FALSE(IsTrueValue(t)) << t;
  for (const char* t : {"TRUE", "on", " t ", "是"}) EXPECT_TRUE(IsSwitchOn(t)) << t;
  for (const char* t : {"真", "off", "yes", ""}) EXPECT_FALSE(IsSwitchOn(t)) << t;
}

// The pieces are left, top, right and bottom, and missing ones are 0. Results are rounded (10000/3
// gives 3333, 1.5 gives 2), x counts as 2, and values outside the int range, infinity included,
// stop at its limits.
TEST(ExpressionTest, Region) {
  struct Case {
    const char* text;
    std::array<int, 4> region;
  } cases[] = {
      {"100,200", {100, 200, 0, 0}},
      {" (1+2)*1000 , 5000/2, 10000/3, x", {3000, 2500, 3333, 2}},
      {"0,0,10000,10000", {0, 0, 10000, 10000}},
      {"1,2,3,4,5", {1, 2, 3, 0}},  // the fourth piece holds the rest
      {"a,中,1.5,2.4", {0, 0, 2, 2}},
      {"", {0, 0, 0, 0}},
      {"1e999999", {0, 0, 0, 0}},
      {"99999999999999,1/0,0-99999999999", {2147483647, 2147483647, -2147483647 - 1, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRegion(c.text), c.region) << c.text;
}

TEST(ExpressionTest, MalformedIsZero) {
  // A leading minus counts as malformed, which is why the region table writes its negative number
  // as 0-99999999999. A comma separates pieces for ParseRegion but is an error inside a single
  // expression.
  for (const char* t : {"Y", "2*中", "1+", "*3", "(1+2", "1+2)", "()", "1,2", "-5", "%"})
    EXPECT_EQ(EvaluateExpression(t), 0.0) << t;
  EXPECT_EQ(EvaluateExpression("1 2\t3"), 123.0);  // blanks inside are dropped
  // 256 characters are too long and 255 are accepted. The next check adds blanks and a line end
  // around 255 digits, so the limit applies to what is left without them.
  EXPECT_EQ(EvaluateExpression(std::string(256, '1')), 0.0);
  EXPECT_EQ(EvaluateExpression(" \t" + std::string(255, '1') + "\r\n"), std::stod(std::string(255, '1')));
  std::string many;
  // This makes 257 open parentheses in 771 characters, with none closed.
  for (int i = 0; i < 257; ++i) many += "1*(";
  EXPECT_EQ(EvaluateExpression(many), 0.0);
  // Division by zero is infinity, not the 0 that malformed text gives.
  EXPECT_TRUE(std::isinf(EvaluateExpression("1/0")));
}

// The same arithmetic texts through Python (X bound to 2.0).
TEST(ExpressionTest, AgreesWithPython) {
  const std::vector<std::string> texts = {
      "X*3", "2*(1)+3", "1+2*3", "(1+2)*3", "10/4", "10-4-3", "100/10/5", "2*X+X/4",
      "1.5*4", "((2))", "0.1+0.2", "7-2*3+8/4", "(10000/3)", "3*(2+(4-1)*2)-X", "5000/2",
      "12.25*(3-1.5)/0.5", "x*x*x", "9-3-2-1", "1000*(1+2)", "1/3+1/3+1/3",
  };
  // The texts hold no quotes, so they can stand in single quotes in the Python source. upper()
  // turns the x of "x*x*x" into the bound name X.
  std::string program = "X=2.0\nfor t in [";
  for (const std::string& t : texts) program += "'" + t + "',";
  program += "]:\n    print(repr(float(eval(t.upper()))))\n";
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", program}, &output), 0);
  std::istringstream in(output);
  for (const std::string& t : texts) {
    std::string line;
    // Python prints one line per text in the same order. A missing line stops the test here,
    // before stod gets an empty string.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_DOUBLE_EQ(EvaluateExpression(t), std::stod(line)) << t;
  }
}

}  // namespace
}  // namespace pontrax
