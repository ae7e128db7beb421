/*
 * Checks how a rule line is cut into tokens, then the token and delimiter classes beneath it. A
 * parameterised table feeds texts to Parse and compares acceptance, weight and raw tokens. The
 * fixed tests after it parse a line, fetch tokens by index and pass those pointers back to the
 * argument and cursor methods. The token tests call SetText directly, so they see the name and
 * value split without the tokeniser, and the delimiter test covers matching order and capacity.
 */
#include "foundation/rules/rule_script_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

// Collects the raw texts in order, so one comparison covers count, order and content, and a
// failure prints both lists.
std::vector<std::string> RawTokens(const CRuleScriptLine& line) {
  std::vector<std::string> out;
  for (int i = 0; i < line.GetCount(); ++i) out.push_back(line.GetItem(i)->GetRawText());
  return out;
}

// One row of the table. For a row with accepted false, weight and tokens are not compared and just
// fill the fields.
struct ParseCase {
  const char* name;
  const char* text;
  int mode;
  bool accepted;
  double weight;
  std::vector<std::string> tokens;
};

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCases, TokenisesTheLine) {
  const ParseCase& c = GetParam();
  CRuleScriptLine line;
  EXPECT_EQ(line.Parse(c.text, c.mode), c.accepted);
  // A rejected line has to end up with no tokens, even when some were read before the fault was
  // found.
  if (!c.accepted) {
    EXPECT_EQ(line.GetCount(), 0);
    return;
  }
  EXPECT_DOUBLE_EQ(line.m_Weight, c.weight);
  EXPECT_EQ(RawTokens(line), c.tokens);
  // Parse leaves the cursor on the first token, so a reader can start with Current() without
  // calling SetCursor first.
  EXPECT_EQ(line.GetCursor(), 0);
}

using V = std::vector<std::string>;
// Each name becomes part of a gtest test name, so it must be unique and made of letters, digits
// and underscores. Rows that look alike differ on purpose: "a,,b" yields no empty token while
// "\"\" a" does; in "&3&b" the second "&" ends the weight and opens the token "&b"; "& 5 a" has a
// blank right after "&", so its weight text is empty; and "&." passes the number test and weighs
// 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCases,
    ::testing::Values(
        ParseCase{"Mode1Arrow", "&2 RANGE::Document->PSDInfo(宽度=800,高度=600)", 1, true, 2,
                  V{"RANGE::Document", "->", "PSDInfo", "(", "宽度=800", "高度=600", ")"}},
        ParseCase{"Mode0NoArrow", "&2 RANGE::Document->PSDInfo(宽度=800,高度=600)", 0, true, 2,
                  V{"RANGE::Document->PSDInfo", "(", "宽度=800", "高度=600", ")"}},
        ParseCase{"QuotedText", "text=\"a b, c\" x", 1, true, 0, V{"text=a b, c", "x"}},
        ParseCase{"QuotedParenthesesAndComment", "f(\"a(b)//c\")", 1, true, 0, V{"f", "(", "a(b)//c", ")"}},
        ParseCase{"EmptyQuotesStayAToken", "\"\" a", 1, true, 0, V{"", "a"}},
        ParseCase{"EmptyQuotedArgument", "ExistFile(\"\")", 1, true, 0, V{"ExistFile", "(", "", ")"}},
        ParseCase{"UnclosedQuoteRunsToTheEnd", "x \"a b", 1, true, 0, V{"x", "a b"}},
        ParseCase{"DoubleComma", "a,,b", 1, true, 0, V{"a", "b"}}, ParseCase{"LeadingComma", ", a", 1, true, 0, V{"a"}},
        ParseCase{"Comment", "a//b", 1, true, 0, V{"a"}}, ParseCase{"WeightAndBlankOnly", "&5 ", 1, true, 5, V{}},
        ParseCase{"WeightBlankComment", "&5 //note", 1, true, 5, V{}}, ParseCase{"WeightOnly", "&5", 1, false, 0, V{}},
        ParseCase{"WeightComment", "&5//note", 1, false, 0, V{}},
        ParseCase{"WeightNotNumber", "&x a", 1, false, 0, V{}}, ParseCase{"WeightEmpty", "& 5 a", 1, false, 0, V{}},
        ParseCase{"WeightSigned", "&-1.5 a", 1, true, -1.5, V{"a"}},
        ParseCase{"WeightPointOnly", "&. a", 1, true, 0, V{"a"}},
        ParseCase{"WeightThenAmpersand", "&3&b", 1, true, 3, V{"&b"}}, ParseCase{"EmptyLine", "", 1, false, 0, V{}},
        ParseCase{"BlanksOnly", "  \t ", 1, false, 0, V{}}, ParseCase{"CommentOnly", "// x", 1, false, 0, V{}},
        ParseCase{"TabInsideToken", "a\tb c", 1, true, 0, V{"a\tb", "c"}},
        ParseCase{"ArrowMode4", "a->b", 4, true, 0, V{"a", "->", "b"}},
        ParseCase{"ArrowMode5", "a->b", 5, true, 0, V{"a->b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RuleScriptLine, TokenNamesAndValuesUseTheRuleItemSplit) {
  CRuleScriptLine line;
  ASSERT_TRUE(line.Parse("&2 RANGE::Document->PSDInfo(宽度=800,高度=600) text=\"a b, c\" a='x y'", 1));
  // Indexes count the kept delimiters too: 0 is the scope word, 1 "->", 2 PSDInfo, 3 "(", 4 and 5
  // the arguments, 6 ")", so the text= token is 7.
  CRuleScriptToken* info = line.GetItem(2);
  EXPECT_EQ(line.GetArgumentCount(info), 2);
  CRuleScriptToken* height = line.GetArgument(info, 2);
  ASSERT_NE(height, nullptr);
  EXPECT_EQ(height->GetRawText(), "高度=600");
  EXPECT_EQ(height->GetName(), "高度");
  EXPECT_EQ(height->GetValue(), "600");
  EXPECT_EQ(line.GetItem(7)->GetName(), "text");
  EXPECT_EQ(line.GetItem(7)->GetValue(), "a b, c");
  // Single quotes do not hold a blank inside a token; the item split
  // still strips them from a value.
  EXPECT_EQ(line.GetItem(8)->GetRawText(), "a='x");
  EXPECT_EQ(line.GetItem(9)->GetRawText(), "y'");
  // Without a blank between the single quotes the token stays whole, which lets the split strip
  // both of them.
  CRuleScriptLine quoted;
  ASSERT_TRUE(quoted.Parse("a='xy'", 1));
  EXPECT_EQ(quoted.GetItem(0)->GetValue(), "xy");
}

TEST(RuleScriptLine, ArgumentLists) {
  CRuleScriptLine line;
  // Indexes: f 0, "(" 1, a 2, b 3, ")" 4, g 5, "(" 6, ")" 7, h 8, "(" 9, x 10. One line thus holds
  // a filled list, an empty list, an open list and a token with nothing after it.
  ASSERT_TRUE(line.Parse("f ( a b ) g ( ) h ( x", 1));
  CRuleScriptToken* f = line.GetItem(0);
  CRuleScriptToken* g = line.GetItem(5);
  CRuleScriptToken* h = line.GetItem(8);
  CRuleScriptToken* x = line.GetItem(10);
  // A token outside the line. Lookup goes by address, so it is not found whatever its text is.
  CRuleScriptToken other;
  EXPECT_EQ(line.GetArgumentCount(f), 2);
  EXPECT_EQ(line.GetArgumentCount(g), 0);
  EXPECT_EQ(line.GetArgumentCount(h), 1);  // no ")": up to the end
  EXPECT_EQ(line.GetArgumentCount(x), 0);  // the last token
  EXPECT_EQ(line.GetArgumentCount(&other), -2);
  EXPECT_EQ(line.GetArgument(f, 1)->GetRawText(), "a");
  // Arguments count from 1, so 0 is out of range just as 3 is for a list of two.
  EXPECT_EQ(line.GetArgument(f, 0), nullptr);
  EXPECT_EQ(line.GetArgument(f, 3), nullptr);
  EXPECT_EQ(line.GetArgument(g, 1), nullptr);
  EXPECT_EQ(line.GetArgument(&other, 1), nullptr);

  CRuleScriptLine nested;
  ASSERT_TRUE(nested.Parse("f(a(b)c)", 1));
  // The first ")" closes the list, so the second "(" counts as an argument and c falls outside.
  EXPECT_EQ(nested.GetArgumentCount(nested.GetItem(0)), 3);  // a ( b: lists do not nest
}

TEST(RuleScriptLine, SkipArgumentsAndCursor) {
  CRuleScriptLine line;
  ASSERT_TRUE(line.Parse("f ( a ) g", 1));
  // The tokens are f, "(", a, ")", g, so the skip goes from index 0 to index 4.
  EXPECT_TRUE(line.SkipArguments(line.GetItem(0)));
  EXPECT_EQ(line.Current()->GetRawText(), "g");
  // g is the last token, so there is nothing to land on: the result is false, yet the cursor has
  // moved to 5, the end.
  EXPECT_FALSE(line.SkipArguments(line.GetItem(4)));
  EXPECT_TRUE(line.AtEnd());
  EXPECT_EQ(line.Current(), nullptr);
  EXPECT_EQ(line.Next(), nullptr);
  // Next() at the end left the cursor at 5, so repeated calls cannot carry it further out.
  EXPECT_EQ(line.GetCursor(), 5);

  CRuleScriptLine plain;
  ASSERT_TRUE(plain.Parse("a b", 1));
  EXPECT_TRUE(plain.SkipArguments(plain.GetItem(0)));
  EXPECT_EQ(plain.Current()->GetRawText(), "b");

  CRuleScriptLine open;
  ASSERT_TRUE(open.Parse("f ( a", 1));
  // With no ")" the list runs to the end of the line, which leaves no token behind it.
  EXPECT_FALSE(open.SkipArguments(open.GetItem(0)));
  EXPECT_TRUE(open.AtEnd());
  CRuleScriptToken other;
  EXPECT_FALSE(open.SkipArguments(&other));
  EXPECT_EQ(open.IndexOf(&other), -1);
  EXPECT_EQ(open.IndexOf(open.GetItem(2)), 2);
  EXPECT_EQ(open.GetItem(-1), nullptr);
  EXPECT_EQ(open.GetItem(3), nullptr);
}

TEST(RuleScriptLine, TokenLimits) {
  // Builds n one-letter tokens, each followed by a blank.
  auto tokens = [](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "t ";
    return t;
  };
  CRuleScriptLine line;
  EXPECT_TRUE(line.Parse(tokens(247).c_str(), 1));
  EXPECT_EQ(line.GetCount(), 247);
  // The same object still holds 247 tokens from the call before, so the count of 0 also shows that
  // a rejected Parse drops the old contents.
  EXPECT_FALSE(line.Parse(tokens(248).c_str(), 1));
  EXPECT_EQ(line.GetCount(), 0);
  EXPECT_TRUE(line.Parse(std::string(1000, 'x').c_str(), 1));
  EXPECT_FALSE(line.Parse(std::string(1001, 'x').c_str(), 1));
  // The quoted text alone is 1001 characters long, so quoting does not lift the limit.
  EXPECT_FALSE(line.Parse(("\"" + std::string(1001, 'y') + "\"").c_str(), 1));
  // 1001 digits would pass as a number, so it is the length that rejects this weight.
  EXPECT_FALSE(line.Parse(("&" + std::string(1001, '1') + " a").c_str(), 1));
  EXPECT_FALSE(line.Parse(nullptr, 1));
}

TEST(RuleScriptLine, DumpShowsWeightAndRawTexts) {
  CRuleScriptLine line;
  ASSERT_TRUE(line.Parse("&2.5 LOGIN(UserName=\"k s\")", 1));
  // Two blanks follow 2.5: one ends the weight part and one precedes the first token. The quotes
  // are gone because raw texts are printed, so the dump cannot be parsed back into the same
  // tokens.
  EXPECT_EQ(line.Dump(), "Mark=2.5  LOGIN ( UserName=k s )");
}

TEST(RuleScriptLine, SplitAtTheFirstEqualSign) {
  CRuleScriptLine line;
  // "a>=3" is cut at "=", leaving ">" in the name. "=b" starts with "=", so it has no name and
  // keeps the sign in its value. "c" has no "=" and is all value.
  ASSERT_TRUE(line.Parse("a>=3 =b c", 1, RuleTokenSplit::kFirstEqual));
  EXPECT_EQ(line.GetItem(0)->GetName(), "a>");
  EXPECT_EQ(line.GetItem(0)->GetValue(), "3");
  EXPECT_EQ(line.GetItem(1)->GetName(), "");
  EXPECT_EQ(line.GetItem(1)->GetValue(), "=b");
  EXPECT_EQ(line.GetItem(2)->GetValue(), "c");
}

TEST(RuleScriptToken, IsNumber) {
  CRuleScriptToken t;
  // Blanks are trimmed at both ends before the sign is taken off, and a lone point passes because
  // no digit is required.
  for (const char* yes : {"12", " -3.5 ", "+.5", ".", "0", "7."}) EXPECT_TRUE(t.IsNumber(yes)) << yes;
  for (const char* no : {"", "1e5", "1.2.3", "-", "\t7", "   ", "+", "1 2", "0x1"}) EXPECT_FALSE(t.IsNumber(no)) << no;
  t.SetText("42", 0);
  // Called without an argument, it tests the token's own raw text.
  EXPECT_TRUE(t.IsNumber());
}

TEST(RuleScriptToken, IsOneOfAndNameTests) {
  CRuleScriptToken t;
  t.SetText("OpenFile", 0);
  // The null in the middle is skipped and does not end the list, so the third name is still
  // compared.
  EXPECT_TRUE(t.IsOneOf("x", nullptr, "openfile"));
  // Whole texts are compared; "open" being the start of "OpenFile" is not enough.
  EXPECT_FALSE(t.IsOneOf("open", "file"));
  t.SetText("Name=abc", 0);
  EXPECT_TRUE(t.IsNameOneOf("name"));
  t.SetText("NAME>3", 0);
  EXPECT_TRUE(t.IsNameOneOf("name"));
  t.SetText("names=abc", 0);
  EXPECT_FALSE(t.IsNameOneOf("name"));
  // Without a comparison operator the text does not become a name, so the name test fails even on
  // the same word.
  t.SetText("name", 0);
  EXPECT_FALSE(t.IsNameOneOf("name"));

  // NotExist inverts its value, so "NotExist=F" asks for presence. "Other=x" gives true as well,
  // since a name other than Exist takes the inverted branch; callers should check IsExistName
  // first.
  struct Case {
    const char* text;
    bool existName;
    bool wants;
  } cases[] = {
      {"Exist=T", true, true},    {"exist=.t.", true, true},      {"Exist=F", true, false},
      {"NotExist=F", true, true}, {"NOTEXIST=true", true, false}, {"Other=x", false, true},
  };
  for (const auto& c : cases) {
    t.SetText(c.text, 0);
    EXPECT_EQ(t.IsExistName(), c.existName) << c.text;
    EXPECT_EQ(t.WantsExistence(), c.wants) << c.text;
  }
}

TEST(RuleScriptToken, SetTextUnquotesTheRawTextButSplitsTheText) {
  CRuleScriptToken t;
  // With the C++ escapes resolved the text is "a=\"b\\c\d" tail. The raw text ends at the closing
  // quote and loses the backslash before d, while the name comes from the unprocessed text and so
  // keeps the opening quote.
  t.SetText("\"a=\\\"b\\\\c\\d\" tail", 0);
  EXPECT_EQ(t.GetRawText(), "a=\"b\\cd");
  EXPECT_EQ(t.GetName(), "\"a");
  t.SetText("plain", 0);
  EXPECT_EQ(t.GetRawText(), "plain");
  EXPECT_EQ(UnquoteRuleText("\"ab"), "ab");
  EXPECT_EQ(UnquoteRuleText("\"a\\"), "a");
  EXPECT_EQ(UnquoteRuleText(nullptr), "");
  // A double-byte character whose second byte is "\" is copied whole.
  EXPECT_EQ(UnquoteRuleText("\"\x95\x5C\"x\""), "\x95\x5C");
}

TEST(RuleScriptDelimiters, SortedLongestFirstThenWithoutCase) {
  CRuleScriptDelimiters d;
  EXPECT_TRUE(d.AddKept("("));
  EXPECT_TRUE(d.AddKept(")"));
  EXPECT_TRUE(d.AddKept("->"));
  // The longer "->" moves ahead of "(" and ")" although it was added last, so a longer delimiter
  // is tried before shorter ones.
  EXPECT_EQ(d.kept(), (std::vector<std::string>{"->", "(", ")"}));
  EXPECT_TRUE(d.AddDropped("b"));
  EXPECT_TRUE(d.AddDropped("A"));
  EXPECT_TRUE(d.AddDropped("a"));  // replaces "A"
  EXPECT_EQ(d.dropped(), (std::vector<std::string>{"a", "b"}));
  int length = 0;
  EXPECT_TRUE(d.MatchKept("->x", length));
  EXPECT_EQ(length, 2);
  EXPECT_TRUE(d.MatchDropped("Bx", length));
  EXPECT_FALSE(d.MatchKept("-", length));  // never past the end
  // The list already holds "a" and "b", so 98 more entries bring it to its limit of 100.
  for (int i = 0; i < 98; ++i) EXPECT_TRUE(d.AddDropped("x" + std::to_string(i)));
  EXPECT_FALSE(d.AddDropped("full"));
  EXPECT_TRUE(d.AddDropped("X0"));  // an existing entry can still be replaced
  EXPECT_FALSE(d.AddDropped(""));
}

}  // namespace
}  // namespace foundation
