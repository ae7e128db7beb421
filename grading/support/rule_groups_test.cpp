/*
 * Feeds lists of rule lines through the group engine and checks the running total, the
 * knowledge-point report and the message boxes that result. Feed plays the grader's part and stops
 * at the first refused line, so a false means the run ended there. Some tests use the default
 * options, others change single options or take the rule-marker or web-page set, which shows what
 * a setting alters. Results depend on the order of the lines, so moving a line within a case can
 * change its total.
 */
#include "grading/support/rule_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ui.h"

namespace grading {
namespace {

struct Line {
  const char* keyword;
  double score;
  double weight;
};

// Feeds the lines as a grader does; false at the first error.
bool Feed(CRuleGroups& groups, const std::vector<Line>& lines) {
  for (const Line& line : lines) {
    // Caps look at the total before this line's score, so this call has to come first.
    groups.BeforeLine(line.keyword);
    if (!groups.AddLine(line.keyword, line.score, line.weight)) return false;
  }
  return true;
}

// Swaps in a recording sink for the length of a test, so that message boxes can be counted and
// read. The former sink goes back in TearDown, because sink_ dies with the fixture and no pointer
// to it may remain.
class RuleGroups : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = platform::ui::SetMessageSink(&sink_); }
  void TearDown() override { platform::ui::SetMessageSink(previous_); }

  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : sink_.boxes()) texts.push_back(box.text);
    return texts;
  }

  platform::ui::RecordingSink sink_;
  platform::ui::MessageSink* previous_ = nullptr;
};

struct SumCase {
  const char* what;
  std::vector<Line> lines;
  double total;
};

// In the And cases 2 + 1.96 lacks 0.04 and stays, while 2 + 1.9 lacks 0.1 and goes. After a
// restart the first line's 1 is still in the total, which makes 3. Scores on Begin and End lines
// lie outside the group: 0.5 + 1 + 0.25 stays 1.75.
TEST_F(RuleGroups, CombineScoresAsTheGroupsSay) {
  const std::vector<SumCase> cases = {
      {"plain lines add up", {{"a", 4, 4}, {"b", 3, 6}}, 7},
      {"And within 0.05 keeps", {{"BeginAnd", 0, 0}, {"a", 2, 2}, {"b", 1.96, 2}, {"EndAnd", 0, 0}}, 3.96},
      {"And short by 0.1 loses all", {{"BeginAnd", 0, 0}, {"a", 2, 2}, {"b", 1.9, 2}, {"EndAnd", 0, 0}}, 0},
      {"And keeps the lines before it",
       {{"x", 1, 1}, {"BeginAnd", 0, 0}, {"a", 2, 2}, {"b", 1, 2}, {"EndAnd", 0, 0}},
       1},
      {"Or keeps the best line", {{"BeginOr", 0, 0}, {"a", 1, 1}, {"b", 3, 3}, {"c", 2, 2}, {"EndOr", 0, 0}}, 3},
      {"Or never below 0", {{"BeginOr", 0, 0}, {"a", -1, 1}, {"b", -2, 2}, {"EndOr", 0, 0}}, 0},
      {"Not credits the weights", {{"BeginNot", 0, 0}, {"a", 0, 1}, {"b", 0, 2}, {"EndNot", 0, 0}}, 3},
      {"Not takes back a gain", {{"BeginNot", 0, 0}, {"a", 0.5, 1}, {"b", 0, 2}, {"EndNot", 0, 0}}, 0},
      {"Not ignores 0.001", {{"BeginNot", 0, 0}, {"a", 0.001, 1}, {"EndNot", 0, 0}}, 1.001},
      {"keywords ignore case", {{"beginand", 0, 0}, {"a", 2, 2}, {"b", 0, 2}, {"ENDAND", 0, 0}}, 0},
      {"a Begin restarts its own group",
       {{"BeginAnd", 0, 0}, {"a", 1, 1}, {"BeginAnd", 0, 0}, {"b", 2, 2}, {"EndAnd", 0, 0}},
       3},
      {"open group at the end changes nothing", {{"BeginAnd", 0, 0}, {"a", 1, 2}}, 1},
      {"keyword lines score too", {{"BeginOr", 0.5, 0}, {"a", 1, 1}, {"EndOr", 0.25, 0}}, 1.75},
  };
  for (const SumCase& c : cases) {
    CRuleGroups groups;
    EXPECT_TRUE(Feed(groups, c.lines)) << c.what;
    EXPECT_NEAR(groups.Total(), c.total, 1e-9) << c.what;
  }
  EXPECT_TRUE(sink_.boxes().empty());
}

// The last line of each case is the misplaced one. The default options keep group errors silent,
// so the message is looked up in Error() and no box may appear.
TEST_F(RuleGroups, MisplacedGroupKeywordsEndTheRunSilently) {
  const std::vector<std::vector<Line>> cases = {
      {{"BeginAnd", 0, 0}, {"BeginOr", 0, 0}},
      {{"BeginOr", 0, 0}, {"BeginNot", 0, 0}},
      {{"BeginNot", 0, 0}, {"BeginAnd", 0, 0}},
      {{"EndOr", 0, 0}},
      {{"a", 1, 1}, {"EndAnd", 0, 0}},
      {{"BeginAnd", 0, 0}, {"EndNot", 0, 0}},
      {{"BeginOr", 0, 0}, {"EndAnd", 0, 0}},
  };
  for (const auto& lines : cases) {
    CRuleGroups groups;
    EXPECT_FALSE(Feed(groups, lines)) << lines.back().keyword;
    EXPECT_FALSE(groups.Error().empty());
  }
  EXPECT_TRUE(sink_.boxes().empty());
}

// An engine without pairing errors passes over a misplaced keyword: an End
// without its Begin closes nothing, the run goes on.
TEST_F(RuleGroups, WithoutPairingErrorsMisplacedKeywordsChangeNothing) {
  RuleGroupOptions options;
  // Just the And words are recognised, so BeginOr and EndOr score like other lines and form no
  // group.
  options.groups = kGroupAnd;
  options.pairingErrors = false;
  struct Case {
    const char* what;
    std::vector<Line> lines;
    double total;
  };
  const std::vector<Case> cases = {
      {"EndAnd alone", {{"a", 2, 2}, {"EndAnd", 0, 0}, {"b", 1, 3}}, 3},
      {"And still combines", {{"BeginAnd", 0, 0}, {"a", 2, 2}, {"b", 2.9, 3}, {"EndAnd", 0, 0}}, 0},
      {"Or words are plain lines", {{"BeginOr", 0, 0}, {"a", 1, 1}, {"EndOr", 0, 0}}, 1},
  };
  for (const Case& c : cases) {
    CRuleGroups groups(options);
    EXPECT_TRUE(Feed(groups, c.lines)) << c.what;
    EXPECT_NEAR(groups.Total(), c.total, 1e-9) << c.what;
    EXPECT_EQ(groups.Error(), "") << c.what;
  }
  // With pairing errors (the default), And without Or/Not still fails on EndAnd.
  RuleGroupOptions strict;
  strict.groups = kGroupAnd;
  CRuleGroups groups(strict);
  EXPECT_FALSE(Feed(groups, {{"EndAnd", 0, 0}}));
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(RuleGroups, KnowledgePointReport) {
  CRuleGroups groups;
  // The first point starts at a total of 2 and gains 1.5 of 3, hence 50 % and a share of 30 %. The
  // blanks around tables are trimmed. With a single bracket pair 段落 serves as description and as
  // total, reads as 0 and gives CF除零, an entry without a line break.
  ASSERT_TRUE(Feed(groups, {{"a", 2, 2},
                            {"BEGINCOMMENT[排版][3]", 0, 0},
                            {"b", 1, 1},
                            {"c", 0.5, 2},
                            {"ENDCOMMENT", 0, 0},
                            {"BeginComment[ tables ][0]", 0, 0},
                            {"d", 1, 1},
                            {"EndComment", 0, 0},
                            {"xBEGINCOMMENT[段落]", 0, 0},
                            {"e", 1, 1},
                            {"ENDCOMMENTx", 0, 0}}));
  EXPECT_EQ(groups.KnowledgeReport(),
            "\r\n排版\t知识点完成度：50.00% 知识点占总分比例：30.00%\r\n"
            "tables\tCF除零"
            "段落\tCF除零");
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(RuleGroups, CompletionIsPrintedWithFiveWideTwoPlaces) {
  CRuleGroups groups;
  // 1/8 of the knowledge point's total: 12.5 %, share 80 %; and a point of
  // total 0.4 with nothing gained: " 0.00", share " 4.00".
  ASSERT_TRUE(Feed(groups, {{"BEGINCOMMENT[a][8]", 0, 0},
                            {"b", 1, 1},
                            {"ENDCOMMENT", 0, 0},
                            {"BEGINCOMMENT[c][0.4]", 0, 0},
                            {"ENDCOMMENT", 0, 0}}));
  // The second point starts at a total of 1, left by the first, and that 1 is not counted as its
  // gain.
  EXPECT_EQ(groups.KnowledgeReport(),
            "\r\na\t知识点完成度：12.50% 知识点占总分比例：80.00%\r\n"
            "c\t知识点完成度： 0.00% 知识点占总分比例： 4.00%\r\n");
}

// These boxes appear although the default options keep group errors silent. A description of one
// blank is empty once trimmed and so fails like a missing bracket.
TEST_F(RuleGroups, KnowledgePointErrorsShowTheirBox) {
  struct Case {
    std::vector<Line> lines;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{{"BEGINCOMMENT", 0, 0}}, "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"},
      // A blank splits the head: its first token lacks the "]".
      {{{"BEGINCOMMENT[图层", 0, 0}}, "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"},
      {{{"BEGINCOMMENT[ ][3]", 0, 0}}, "BEGINCOMMENT的格式为BEGINCOMMENT[知识点说明][知识点总分]"},
      {{{"BEGINCOMMENT[a][1]", 0, 0}, {"BEGINCOMMENT[b][1]", 0, 0}}, "BEGINCOMMENT不可嵌套使用"},
      {{{"ENDCOMMENT", 0, 0}}, "ENDCOMMENT需对应BEGINCOMMENT\r\n"},
  };
  for (const Case& c : cases) {
    // The sink lives for the whole test, so the former case's boxes have to go before this one's
    // are compared.
    sink_.Clear();
    CRuleGroups groups;
    EXPECT_FALSE(Feed(groups, c.lines)) << c.message;
    EXPECT_EQ(groups.Error(), c.message);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
  }
}

TEST_F(RuleGroups, BracketsInsideChineseCharactersAreNotBrackets) {
  // 乚 is 81 5D in GBK: its second byte is "]" but it closes nothing.
  CRuleGroups groups;
  // Taking that byte for a bracket would cut the description in the middle of its first character.
  // The gain is 1 of 2, hence 50 % and a share of 20 %.
  ASSERT_TRUE(Feed(groups, {{"BEGINCOMMENT[乚法][2]", 0, 0}, {"a", 1, 1}, {"ENDCOMMENT", 0, 0}}));
  EXPECT_EQ(groups.KnowledgeReport(), "\r\n乚法\t知识点完成度：50.00% 知识点占总分比例：20.00%\r\n");
}

// A total of 12 gives 1.2, cut to 1.0 unless capAtOne is off. There is no lower bound, so -3 gives
// -0.3.
TEST_F(RuleGroups, FractionIsAtMostOne) {
  struct Case {
    double total;
    bool capAtOne;
    double fraction;
  };
  for (const Case& c : std::vector<Case>{{10, true, 1.0}, {12, true, 1.0}, {7, true, 0.7}, {-3, true, -0.3},
                                         {12, false, 1.2}}) {
    RuleGroupOptions options;
    options.capAtOne = c.capAtOne;
    CRuleGroups groups(options);
    ASSERT_TRUE(groups.AddLine("a", c.total, 10));
    EXPECT_DOUBLE_EQ(groups.Fraction(), c.fraction) << c.total;
  }
}

// A group and a knowledge point are both open when Reset is called; the End keywords fed
// afterwards must fail as if nothing had come before.
TEST_F(RuleGroups, ResetStartsAfresh) {
  CRuleGroups groups;
  ASSERT_TRUE(Feed(groups, {{"BeginAnd", 0, 0}, {"BEGINCOMMENT[a][1]", 0, 0}, {"a", 3, 3}}));
  groups.Reset();
  EXPECT_EQ(groups.Total(), 0);
  EXPECT_EQ(groups.KnowledgeReport(), "");
  // Nothing is open any more.
  EXPECT_FALSE(Feed(groups, {{"EndAnd", 0, 0}}));
  groups.Reset();
  EXPECT_FALSE(Feed(groups, {{"ENDCOMMENT", 0, 0}}));
}

// The rule-marker base of the linked graders uses the same engine with the
// cap keywords and a box on every group error.
TEST_F(RuleGroups, RuleMarkerCapKeywords) {
  struct Case {
    const char* what;
    std::vector<Line> lines;
    double total;
  };
  // In the first case the total is 1 at the start and 4 before the cut, so a cap of 2 leaves 3. In
  // the second the cut brings 3 down to 2 and the line's own 0.5 follows. A start keyword without
  // a number sets the cap to 0, which removes the whole gain.
  const std::vector<Case> cases = {
      {"cut to the cap", {{"a", 1, 1}, {"HLLimitStart2", 0, 0}, {"b", 1.5, 2}, {"c", 1.5, 2}, {"HLLimitOver", 0, 0}}, 3},
      {"the HLLimitOver line's own score comes after the cut",
       {{"HLLimitStart2", 0, 0}, {"b", 1.5, 2}, {"c", 1.5, 2}, {"hllimitover", 0.5, 1}},
       2.5},
      {"under the cap nothing changes", {{"HLLimitStart5", 0, 0}, {"b", 1.5, 2}, {"HLLimitOver", 0, 0}}, 1.5},
      {"the number must follow the keyword", {{"HLLimitStart", 0, 0}, {"b", 1.5, 2}, {"HLLimitOver", 0, 0}}, 0},
      {"HLLimitOver without a start cuts to 0", {{"b", 1.5, 2}, {"HLLimitOver", 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    CRuleGroups groups(RuleGroupOptions::RuleMarker());
    EXPECT_TRUE(Feed(groups, c.lines)) << c.what;
    EXPECT_NEAR(groups.Total(), c.total, 1e-9) << c.what;
  }
  // The plug-in frame does not know them.
  CRuleGroups plugIn;
  EXPECT_TRUE(Feed(plugIn, {{"b", 1.5, 2}, {"HLLimitOver", 0, 0}}));
  EXPECT_EQ(plugIn.Total(), 1.5);
}

TEST_F(RuleGroups, RuleMarkerShowsGroupErrors) {
  struct Case {
    std::vector<Line> lines;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{{"BeginAnd", 0, 0}, {"BeginOr", 0, 0}}, "1.Begin和Or不可嵌套使用"},
      {{{"EndAnd", 0, 0}}, "1.EndAnd的需对应BeginAnd\r\n2.Begin和Or不可嵌套使用"},
      {{{"EndOr", 0, 0}}, "1.EndOr的需对应BeginOr\r\n2.Begin和Or不可嵌套使用"},
      {{{"BeginAnd", 0, 0}, {"EndNot", 0, 0}}, "1.EndNot的需对应BeginNot\r\n2.Begin和Or不可嵌套使用"},
  };
  for (const Case& c : cases) {
    sink_.Clear();
    // This option set turns on groupErrorMessages, so the text kept in Error() also shows in a
    // box.
    CRuleGroups groups(RuleGroupOptions::RuleMarker());
    EXPECT_FALSE(Feed(groups, c.lines));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message});
  }
}

TEST_F(RuleGroups, PerGraderKeywordSets) {
  // A grader that refuses a BeginAnd inside an open And group.
  RuleGroupOptions strictAnd;
  // And is left out of the restarting kinds, so a second BeginAnd counts as nesting, while Or may
  // still begin anew.
  strictAnd.restartingGroups = kGroupOr | kGroupNot;
  CRuleGroups strict(strictAnd);
  EXPECT_FALSE(Feed(strict, {{"BeginAnd", 0, 0}, {"BeginAnd", 0, 0}}));
  CRuleGroups strictOr(strictAnd);
  // The restart leaves the first line's 1 in the total and the new group adds its best, 0.5.
  EXPECT_TRUE(Feed(strictOr, {{"BeginOr", 0, 0}, {"a", 1, 1}, {"BeginOr", 0, 0}, {"b", 0.5, 1}, {"EndOr", 0, 0}}));
  EXPECT_DOUBLE_EQ(strictOr.Total(), 1.5);

  // A grader that knows only And: the other keywords are ordinary lines.
  RuleGroupOptions andOnly;
  andOnly.groups = kGroupAnd;
  // With knowledge points on, the lone ENDCOMMENT below would end the run.
  andOnly.knowledgePoints = false;
  CRuleGroups groups(andOnly);
  EXPECT_TRUE(Feed(groups, {{"EndOr", 0, 0}, {"BeginNot", 0, 0}, {"a", 1, 1}, {"ENDCOMMENT", 0, 0}}));
  EXPECT_EQ(groups.Total(), 1);
  EXPECT_EQ(groups.KnowledgeReport(), "");
}

// The web-page engine divides by the weights, of which an Or group counts
// its best line's only; it describes knowledge points in upper case and
// finds "HLLimitOver" anywhere in a line, in exact case.
TEST_F(RuleGroups, WebPageOptions) {
  CRuleGroups groups(RuleGroupOptions::WebPage());
  // The three scores sum to 3; the Or group takes out 2 and puts back 1. The weights go from 4 to
  // 4 - 3 + 1 = 2.
  ASSERT_TRUE(Feed(groups, {{"a", 1.0, 1}, {"BeginOr", 0, 0}, {"b", 1.0, 2}, {"c", 1.0, 1}, {"EndOr", 0, 0}}));
  EXPECT_DOUBLE_EQ(groups.Total(), 2.0);
  EXPECT_DOUBLE_EQ(groups.WeightTotal(), 2.0);  // a, and c (the later of two equal scores)
  ASSERT_TRUE(Feed(groups, {{"BEGINCOMMENT[Tables][1]", 0, 0}, {"d", 0.5, 1}, {"ENDCOMMENT", 0, 0}}));
  EXPECT_EQ(groups.KnowledgeReport(), "\r\nTABLES\t知识点完成度：50.00% 知识点占总分比例：10.00%\r\n");
  // The same object goes on, so the cap starts at a total of 2.5 and the 3 gained is cut to 1. The
  // number may stand behind a blank.
  ASSERT_TRUE(Feed(groups, {{"HLLimitStart 1", 0, 0}, {"e", 3, 3}, {"&0 x //HLLimitOver", 0, 0}}));
  EXPECT_DOUBLE_EQ(groups.Total(), 2.5 + 1);
  // Lower case is not recognised with these options, so nothing is cut and all 3 points stay.
  ASSERT_TRUE(Feed(groups, {{"HLLimitStart 1", 0, 0}, {"f", 3, 3}, {"hllimitover", 0, 0}}));
  EXPECT_DOUBLE_EQ(groups.Total(), 3.5 + 3);
  // The other engines keep the description as written.
  CRuleGroups marker(RuleGroupOptions::RuleMarker());
  ASSERT_TRUE(Feed(marker, {{"BEGINCOMMENT[Tables][1]", 0, 0}, {"ENDCOMMENT", 0, 0}}));
  EXPECT_EQ(marker.KnowledgeReport().substr(0, 9), "\r\nTables\t");
}

}  // namespace
}  // namespace grading
