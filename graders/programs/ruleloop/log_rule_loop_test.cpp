// The log graders' rule loop: groups, cap keywords and errors, with a
// grader whose lines say their own fraction ("Got(0.5)").
#include "graders/programs/ruleloop/log_rule_loop.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>

#include "grading/support/caller_key.h"
#include "platform/ui/ui.h"

namespace ruleloop {
namespace {

// Takes each line's fraction from the line itself, so a result depends only on how the loop
// combines lines. For example, "&2 Got(0.5)" returns 0.5 × 2 = 1 mark, which adds 0.1 to the
// result.
class CGotGrader : public CLogRuleGrader {
 protected:
  double EvaluateLine() override {
    foundation::CRuleScriptLine& line = *m_CurrentLine;
    // Starts at the first token, wherever the cursor stood on entry.
    line.SetCursor(0);
    const foundation::CRuleScriptToken* word = line.Current();
    // Lines with another keyword earn nothing; the BEGINCOMMENT case ends up here, as knowledge
    // points are switched off.
    if (!word || !word->IsOneOf("Got")) return 0.0;
    const foundation::CRuleScriptToken* value = line.GetArgument(word, 1);
    // A missing argument counts as 0, and so does text that atof cannot read as a number.
    return (value ? std::atof(value->GetRawText().c_str()) : 0.0) * line.m_Weight;
  }
};

struct Case {
  const char* name;
  const char* script;
  double result;
  const char* message;  // the message box shown, "" for none
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Results are marks × 0.1. An And group survives a gain of 0.97 out of 1 but loses everything at 4
// out of 5. A restarted group keeps what was gained before the restart: 4 from the first Or and 2
// from the second give 0.6. A cap trims only the gain since its start: 1 + min(4 + 2, 3) + 1 = 5
// marks, so 0.5.
const Case kCases[] = {
    {"plain sum", "&5 Got(1)\r\n&5 Got(0.5)\r\n", 0.75, ""},
    {"no weights score nothing", "Got(1)\r\nGot(1)\r\n", 0.0, ""},
    {"no upper bound", "&20 Got(1)\r\n&10 Got(0.5)\r\n", 2.5, ""},
    {"And kept when full", "BeginAnd\r\n&3 Got(1)\r\n&2 Got(1)\r\nEndAnd\r\n&1 Got(1)\r\n", 0.6, ""},
    {"And within 0.05 kept", "BeginAnd\r\n&1 Got(0.97)\r\nEndAnd\r\n", 0.097, ""},
    {"And short dropped", "BeginAnd\r\n&3 Got(1)\r\n&2 Got(0.5)\r\nEndAnd\r\n&1 Got(1)\r\n", 0.1, ""},
    {"Or keeps the best", "BeginOr\r\n&2 Got(1)\r\n&5 Got(1)\r\n&3 Got(1)\r\nEndOr\r\n", 0.5, ""},
    {"Not of zeros gives the weights", "BeginNot\r\n&2 Got(0)\r\n&3 Got(0)\r\nEndNot\r\n", 0.5, ""},
    {"Not with a gain gives nothing", "BeginNot\r\n&2 Got(0)\r\n&3 Got(0.01)\r\nEndNot\r\n&1 Got(1)\r\n", 0.1, ""},
    {"Or restarts inside Or", "BeginOr\r\n&4 Got(1)\r\nbeginor\r\n&2 Got(1)\r\nEndOr\r\n", 0.6, ""},
    {"Not restarts inside Not", "BeginNot\r\n&4 Got(1)\r\nBeginNot\r\n&2 Got(0)\r\nEndNot\r\n", 0.6, ""},
    {"And inside And", "&5 Got(1)\r\nBeginAnd\r\nBeginAnd\r\n&1 Got(1)\r\nEndAnd\r\n", 0.0, "1.Begin和Or不可嵌套使用"},
    {"Or inside And", "BeginAnd\r\nBeginOr\r\n", 0.0, "1.Begin和Or不可嵌套使用"},
    {"EndOr without BeginOr", "&5 Got(1)\r\nEndOr\r\n", 0.0, "1.EndOr的需对应BeginOr\r\n2.Begin和Or不可嵌套使用"},
    {"EndAnd inside Or", "BeginOr\r\nEndAnd\r\n", 0.0, "1.EndAnd的需对应BeginAnd\r\n2.Begin和Or不可嵌套使用"},
    {"EndNot without BeginNot", "EndNot\r\n", 0.0, "1.EndNot的需对应BeginNot\r\n2.Begin和Or不可嵌套使用"},
    {"open group keeps its lines", "BeginAnd\r\n&3 Got(0.5)\r\n", 0.15, ""},
    {"cap", "&1 Got(1)\r\nHLLimitStart3\r\n&4 Got(1)\r\n&2 Got(1)\r\nHLLimitOver\r\n&1 Got(1)\r\n", 0.5, ""},
    {"cap not reached", "HLLimitStart3\r\n&2 Got(1)\r\nhllimitover\r\n", 0.2, ""},
    {"keyword alone caps at 0", "&1 Got(1)\r\nHLLimitStart\r\n&4 Got(1)\r\nHLLimitOver\r\n", 0.1, ""},
    {"over without start cuts to 0", "&4 Got(1)\r\nHLLimitOver\r\n&1 Got(1)\r\n", 0.1, ""},
    {"knowledge points are plain lines", "&1 Got(1)\r\nBEGINCOMMENT[x]\r\n", 0.1, ""},
    {"empty script", "", 0.0, ""},
};

class LogRuleLoop : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { platform::ui::SetMessageSink(&sink_); }
  // The sink is a member of the fixture, so it must be unregistered before the fixture is
  // destroyed, or the UI layer would keep a dangling pointer.
  void TearDown() override { platform::ui::SetMessageSink(nullptr); }
  platform::ui::RecordingSink sink_;
};

TEST_P(LogRuleLoop, Combines) {
  const Case& c = GetParam();
  CGotGrader grader;
  std::string rule = std::string("&&D&&\r\n") + c.script;
  // Calls Run directly, so the 0.0 expected after a group error comes from the frame itself and
  // not from GradeFresh's mapping.
  EXPECT_NEAR(grader.Run(rule.c_str(), "D:\\KS\\0001\\X", grading::CallerKey()), c.result, 1e-9);
  auto boxes = sink_.boxes();
  if (*c.message) {
    // A misplaced keyword shows exactly one box, even when its text holds two numbered messages.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LogRuleLoop, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "And within 0.05 kept" becomes "And_within_0_05_kept". Case
                           // names must still differ after this replacement.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(LogRuleLoopKey, WrongKeyReadsNothing) {
  // The same script scores 0.5 with the right key below, so the zero here is due to the key alone.
  EXPECT_EQ(GradeFresh<CGotGrader>("&&D&&\r\n&5 Got(1)\r\n", "D:\\KS", "wrong"), 0.0);
  EXPECT_DOUBLE_EQ(GradeFresh<CGotGrader>("&&D&&\r\n&5 Got(1)\r\n", "D:\\KS", grading::CallerKey()), 0.5);
  // The key is right here, but the script does not begin with the "&&D&&" line.
  EXPECT_EQ(GradeFresh<CGotGrader>("no section\r\n&5 Got(1)\r\n", "D:\\KS", grading::CallerKey()), 0.0);
}

}  // namespace
}  // namespace ruleloop
