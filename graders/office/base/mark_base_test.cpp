/*
 * Runs CQbxMarkBase::MarkRules on short rule texts and checks the returned mark, the message
 * boxes, the hook calls and the progress steps. The marks come from the rule text itself: a test
 * marker answers a line with the number in its "gain" token, so the tests exercise how the base
 * combines lines under each engine policy. Boxes go to a recording sink that the fixture installs
 * before a test and takes out afterwards. The expected marks are the combined line marks divided
 * by ten, except where a presentation stop mark returns 10000.
 */
#include "graders/office/base/mark_base.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "platform/ui/ui.h"

namespace office {
namespace {

// A marker whose line marks are written in the rule text: the first token
// named "gain" gives the line's marks; "throw" raises; everything else 0.
class ScriptedMarker : public CQbxMarkBase {
 public:
  explicit ScriptedMarker(const MarkEnginePolicy& policy) : CQbxMarkBase(policy) {}

  // The call is recorded before startResult is returned, so a refused start still shows in the
  // list. The expected lists hold plain "Start", so a MarkRules that passed true for force would
  // fail those comparisons.
  bool StartMark(bool force) override {
    calls.push_back(force ? "Start(force)" : "Start");
    return startResult;
  }
  // Scans the tokens of m_pCurLine in order and stops at the first "throw" or "gain". A line
  // without tokens skips the loop and gives 0, which is what the Word engine gets for "&1 " in the
  // progress test.
  double GetLineMark() override {
    calls.push_back("Line");
    for (int i = 0; i < m_pCurLine->GetCount(); ++i) {
      const auto* token = m_pCurLine->GetItem(i);
      if (token->GetRawText() == "throw") throw std::runtime_error("automation call failed");
      if (token->GetName() == "gain") return foundation::ParseDouble(token->GetValue());
    }
    return 0.0;
  }
  void EndMark() override {
    // Recorded before the throw, so the list proves that EndMark was reached even when it fails.
    calls.push_back("End");
    if (throwInEnd) throw std::runtime_error("quit failed");
  }
  void CollectLog() override { calls.push_back("Collect"); }

  std::vector<std::string> calls;
  bool startResult = true;
  bool throwInEnd = false;
};

class RecordingProgress : public platform::ui::MemoryProgressBar {
 public:
  // Notes the position before passing it on, repeats included, so a test can compare the whole
  // sequence and not just the last value.
  void SetPos(int32_t pos) override {
    positions.push_back(pos);
    MemoryProgressBar::SetPos(pos);
  }
  std::vector<int32_t> positions;
};

// The sink and g_bShowMessages live outside the fixture, so both are put back after a test.
// Otherwise the verbose test would leave messages on for later tests, and the installed sink would
// point to a destroyed sink_.
class MarkBase : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::ui::SetMessageSink(&sink_);
    g_bShowMessages = false;
  }
  void TearDown() override {
    platform::ui::SetMessageSink(previous_);
    g_bShowMessages = false;
  }
  // Gives the texts alone, in the order shown; tests that care about titles read sink_ directly.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const auto& box : sink_.boxes()) texts.push_back(box.text);
    return texts;
  }

  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

enum class Engine { kRuleMarker, kPresentation, kWord, kWps };

// kRuleMarker takes the default branch. A new Engine value needs its own case here, or its rows
// would run under the rule marker policy without notice.
MarkEnginePolicy PolicyOf(Engine engine) {
  switch (engine) {
    case Engine::kPresentation: return MarkEnginePolicy::Presentation();
    case Engine::kWord: return MarkEnginePolicy::Word();
    case Engine::kWps: return MarkEnginePolicy::Wps();
    default: return MarkEnginePolicy::RuleMarker();
  }
}

// One rule text under one engine. An empty boxes list is a check too: it means that no box may
// appear.
struct Case {
  const char* what;
  Engine engine;
  const char* rules;
  double result;
  std::vector<std::string> boxes;  // always-shown boxes, in order
};

const char* kNested = "1.Begin和Or不可嵌套使用";
const char* kEndAnd = "1.EndAnd的需对应BeginAnd\r\n2.Begin和Or不可嵌套使用";
const char* kEndOr = "1.EndOr的需对应BeginOr\r\n2.Begin和Or不可嵌套使用";
const char* kEndNot = "1.EndNot的需对应BeginNot\r\n2.Begin和Or不可嵌套使用";

TEST_F(MarkBase, EnginesCombineLineMarksAsTheirPolicySays) {
  // The policies differ in what they honour. P groups as R does but stops at a line mark of 10000
  // or just below: 9999.96 returns 10000, while 9999.9 is an ordinary mark capped at 1.0. W treats
  // group and cap keywords as plain lines and lets the total pass 10, so three fives give 1.5. K
  // honours And but not Or, so 1 and 3 between BeginOr and EndOr add up to 0.4.
  const Engine R = Engine::kRuleMarker, P = Engine::kPresentation, W = Engine::kWord, K = Engine::kWps;
  // HLLimitStart2 cuts the marks gained since then to 2, so 1.5 + 1.5 counts 2. Marks on the
  // HLLimitOver line itself are added after the cut: 1 + 2 + 1 gives 0.4. The number must touch
  // the keyword, as "HLLimitStart 2" caps at 0. A second BeginAnd restarts the group's comparison
  // but not the total: the earlier 1 stays, the new group has its 3 of 3, and 4 marks give 0.4.
  const std::vector<Case> cases = {
      {"weights 4 and 6 gaining 4 and 3", R, "&4 gain=4\r\n&6 gain=3", 0.7, {}},
      {"And within 0.05 keeps", R, "BeginAnd\r\n&2 gain=2\r\n&3 gain=2.96\r\nEndAnd", 0.496, {}},
      {"And short by 0.1 loses", R, "BeginAnd\r\n&2 gain=2\r\n&3 gain=2.9\r\nEndAnd", 0.0, {}},
      {"Or keeps the best line", R, "BeginOr\r\n&1 gain=1\r\n&3 gain=3\r\n&2 gain=2\r\nEndOr", 0.3, {}},
      {"Not credits the weights", R, "BeginNot\r\n&2 gain=0\r\n&3 gain=0\r\nEndNot", 0.5, {}},
      {"Not takes a gain back", R, "BeginNot\r\n&2 gain=0.002\r\n&3 gain=0\r\nEndNot", 0.0, {}},
      {"cap behind the keyword", R, "HLLimitStart2\r\n&2 gain=1.5\r\n&2 gain=1.5\r\nHLLimitOver", 0.2, {}},
      {"cap line's own marks after the cut", R,
       "&1 gain=1\r\nHLLimitStart2\r\n&2 gain=1.5\r\n&2 gain=1.5\r\n&1 HLLimitOver gain=1", 0.4, {}},
      {"cap with a blank is 0", R, "HLLimitStart 2\r\n&2 gain=1.5\r\n&2 gain=1.5\r\nHLLimitOver", 0.0, {}},
      {"HLLimitOver without a start", R, "&5 gain=5\r\nHLLimitOver", 0.0, {}},
      {"second BeginAnd restarts", R, "BeginAnd\r\n&2 gain=1\r\nBeginAnd\r\n&3 gain=3\r\nEndAnd", 0.4, {}},
      {"BeginOr inside And", R, "BeginAnd\r\n&2 gain=2\r\nBeginOr\r\n&3 gain=3", 0.0, {kNested}},
      {"BeginNot inside Or", R, "BeginOr\r\nBeginNot", 0.0, {kNested}},
      {"EndAnd alone", R, "&2 gain=2\r\nEndAnd", 0.0, {kEndAnd}},
      {"EndOr inside And", R, "BeginAnd\r\nEndOr", 0.0, {kEndOr}},
      {"EndNot alone", R, "EndNot", 0.0, {kEndNot}},
      {"nested BEGINCOMMENT", R, "BEGINCOMMENT[a][1]\r\nbegincomment[b][1]", 0.0, {"BEGINCOMMENT不可嵌套使用"}},
      {"BEGINCOMMENT without a total", R, "BEGINCOMMENT[a][]",
       0.0, {"BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"}},
      {"ENDCOMMENT alone", R, "&1 gain=1\r\nENDCOMMENT", 0.0, {"ENDCOMMENT需对应BEGINCOMMENT\r\n"}},
      {"open group at the end changes nothing", R, "BeginAnd\r\n&2 gain=1", 0.1, {}},
      {"12.5 is capped", R, "&6 gain=6\r\n&6.5 gain=6.5", 1.0, {}},
      {"exactly 10", R, "&10 gain=10", 1.0, {}},
      {"negative totals stay", R, "&1 gain=-3", -0.3, {}},
      {"10000 is an ordinary mark here", R, "&1 gain=10000", 1.0, {}},
      {"presentation stops at 10000", P, "&2 gain=2\r\n&1 gain=10000\r\n&3 gain=3", 10000.0, {}},
      {"presentation stops at 9999.96", P, "&1 gain=9999.96\r\n&3 gain=3", 10000.0, {}},
      {"presentation goes on at 9999.9", P, "&1 gain=9999.9", 1.0, {}},
      {"presentation groups as the base", P, "BeginOr\r\n&1 gain=1\r\n&3 gain=3\r\nEndOr", 0.3, {}},
      {"Word knows no groups", W, "BeginAnd\r\n&2 gain=2\r\n&3 gain=2.9\r\nEndAnd", 0.49, {}},
      {"Word has no cap", W, "&5 gain=5\r\n&5 gain=5\r\n&5 gain=5", 1.5, {}},
      {"Word ignores the cap keywords", W, "HLLimitStart1\r\n&5 gain=5\r\nHLLimitOver", 0.5, {}},
      {"Word splits at the first =", W, "&2 gain>=2", 0.0, {}},
      {"the base splits at the operator", R, "&2 gain>=2", 0.2, {}},
      {"Word: EndOr alone is no error", W, "&2 gain=2\r\nEndOr", 0.2, {}},
      {"WPS And keeps", K, "BeginAnd\r\n&2 gain=2\r\n&3 gain=2.96\r\nEndAnd", 0.496, {}},
      {"WPS And loses", K, "BeginAnd\r\n&2 gain=2\r\n&3 gain=2.9\r\nEndAnd", 0.0, {}},
      {"WPS EndAnd alone changes nothing", K, "&2 gain=2\r\nEndAnd", 0.2, {}},
      {"WPS knows no Or", K, "BeginOr\r\n&1 gain=1\r\n&3 gain=3\r\nEndOr", 0.4, {}},
      {"WPS has no cap", K, "&6 gain=6\r\n&6 gain=6", 1.2, {}},
      {"WPS ignores knowledge points", K, "BEGINCOMMENT[a]\r\n&1 gain=1\r\nENDCOMMENT", 0.1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sink is shared by the rows and has to be cleared by hand, while a new marker for each
    // row keeps totals and open groups apart.
    sink_.Clear();
    ScriptedMarker marker(PolicyOf(c.engine));
    // The tolerance absorbs binary rounding, since gains such as 2.96 have no exact double.
    EXPECT_NEAR(marker.MarkRules(c.rules, nullptr, nullptr), c.result, 1e-9);
    // Structure errors show their box although g_bShowMessages is off, and they cost the marks
    // already gained: "EndAnd alone" gains 2 and still expects 0.
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// The first point gains 2 of its 2.5 marks, hence 80.00%, and 2.5 of 10 is the 25.00% share. For a
// total of 0 the report writes "CF除零" in place of the percentages and adds no line break, so "x"
// follows on the same line. Quotes around a BEGINCOMMENT line and blanks at the ends of its name
// are dropped; the blank inside "表格 格式" stays.
TEST_F(MarkBase, KnowledgePointsWriteTheReport) {
  ScriptedMarker marker(MarkEnginePolicy::RuleMarker());
  marker.MarkRules(
      "\"BEGINCOMMENT[ Formatting ][2.5]\"\r\n&1 gain=1\r\n&1 gain=1\r\nENDCOMMENT\r\n"
      "\"BEGINCOMMENT[表格 格式][0]\"\r\n&1 gain=1\r\nENDCOMMENT\r\n"
      "BEGINCOMMENT[x][1]\r\nENDCOMMENT",
      nullptr, nullptr);
  EXPECT_EQ(marker.m_KnowledgeLog,
            "\r\nFormatting\t知识点完成度：80.00% 知识点占总分比例：25.00%\r\n"
            "表格 格式\tCF除零"
            "x\t知识点完成度： 0.00% 知识点占总分比例：10.00%\r\n");
}

// A refused start ends the run with no further call. A throwing line stops the marking but still
// leads to EndMark and CollectLog, and the 1 gained before it stands as 0.1. A throw from EndMark
// changes neither the mark nor the CollectLog call. A group error is raised only after GetLineMark
// has run for that line, and then both closing calls are left out.
TEST_F(MarkBase, CallsTheMarkerInOrder) {
  struct OrderCase {
    const char* what;
    const char* rules;
    bool start;
    bool throwInEnd;
    double result;
    std::vector<std::string> calls;
  };
  const std::vector<OrderCase> cases = {
      {"normal end", "&1 gain=1\r\n&2 gain=2", true, false, 0.3, {"Start", "Line", "Line", "End", "Collect"}},
      {"StartMark refuses", "&1 gain=1", false, false, 0.0, {"Start"}},
      {"a line throws: the total stands", "&1 gain=1\r\nthrow\r\n&2 gain=2", true, false, 0.1,
       {"Start", "Line", "Line", "End", "Collect"}},
      {"EndMark throws", "&1 gain=1", true, true, 0.1, {"Start", "Line", "End", "Collect"}},
      {"group error: no EndMark", "EndAnd\r\n&1 gain=1", true, false, 0.0, {"Start", "Line"}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMarker marker(MarkEnginePolicy::RuleMarker());
    marker.startResult = c.start;
    marker.throwInEnd = c.throwInEnd;
    EXPECT_NEAR(marker.MarkRules(c.rules, nullptr, nullptr), c.result, 1e-9);
    EXPECT_EQ(marker.calls, c.calls);
  }
  ScriptedMarker presentation(MarkEnginePolicy::Presentation());
  // The stop mark ends the run at once: the second line is not marked, and neither EndMark nor
  // CollectLog is called.
  presentation.MarkRules("&1 gain=10000\r\n&1 gain=1", nullptr, nullptr);
  EXPECT_EQ(presentation.calls, (std::vector<std::string>{"Start", "Line"}));
  ScriptedMarker word(MarkEnginePolicy::Word());
  // Under the Word policy a normal end calls EndMark but not CollectLog.
  word.MarkRules("&1 gain=1", nullptr, nullptr);
  EXPECT_EQ(word.calls, (std::vector<std::string>{"Start", "Line", "End"}));
}

TEST_F(MarkBase, ProgressRunsFromNToTwoNMinusOne) {
  // The third line has a weight and no token: the base passes over it
  // without a step, the Word engine marks it and steps.
  const char* rules = "&1 gain=1\r\n&1 gain=1\r\n&1 \r\n&1 gain=1";
  RecordingProgress base;
  ScriptedMarker marker(MarkEnginePolicy::RuleMarker());
  EXPECT_NEAR(marker.MarkRules(rules, nullptr, &base), 0.3, 1e-9);
  EXPECT_EQ(base.upper(), 8);
  EXPECT_EQ(base.positions, (std::vector<int32_t>{4, 4, 5, 7}));

  RecordingProgress word;
  ScriptedMarker wordMarker(MarkEnginePolicy::Word());
  EXPECT_NEAR(wordMarker.MarkRules(rules, nullptr, &word), 0.3, 1e-9);
  EXPECT_EQ(word.positions, (std::vector<int32_t>{4, 4, 5, 6, 7}));
  EXPECT_EQ(wordMarker.calls.size(), 6u);  // Start, four lines, End
}

// A rule text without any rule in it fails before StartMark, which is why calls stays empty, and
// the mark is 0.
TEST_F(MarkBase, RuleErrorsShowOnlyWhenVerbose) {
  ScriptedMarker quiet(MarkEnginePolicy::RuleMarker());
  EXPECT_EQ(quiet.MarkRules("// nothing but a comment", nullptr, nullptr), 0.0);
  EXPECT_TRUE(sink_.boxes().empty());

  g_bShowMessages = true;
  ScriptedMarker verbose(MarkEnginePolicy::RuleMarker());
  EXPECT_EQ(verbose.MarkRules("", nullptr, nullptr), 0.0);
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "显示 异常");
  EXPECT_EQ(sink_.boxes()[0].title, "m_RuleText.SetRuleText Error");
  EXPECT_EQ(verbose.calls, std::vector<std::string>{});

  sink_.Clear();
  // This marker has not reached a line yet, so ShowRuleError has none to quote and shows the
  // general text instead of "wrong item".
  verbose.ShowRuleError("wrong item", "Error Key");
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "显示 异常");

  ScriptedMarker lined(MarkEnginePolicy::RuleMarker());
  lined.MarkRules("&2.5 Font(Size=12) gain=0", nullptr, nullptr);
  sink_.Clear();
  // The last line stays current after MarkRules returns, so the message can quote it: first the
  // weight as Mark=2.5, then the tokens with blanks between them.
  lined.ShowRuleError("wrong item", "Error Key");
  ASSERT_EQ(sink_.boxes().size(), 1u);
  EXPECT_EQ(sink_.boxes()[0].text, "wrong item\r\n\r\nLine:\r\nMark=2.5  Font ( Size=12 ) gain=0");
  EXPECT_EQ(sink_.boxes()[0].title, "Error Key");
}

// The GetLineMark of the base shows its box even with g_bShowMessages off and gives 0, so a marker
// class that does not override it is noticed at its first line.
TEST_F(MarkBase, TheBaseLineMarkAlwaysComplains) {
  CQbxMarkBase base;
  EXPECT_EQ(base.MarkRules("&3 anything", nullptr, nullptr), 0.0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"GetLineMark"});
}

TEST_F(MarkBase, TheAnswerFolderBecomesTheWorkFolder) {
  ScriptedMarker marker(MarkEnginePolicy::RuleMarker());
  // One argument fills both folder fields, with the blanks at its ends removed.
  marker.MarkRules("&1 gain=1", "  C:\\KS\\0001  ", nullptr);
  EXPECT_EQ(marker.m_AnswerFolder, "C:\\KS\\0001");
  EXPECT_EQ(marker.m_WorkFolder, "C:\\KS\\0001");
}

}  // namespace
}  // namespace office
