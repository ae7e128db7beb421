/*
 * Checks the line parser from outside: heads, ranges, functions and notes by a table of lines,
 * then the item limits, copying, a failed allocation, argument splitting and the dump. Ranges and
 * Functions turn a parsed line into vectors of strings that can be compared whole. The sample line
 * and its expected dump serve several tests, so a change of the dump format shows in all of them.
 */
#include "base/lextorn/mark_rule_text_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/lextorn/mark_rule.h"
#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/qbx_string_link_queue.h"
#include "platform/ui/ui.h"

namespace {

struct Item {
  std::string name, arguments;
  // Lets whole vectors of items be compared in one EXPECT_EQ.
  bool operator==(const Item&) const = default;
};

// Stops at the count, since the getter gives null beyond it. The strings are copies and do not
// depend on the line's buffer.
std::vector<Item> Ranges(const CQbxMarkRuleTextLine& line) {
  std::vector<Item> items;
  for (int i = 0; i < line.GetRangeCount(); ++i) items.push_back({line.GetRangeItem(i)->name, line.GetRangeItem(i)->arguments});
  return items;
}

std::vector<Item> Functions(const CQbxMarkRuleTextLine& line) {
  std::vector<Item> items;
  for (int i = 0; i < line.GetFunctionCount(); ++i) {
    items.push_back({line.GetFunctionItem(i)->name, line.GetFunctionItem(i)->arguments});
  }
  return items;
}

// GoogleTest finds this through the namespace of Item and uses it to print failed comparisons; it
// has to stay in the same namespace.
void PrintTo(const Item& item, std::ostream* os) { *os << "{" << item.name << "|" << item.arguments << "}"; }

const char kSample[] = "&2.0 R::Document()->R::PageSetup(a=b) Test(PageSize=30) //TEST";
// Items are numbered from 1 here, although GetRangeItem and GetFunctionItem count from 0.
const char kSampleDump[] =
    "Index=0 Mark=2.00 Note=TEST\r\n"
    "\r\n RangeCount:2"
    "\r\n  Index(01): Name={Document} Arguments={}"
    "\r\n  Index(02): Name={PageSetup} Arguments={a=b}"
    "\r\n FunctionCount:1"
    "\r\n  Index(01): Name={Test} Arguments={PageSize=30}";

TEST(RuleTextLineTest, SampleLineDump) {
  CQbxMarkRuleTextLine line;
  ASSERT_TRUE(line.SetValue(kSample));
  EXPECT_STREQ(line.Dump(false), kSampleDump);
  // The dump rounds to two decimals, so the stored weight is checked by itself.
  EXPECT_DOUBLE_EQ(line.GetLineMarkPtr()->Mark, 2.0);
}

// Members stand in the order in which the table below fills them: the head's three values, then
// ranges, then functions.
struct LineCase {
  const char* line;
  double mark;
  int index;
  const char* note;
  std::vector<Item> ranges;
  std::vector<Item> functions;
};

TEST(RuleTextLineTest, ParsesHeadsRangesFunctionsAndNotes) {
  // The less obvious rows: "&abc" is a weight that reads as 0, not a function. "R:: Doc (a)" keeps
  // the blanks of the name. A blank behind "->" makes "R::b" a function whose name includes the
  // key. A macro head that is not closed is no head and ends up as a function name. "F G" without
  // parentheses is one item, not two.
  const LineCase cases[] = {
      {"&3", 3, 0, "", {}, {}},
      {"& 3 F(x)", 0, 0, "", {}, {{"3 F", "x"}}},
      {"&1.5,F(x)", 1.5, 0, "", {}, {{"F", "x"}}},
      {"&abc F()", 0, 0, "", {}, {{"F", ""}}},
      {"range::Doc(1)", 0, 0, "", {{"Doc", "1"}}, {}},
      {"Rang::x()", 0, 0, "", {{"x", ""}}, {}},
      {"位::段落(1)->围::字(2) 字体(a=b)", 0, 0, "", {{"段落", "1"}, {"字", "2"}}, {{"字体", "a=b"}}},
      {"R:: Doc (a)", 0, 0, "", {{" Doc ", "a"}}, {}},
      {"R::a(1)-> R::b(2)", 0, 0, "", {{"a", "1"}}, {{"R::b", "2"}}},
      {"R::a(1)->F(2)", 0, 0, "", {{"a", "1"}}, {{"F", "2"}}},
      {"R::Doc", 0, 0, "", {{"Doc", ""}}, {}},
      {"F(a=\"x)y\") G(b)", 0, 0, "", {}, {{"F", "a=\"x)y\""}, {"G", "b"}}},
      {"F(a=\"x\\\")\" ) G(b)", 0, 0, "", {}, {{"F", "a=\"x\\\")\" "}, {"G", "b"}}},
      {"F(a=\"open", 0, 0, "", {}, {{"F", "a=\"open\""}}},
      {"F(a=\"x//y\")", 0, 0, "y\")", {}, {{"F", "a=\"x\""}}},
      {"F(a", 0, 0, "", {}, {{"F", "a"}}},
      {"F G", 0, 0, "", {}, {{"F G", ""}}},
      {"F(1)G(2),H(3)\tK", 0, 0, "", {}, {{"F", "1"}, {"G", "2"}, {"H", "3"}, {"K", ""}}},
      {"{#MacroItem:Font Index=3 Mark=2.5#} F()", 2.5, 3, "", {}, {{"F", ""}}},
      {"{#MacroBegin:Block#}R::a(1)", 0, 0, "", {{"a", "1"}}, {}},
      {"{#MacroItem:Font Index=3", 0, 0, "", {}, {{"{#MacroItem:Font Index=3", ""}}},
      {"   \t ", 0, 0, "", {}, {}},
      {"", 0, 0, "", {}, {}},
      {"// only a note", 0, 0, " only a note", {}, {}},
      {"F() //", 0, 0, "", {}, {{"F", ""}}},
  };
  for (const LineCase& c : cases) {
    // Adds the text of the row to each failure message, as all rows share the checks below.
    SCOPED_TRACE(c.line);
    CQbxMarkRuleTextLine line;
    // Malformed rows must succeed too; a false result is kept for a missing buffer.
    ASSERT_TRUE(line.SetValue(c.line));
    EXPECT_DOUBLE_EQ(line.GetLineMarkPtr()->Mark, c.mark);
    EXPECT_EQ(line.GetLineMarkPtr()->Index, c.index);
    EXPECT_STREQ(line.GetLineMarkPtr()->Note, c.note);
    EXPECT_EQ(Ranges(line), c.ranges);
    EXPECT_EQ(Functions(line), c.functions);
  }
}

TEST(RuleTextLineTest, NullLineIsEmpty) {
  CQbxMarkRuleTextLine line;
  // Fills the line first, so that the test also shows that a null text removes earlier items.
  line.SetValue("F(1)");
  ASSERT_TRUE(line.SetValue(nullptr));
  EXPECT_EQ(line.GetFunctionCount(), 0);
  EXPECT_STREQ(line.GetLineMarkPtr()->Note, "");
  EXPECT_EQ(line.GetRangeItem(0), nullptr);
  EXPECT_EQ(line.GetFunctionItem(-1), nullptr);
}

TEST(RuleTextLineTest, AtMostTenRangesAndTenFunctions) {
  std::string text;
  // Builds twelve ranges, R::r0()->R::r1() and so on up to r11, followed by twelve functions f0(0)
  // to f11(11).
  for (int i = 0; i < 12; ++i) text += (i ? "->R::r" : "R::r") + std::to_string(i) + "()";
  for (int i = 0; i < 12; ++i) text += " f" + std::to_string(i) + "(" + std::to_string(i) + ")";
  CQbxMarkRuleTextLine line;
  ASSERT_TRUE(line.SetValue(text.c_str()));
  ASSERT_EQ(line.GetRangeCount(), 10);
  ASSERT_EQ(line.GetFunctionCount(), 10);
  EXPECT_STREQ(line.GetRangeItem(9)->name, "r9");
  // Had parsing stopped at the tenth range, r10 and r11 would have come first among the functions
  // and f9 would not be in slot 9.
  EXPECT_STREQ(line.GetFunctionItem(9)->name, "f9");
  EXPECT_STREQ(line.GetFunctionItem(9)->arguments, "9");
  EXPECT_EQ(line.GetFunctionItem(10), nullptr);
}

TEST(RuleTextLineTest, CopiesPointIntoTheirOwnBuffer) {
  CQbxMarkRuleTextLine line;
  line.SetValue(kSample);
  CQbxMarkRuleTextLine copy;
  // The target already holds another line, so assignment has to replace old items as well as add
  // new ones.
  copy.SetValue("F(1)");
  copy = line;
  CQbxMarkRuleTextLine constructed(line);
  // Replaces the source's buffer after copying. A copy whose pointers still led into the source
  // would no longer give the sample's dump.
  line.SetValue("G(2) //other");
  for (CQbxMarkRuleTextLine* c : {&copy, &constructed}) {
    EXPECT_STREQ(c->Dump(false), kSampleDump);
  }
  CQbxMarkRuleTextLine empty;
  // Copying from a line without buffer must also remove what the target held.
  copy = empty;
  EXPECT_EQ(copy.GetRangeCount(), 0);
  EXPECT_STREQ(copy.GetLineMarkPtr()->Note, "");
}

TEST(RuleTextLineTest, SetValueFailsWithoutMemoryAndStaysEmpty) {
  CQbxMarkRuleTextLine line;
  // Starts from a line with ranges, a function and a weight of 2, so the zeros below show that the
  // failed call cleared them.
  line.SetValue(kSample);
  // The two trims take a pooled text each; the line buffer comes next.
  tirrel::testing::FailAllocations(2, 1);
  bool parsed = line.SetValue("F(1)");
  // Failures are switched off before the checks, so a failed check cannot leave them on for later
  // tests.
  tirrel::testing::FailAllocations(0, 0);
  EXPECT_FALSE(parsed);
  EXPECT_EQ(line.GetRangeCount(), 0);
  EXPECT_EQ(line.GetFunctionCount(), 0);
  EXPECT_DOUBLE_EQ(line.GetLineMarkPtr()->Mark, 0.0);
}

TEST(RuleTextLineTest, SplitsArgumentsOutsideQuotes) {
  CQbxStringLinkQueue list;
  list.AppendItem("stale");
  // The blank inside the quotes does not cut, while the comma and the tab do; "stale" must be gone
  // from the count.
  EXPECT_EQ(CQbxMarkRuleTextLine::SpliteArgument(list, " a=1 ,b=\"x y\"\tc "), 3);
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_STREQ(list.GetItem(0), "a=1");
  EXPECT_STREQ(list.GetItem(1), "b=\"x y\"");
  EXPECT_STREQ(list.GetItem(2), "c");

  // No escapes inside quotes here; CR LF and full-width blanks are trimmed.
  EXPECT_EQ(CQbxMarkRuleTextLine::SpliteArgument(list, "a=\"x\\\" b=\"y\",\r\n,\xA1\xA1z\xA1\xA1"), 3);
  // The backslash does not keep the quote open, so the item ends at the second quote.
  // CutArgumentText, which finds the end of the arguments, does treat \" as an escape.
  EXPECT_STREQ(list.GetItem(0), "a=\"x\\\"");
  EXPECT_STREQ(list.GetItem(1), "b=\"y\"");
  // The bytes A1 A1 are the full-width blank in GBK. The piece holding only CR LF is trimmed to
  // nothing and dropped, which leaves three items.
  EXPECT_STREQ(list.GetItem(2), "z");
  EXPECT_EQ(CQbxMarkRuleTextLine::SpliteArgument(list, nullptr), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(RuleTextLineTest, KeyAndDelimiterLists) {
  EXPECT_STREQ(CQbxMarkRuleTextLine::GetRangeKeys(), "位::;Range::;R::;位围::;围::;Rang::");
  EXPECT_STREQ(CQbxMarkRuleTextLine::GetArgumentsDeliChars(), " ;,;\t");
}

TEST(RuleTextLineTest, DumpShowsABox) {
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* old = platform::ui::SetMessageSink(&sink);
  EXPECT_EQ(CQbxMarkRule::TestFunction(nullptr, nullptr, nullptr), 0);
  // The sink is a local object, so the old one is put back before the ASSERT, which may leave the
  // test early.
  platform::ui::SetMessageSink(old);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].text, kSampleDump);
}

}  // namespace
