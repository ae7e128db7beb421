/*
 * Checks the macro head parser from key recognition through parsing and lookup to copying and
 * dumping. Head texts go in through SetValuesString, and Dump makes type, name, count and
 * arguments visible in one string to compare. A recording sink catches the message box.
 */
#include "base/lextorn/mark_macro_key.h"

#include <gtest/gtest.h>

#include "platform/ui/ui.h"

namespace {

// A key must stand at the very first byte and in the exact case; a leading blank already spoils
// it.
TEST(MacroKeyTest, KeysAndNames) {
  CQbxMarkMacroKey head;
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKeyCount(), 4);
  EXPECT_STREQ(head.GetMultiKeyString(), "{#MacroBegin:;{#MacroEnd:;{#MacroLine:;{#MacroItem:");
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey("{#MacroBegin:x#}"), MacroKeyBegin);
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey("{#MacroEnd:"), 65637);
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey("{#MacroLine:"), 65638);
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey("{#MacroItem:"), 65639);
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey("{#macroitem:"), -1);  // byte for byte
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey(" {#MacroItem:"), -1);
  EXPECT_EQ(CQbxMarkMacroKey::GetMacroKey(nullptr), -1);
  EXPECT_STREQ(CQbxMarkMacroKey::GetKeyName(65636), "Begin");
  EXPECT_STREQ(CQbxMarkMacroKey::GetKeyName(65637), "End");
  EXPECT_STREQ(CQbxMarkMacroKey::GetKeyName(65638), "Line");
  EXPECT_STREQ(CQbxMarkMacroKey::GetKeyName(65639), "Item");
  EXPECT_STREQ(CQbxMarkMacroKey::GetKeyName(-1), "Error");
  EXPECT_STREQ(CQbxMarkMacroKey::GetKeyName(5), "???");
}

// The first closing mark counts even when another follows, and a key behind other text is no head.
TEST(MacroKeyTest, EqlMacroKeyFindsTheEndOfTheHead) {
  struct {
    const char* text;
    bool accepted;
    int position;
  } cases[] = {
      {"{#MacroItem:Font#} F()", true, 18},
      {"{#MacroEnd:#}", true, 13},
      {"{#MacroLine:a#}b#}", true, 15},
      {"{#MacroItem:Font", false, 0},
      {"F() {#MacroItem:a#}", false, 0},
      {"", false, 0},
      {nullptr, false, 0},
  };
  for (const auto& c : cases) {
    // A start value that no case expects shows that the position is written even when the text is
    // refused.
    int position = -7;
    EXPECT_EQ(CQbxMarkMacroKey::EqlMacroKey(c.text, &position), c.accepted) << (c.text ? c.text : "(null)");
    EXPECT_EQ(position, c.position) << (c.text ? c.text : "(null)");
    EXPECT_EQ(CQbxMarkMacroKey::EqlMacroKey(c.text, nullptr), c.accepted);
  }
}

// Blanks, commas and a tab run together here without making empty items, and the quotes keep 2 5
// in one argument.
TEST(MacroKeyTest, ParsesNameAndArguments) {
  CQbxMarkMacroKey head;
  ASSERT_TRUE(head.SetValuesString("{#MacroItem: Font,Index=3\tMark=\"2 5\"  ,, x #} F()"));
  EXPECT_STREQ(head.Dump(false),
               "MacroKey: Type=Item Name=Font Count=3\r\n"
               "\r\nItem(001): {Index=3}"
               "\r\nItem(002): {Mark=\"2 5\"}"
               "\r\nItem(003): {x}");
  EXPECT_EQ(head.GetArgumentsCount(), 3);
  EXPECT_STREQ(head.GetArgumentsItem(1), "Mark=\"2 5\"");
  EXPECT_EQ(head.GetArgumentsItem(3), nullptr);
  EXPECT_STREQ(head.GetArgumentValue("index"), "3");
  EXPECT_STREQ(head.GetArgumentValue("MARK"), "2 5");
  EXPECT_STREQ(head.GetArgumentValue("Ind"), "");
  // Null searches for a bare =, with which no argument here begins.
  EXPECT_STREQ(head.GetArgumentValue(nullptr), "");
}

TEST(MacroKeyTest, QuotedMarkLosesItsQuotes) {
  CQbxMarkMacroKey head;
  ASSERT_TRUE(head.SetValuesString("{#MacroBegin:B Mark=\"2\"#}"));
  EXPECT_STREQ(head.GetArgumentValue("mark"), "2");
  EXPECT_STREQ(head.MyRealFormat("\"a\\nb\""), "a\nb");
}

// A refused text resets type and name but keeps a=1; an accepted head without items then clears
// the list.
TEST(MacroKeyTest, RejectedHeadsKeepTheEarlierArguments) {
  CQbxMarkMacroKey head;
  ASSERT_TRUE(head.SetValuesString("{#MacroLine:L a=1#}"));
  EXPECT_FALSE(head.SetValuesString("no head"));
  EXPECT_EQ(head.GetArgumentsCount(), 1);
  EXPECT_STREQ(head.Dump(false), "MacroKey: Type=Error Name= Count=1\r\n\r\nItem(001): {a=1}");
  ASSERT_TRUE(head.SetValuesString("{#MacroEnd:#}"));
  EXPECT_STREQ(head.Dump(false), "MacroKey: Type=End Name= Count=0\r\n");
}

TEST(MacroKeyTest, CopiesOwnTheirArguments) {
  CQbxMarkMacroKey head;
  head.SetValuesString("{#MacroItem:Font Index=3#}");
  CQbxMarkMacroKey copy;
  copy = head;
  CQbxMarkMacroKey constructed(head);
  // Parsing the source again would show in the copies if they shared its list.
  head.SetValuesString("{#MacroBegin:Other a=1 b=2#}");
  for (CQbxMarkMacroKey* c : {&copy, &constructed}) {
    EXPECT_STREQ(c->Dump(false), "MacroKey: Type=Item Name=Font Count=1\r\n\r\nItem(001): {Index=3}");
  }
}

TEST(MacroKeyTest, DumpShowsABox) {
  platform::ui::RecordingSink sink;
  platform::ui::MessageSink* old = platform::ui::SetMessageSink(&sink);
  CQbxMarkMacroKey head;
  head.SetValuesString("{#MacroItem:Font#}");
  head.Dump(true);
  // Put back before the assertion, which leaves the test at once on failure, while the sink is a
  // local object.
  platform::ui::SetMessageSink(old);
  ASSERT_EQ(sink.boxes().size(), 1u);
  EXPECT_EQ(sink.boxes()[0].text, "MacroKey: Type=Item Name=Font Count=0\r\n");
}

}  // namespace
