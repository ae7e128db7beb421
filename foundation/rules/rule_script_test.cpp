/*
 * Checks how a whole script is loaded, either from a text or, when the text is null, from a file
 * chosen through platform::ui::Questions. Load cuts the input into lines, keeps the accepted ones
 * for GetLine and the refused ones for GetRejectedLines, and returns whether it accepted at least
 * one. The tests pin down the limits on lines and bytes, which differ in effect: a long text is
 * cut, a long file is refused.
 */
#include "foundation/rules/rule_script.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"
#include "tests/testkit/temp_root.h"

namespace foundation {
namespace {

// Numbers the lines from 0, so a kept line's text tells its index.
std::string Lines(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += "&1 line" + std::to_string(i) + "\r\n";
  return t;
}

TEST(RuleScript, LoadsLinesSkippingCommentsAndRejectedLines) {
  CRuleScript s;
  // "\r\n", "\n" and a lone "\r" each end a line here. Accepted are a, "&2 b(c)" and last; the
  // others are empty, comments, or have an unusable weight.
  EXPECT_TRUE(s.Load("// 注释\r\na\r\n\r\n&5\r\n   // x\r\n&2 b(c)\n&x bad\rlast", 1));
  ASSERT_EQ(s.GetLineCount(), 3);
  EXPECT_EQ(s.GetLine(0)->GetItem(0)->GetRawText(), "a");
  EXPECT_DOUBLE_EQ(s.GetLine(1)->m_Weight, 2);
  EXPECT_EQ(s.GetLine(1)->GetCount(), 4);
  EXPECT_EQ(s.GetLine(2)->GetItem(0)->GetRawText(), "last");
  EXPECT_EQ(s.GetLine(3), nullptr);
  EXPECT_EQ(s.GetLine(-1), nullptr);
}

TEST(RuleScript, ControlBytesBecomeBlanks) {
  CRuleScript s;
  // The literal is in two pieces because "\x01c" would be read as one hexadecimal escape. Both
  // control bytes turn into blanks before the line is parsed, which gives three tokens; a tab
  // handed straight to CRuleScriptLine::Parse stays inside its token.
  ASSERT_TRUE(
      s.Load("a\tb\x01"
             "c",
             1));
  ASSERT_EQ(s.GetLineCount(), 1);
  EXPECT_EQ(s.GetLine(0)->GetCount(), 3);
}

TEST(RuleScript, KeepsAtMost298Lines) {
  CRuleScript s;
  ASSERT_TRUE(s.Load(Lines(400).c_str(), 1));
  EXPECT_EQ(s.GetLineCount(), 298);
  EXPECT_EQ(s.GetLine(297)->GetItem(0)->GetRawText(), "line297");
}

TEST(RuleScript, ReadsAtMost10240BytesOfAText) {
  // The blanks and the line break take 10232 bytes, leaving 8: "first " and "se".
  std::string text = std::string(10230, ' ') + "\r\nfirst second";  // the limit falls inside "second"
  CRuleScript s;
  ASSERT_TRUE(s.Load(text.c_str(), 1));
  ASSERT_EQ(s.GetLineCount(), 1);
  EXPECT_EQ(s.GetLine(0)->GetCount(), 2);
  EXPECT_EQ(s.GetLine(0)->GetItem(1)->GetRawText(), "se");
}

TEST(RuleScript, NothingAcceptedIsFalse) {
  CRuleScript s;
  // Loads a line first, so the count of 0 below shows that a failed Load does not keep the old
  // script.
  ASSERT_TRUE(s.Load("a", 1));
  EXPECT_FALSE(s.Load("// only\r\n&5\r\n", 1));
  EXPECT_EQ(s.GetLineCount(), 0);
  EXPECT_FALSE(s.Load("", 1));
}

// A picked rule file: at most 10240 bytes and no NUL byte, else refused.
class PickedFile : public platform::ui::Questions {
 public:
  explicit PickedFile(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> PickFile(std::string_view filter) override {
    filter_ = std::string(filter);
    return path_;
  }
  // The filter Load asked for, kept so the test can check it after the call.
  std::string filter_;

 private:
  std::string path_;
};

TEST(RuleScript, LoadsAPickedFile) {
  velmora::test::TempRoot root;
  auto load = [&](const std::string& data) {
    velmora::test::WriteFile(root.drive('D') / "rule.txt", data);
    PickedFile picked("D:\\rule.txt");
    platform::ui::Questions* old = platform::ui::SetQuestions(&picked);
    CRuleScript s;
    bool ok = s.Load(nullptr, 1);
    // picked is a local object, so the former handler goes back before it is destroyed.
    platform::ui::SetQuestions(old);
    EXPECT_EQ(picked.filter_, "*.TXT");
    return std::make_pair(ok, s.GetLineCount());
  };
  EXPECT_EQ(load("&1 a\r\n&2 b\r\n"), std::make_pair(true, 2));
  EXPECT_EQ(load(std::string(10238, ' ') + "\na"), std::make_pair(true, 1));  // exactly 10240 bytes
  // 10241 bytes: one too many refuses the file outright.
  EXPECT_EQ(load(std::string(10239, ' ') + "\na"), std::make_pair(false, 0));
  // The length 13 is given because a plain C string would stop at the NUL and hide the second line
  // from the file.
  EXPECT_EQ(load(std::string("&1 a\r\n\0&2 b\r\n", 13)), std::make_pair(false, 0));

  PickedFile missing("D:\\missing.txt");
  platform::ui::Questions* old = platform::ui::SetQuestions(&missing);
  CRuleScript s;
  EXPECT_FALSE(s.Load(nullptr, 1));
  platform::ui::SetQuestions(old);
  // Headless, nobody picks a file.
  EXPECT_FALSE(s.Load(nullptr, 1));
}

TEST(RuleScript, ANulEndsAText) {
  const char text[] = "a\0b";
  CRuleScript s;
  ASSERT_TRUE(s.Load(text, 1));
  EXPECT_EQ(s.GetLineCount(), 1);
}

TEST(RuleScript, RejectedLinesAreKeptForReaders) {
  CRuleScript s;
  EXPECT_TRUE(s.Load("&5 A(1)\r\n&x B(2)\r\n// note\r\n&7\r\nC\r\n", 1));
  EXPECT_EQ(s.GetLineCount(), 2);
  // Blank lines and pure comments are not listed, and a refused line keeps its full text, weight
  // included.
  EXPECT_EQ(s.GetRejectedLines(), (std::vector<std::string>{"&x B(2)", "&7"}));
  s.Load("D\r\n", 1);
  EXPECT_TRUE(s.GetRejectedLines().empty());
}

}  // namespace
}  // namespace foundation
