// Linked lists, text lists with GBK trimming, name=value pairs, argument
// lists, line splitting and name/value slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/tirrel/qbx_arguments_list.h"
#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/qbx_multi_line_text.h"
#include "base/tirrel/qbx_name_string_queue.h"
#include "base/tirrel/qbx_name_variables.h"
#include "base/tirrel/qbx_single_link_queue.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/qbx_string_link_queue.h"
#include "base/tirrel/qbx_test_base_dll.h"
#include "base/tirrel/tirrel_test_support.h"
#include "tests/testkit/temp_root.h"

namespace {

// Copies the texts out, so a whole list can be compared at once and later changes to the list do
// not reach the result.
std::vector<std::string> Texts(const CQbxStringLinkQueue& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetItem(i));
  return out;
}

CQbxStringLinkQueue Make(std::initializer_list<const char*> texts) {
  CQbxStringLinkQueue list;
  for (const char* t : texts) list.AppendItem(t);
  return list;
}

// Follows one list through its changes: b a after the insertion, b a c after AppendItem, b c once
// a is taken out, b c a when it is linked again, and c a after item 0 is deleted.
TEST(QbxSingleLinkQueueTest, LinkingRules) {
  CQbxSingleLinkQueue list;
  // Both start loose and belong to the test; a successful link hands them to the list, so neither
  // is deleted here.
  auto* a = new CQbxSingleLinkQueueItem;
  auto* b = new CQbxSingleLinkQueueItem;
  EXPECT_EQ(list.GetTail(), nullptr);
  EXPECT_EQ(list.AppendItemAfter(nullptr, a), a);  // the only item of an empty list
  EXPECT_EQ(list.AppendItemAfter(nullptr, b), nullptr);  // null after on a non-empty list
  EXPECT_EQ(list.AppendItemAfter(a, nullptr), nullptr);
  // The refused append left b loose, so it can still be linked; it lands in front of a and becomes
  // item 0.
  EXPECT_EQ(list.InsertItemBefore(a, b), b);
  EXPECT_EQ(list.GetItem(0), b);
  EXPECT_EQ(list.GetItem(1), a);
  EXPECT_EQ(list.GetTail(), a);
  EXPECT_EQ(list.AppendAfterTail(a), nullptr);  // already linked
  CQbxSingleLinkQueueItem* c = list.AppendItem();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_EQ(list.GetItem(3), nullptr);
  EXPECT_TRUE(list.FindItem(c));
  EXPECT_FALSE(list.FindItem(nullptr));

  // An item of another list is neither removed nor linked after.
  CQbxSingleLinkQueue other;
  CQbxSingleLinkQueueItem* foreign = other.AppendItem();
  EXPECT_FALSE(list.RemoveItem(foreign));
  EXPECT_FALSE(list.DeleteItem(foreign));
  // Refused below because its neighbour is in another list, so it stays loose and the test must
  // delete it at the end.
  auto* loose = new CQbxSingleLinkQueueItem;
  EXPECT_EQ(list.AppendItemAfter(foreign, loose), nullptr);
  EXPECT_EQ(other.GetCount(), 1);
  EXPECT_EQ(list.GetCount(), 3);

  // A removed item belongs to the caller and may be linked again.
  EXPECT_EQ(list.RemoveItem(1), a);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.AppendAfterTail(a), a);
  EXPECT_EQ(list.GetTail(), a);
  EXPECT_EQ(list.RemoveItem(7), nullptr);
  // Deleting destroys the item, unlike RemoveItem, which hands it back; b is gone after this line
  // and must not be used again.
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_FALSE(list.DeleteItem(5));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Free());
  EXPECT_EQ(list.GetCount(), 0);
  delete loose;
}

// The only item of a list has no neighbours, yet belongs to that list:
// linking it into a second list would make both own it (a double free).
TEST(QbxSingleLinkQueueTest, RefusesTheOnlyItemOfAnotherList) {
  CQbxSingleLinkQueue other;
  CQbxSingleLinkQueueItem* sole = other.AppendItem();
  ASSERT_NE(sole, nullptr);

  CQbxSingleLinkQueue empty;
  EXPECT_EQ(empty.AppendItemAfter(nullptr, sole), nullptr);
  // A null neighbour is accepted for a loose item on an empty list, so the refusal here comes from
  // the item's owner and not from the null.
  EXPECT_EQ(empty.InsertItemBefore(nullptr, sole), nullptr);
  EXPECT_EQ(empty.AppendAfterTail(sole), nullptr);
  EXPECT_EQ(empty.GetCount(), 0);

  CQbxSingleLinkQueue list;
  CQbxSingleLinkQueueItem* mine = list.AppendItem();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(list.AppendItemAfter(mine, sole), nullptr);
  EXPECT_EQ(list.InsertItemBefore(mine, sole), nullptr);
  EXPECT_EQ(list.GetCount(), 1);

  // The other list still has it alone and grows on its own.
  ASSERT_NE(other.AppendItem(), nullptr);
  EXPECT_EQ(other.GetCount(), 2);
  EXPECT_EQ(other.GetItem(0), sole);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetTail(), mine);

  // Taken out, it is the caller's and may go anywhere.
  ASSERT_TRUE(other.RemoveItem(sole));
  EXPECT_EQ(empty.AppendItemAfter(nullptr, sole), sole);
  // Ownership moved with the successful link one line up, so the item is refused again although
  // its first list no longer has it.
  EXPECT_EQ(list.AppendItemAfter(mine, sole), nullptr);  // now empty's
  EXPECT_EQ(empty.GetCount(), 1);
}

// Assigning to an item in a list copies the bytes and leaves the list whole.
TEST(QbxSingleLinkQueueTest, AssigningALinkedItemKeepsTheList) {
  CQbxSingleLinkQueue list;
  CQbxSingleLinkQueueItem* a = list.AppendItem();
  CQbxSingleLinkQueueItem* b = list.AppendItem();
  CQbxSingleLinkQueueItem* c = list.AppendItem();
  ASSERT_TRUE(a && b && c);
  CQbxSingleLinkQueueItem source;
  ASSERT_TRUE(source.SetData("new"));
  *b = source;
  EXPECT_STREQ(static_cast<const char*>(b->GetData()), "new");
  // Had the assignment copied the source's empty links too, the chain would end at b: the count
  // would be 2 and c would be lost.
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(2), c);
}

// Checks what an item reports about its bytes and that a copy has a buffer of its own.
TEST(QbxSingleLinkQueueTest, ItemsOwnTheirBytes) {
  CQbxSingleLinkQueueItem item;
  int32_t size = -1;
  // A new item already has a buffer, though none of it is in use; size starts at -1 to prove that
  // GetData writes it.
  EXPECT_NE(item.GetData(&size), nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_TRUE(item.SetData("abcdef"));
  EXPECT_STREQ(static_cast<const char*>(item.GetData(&size)), "abcdef");
  // Six letters and the terminating zero, which SetData counts when no length is given.
  EXPECT_EQ(size, 7);
  EXPECT_TRUE(item.SetData("\x01\x02\x03", 3));
  // The refused null must leave the three bytes in place: the copy made below still finds them.
  EXPECT_FALSE(item.SetData(static_cast<const char*>(nullptr)));
  CQbxSingleLinkQueueItem copy;
  copy = item;
  EXPECT_NE(copy.GetData(), item.GetData());
  EXPECT_EQ(std::memcmp(copy.GetData(&size), "\x01\x02\x03", 3), 0);
  EXPECT_EQ(size, 3);
}

TEST(QbxSingleLinkQueueTest, AssignmentCopiesEveryItem) {
  CQbxStringLinkQueue a = Make({"x", "y"});
  CQbxSingleLinkQueue b;
  b = a;
  ASSERT_EQ(b.GetCount(), 2);
  // The text list's own GetItem gives the text, so the base class is named to reach the item and
  // compare buffer addresses.
  EXPECT_NE(b.GetItem(0)->GetData(), a.CQbxSingleLinkQueue::GetItem(0)->GetData());
  a.SetItem(0, "changed");
  EXPECT_STREQ(static_cast<const char*>(b.GetItem(0)->GetData()), "x");
  // Self-assignment must not free the items before copying them, which would leave the list empty.
  b = b;
  EXPECT_EQ(b.GetCount(), 2);
}

// Writes an address as the dumps do, in 16 upper-case hex digits with leading zeros, so null is
// sixteen zeros.
std::string PointerText(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

// Addresses differ from run to run, so the expected dumps are put together from the live pointers.
TEST(QbxSingleLinkQueueTest, DumpFormats) {
  CQbxSingleLinkQueue list;
  EXPECT_STREQ(list.Dump(false), "QueueItems:0\r\n");
  CQbxSingleLinkQueueItem* first = list.AppendItem();
  CQbxSingleLinkQueueItem* second = list.AppendItem();
  // Two letters and their zero use 3 bytes of a 4-byte buffer, which is why the dump shows two
  // different sizes.
  second->SetData("ab");
  // 3918352436 is zlib.crc32(b"ab\0\0"), the whole 4-byte block.
  const std::string secondDump = "Prev=" + PointerText(first) + " Next=0000000000000000 this=" +
                                 PointerText(second) + " Value={Pointer:" + PointerText(second->GetData()) +
                                 "\r\nCurrent Size:3\r\nBuffer Size:4\r\nCRC32:3918352436}";
  EXPECT_EQ(std::string(second->Dump(false)), secondDump);
  // The list's dump is checked at both ends: its start up to the first item's buffer pointer, and
  // its end with the whole second item.
  const std::string dump = list.Dump(false);
  EXPECT_EQ(dump.rfind("QueueItems:2\r\n0:Prev=0000000000000000 Next=" + PointerText(second) + " this=" +
                           PointerText(first) + " Value={Pointer:",
                       0),
            0u)
      << dump;
  // The 4 extra characters are the index and colon in front of the item and the line break after
  // it.
  EXPECT_EQ(dump.substr(dump.size() - secondDump.size() - 4), "1:" + secondDump + "\r\n");
}

// The list grows as b, a b, a b d, a b c d, a b c d e; the refused calls in between must add
// nothing.
TEST(QbxStringLinkQueueTest, InsertingAndReading) {
  CQbxStringLinkQueue list;
  EXPECT_EQ(list.AppendItemAfter(0, "x"), nullptr);  // no item 0
  EXPECT_STREQ(list.AppendItemAfter(-1, "b"), "b");
  EXPECT_EQ(list.AppendItemAfter(-1, "x"), nullptr);  // -1 only into an empty list
  EXPECT_STREQ(list.InsertItemBefore(0, "a"), "a");
  EXPECT_STREQ(list.AppendItem("d"), "d");
  EXPECT_STREQ(list.AppendItemAfter(1, "c"), "c");
  EXPECT_STREQ(list.AppendAfterTail("e"), "e");
  EXPECT_EQ(list.AppendItem(nullptr), nullptr);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(list.GetItem(-1), nullptr);
  EXPECT_EQ(list.GetItem(5), nullptr);
  EXPECT_STREQ(list.SetItem(4, "五"), "五");
  EXPECT_EQ(list.SetItem(5, "x"), nullptr);
  EXPECT_TRUE(list.Clear());
  EXPECT_EQ(list.GetCount(), 0);
}

// The texts of a range are joined without separators, and both ends belong to it.
TEST(QbxStringLinkQueueTest, RangeText) {
  CQbxStringLinkQueue list = Make({"a", "b", "c"});
  struct Case {
    int first, last;
    const char* text;
  };
  // A last index of -1 means the last item, but -2 does not count from the end and gives nothing.
  // The range -5 to 99 is cut to 0 to 2; reversed ranges and a start past the end give an empty
  // text.
  const Case cases[] = {{1, -1, "bc"}, {-5, 99, "abc"}, {0, 0, "a"}, {2, 1, ""}, {3, -1, ""}, {0, -2, ""}};
  for (const Case& c : cases) EXPECT_STREQ(list.GetRangeText(c.first, c.last), c.text) << c.first << "," << c.last;
  CQbxStringLinkQueue empty;
  EXPECT_STREQ(empty.GetRangeText(0, -1), "");
}

TEST(QbxStringLinkQueueTest, AssignmentAndDump) {
  CQbxStringLinkQueue a = Make({"one", "二"});
  CQbxStringLinkQueue b;
  // Gives b a result text of its own before the assignment, which must still leave it with exactly
  // a's items.
  b.ReturnString("own");
  b = a;
  EXPECT_EQ(Texts(b), Texts(a));
  a.SetItem(0, "changed");
  EXPECT_STREQ(b.GetItem(0), "one");
  EXPECT_STREQ(b.Dump(false), "StringQueueItems:2\r\n0:one\r\n1:二\r\n");
  // Catches the message boxes, so that Dump(true) can be checked without anyone closing a window.
  tirrel::test::BoxRecorder boxes;
  b.Dump(true);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "StringQueueItems:2\r\n0:one\r\n1:二\r\n");
}

// The first two results concern only the character at the start of the text, the third the whole
// text; literals are GBK, where a Chinese character takes two bytes.
TEST(QbxStringLinkQueueTest, BlankTests) {
  struct Case {
    const char* text;
    bool crlf;
    bool blank, twoBytes, blankRest;
  };
  // The pair \r\n counts as one two-byte character and is blank only with crlf, while a lone \r is
  // blank even without it. An empty text has no blank character yet is a blank string, and the
  // lead byte A1 without a second byte is neither blank nor double.
  const Case cases[] = {
      {"　x", false, true, true, false},   {"\r\n", true, true, true, true}, {"\r\n", false, false, true, false},
      {"\r中", false, true, false, false}, {" \t ", false, true, false, true}, {"中", false, false, true, false},
      {"", false, false, false, true},     {"\xA1", false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CQbxStringLinkQueue::IsBlankChar(c.text, c.crlf), c.blank) << tirrel::test::Hex(c.text);
    EXPECT_EQ(CQbxStringLinkQueue::IsDoubleChar(c.text), c.twoBytes) << tirrel::test::Hex(c.text);
    EXPECT_EQ(CQbxStringLinkQueue::IsBlankString(c.text, c.crlf), c.blankRest) << tirrel::test::Hex(c.text);
  }
}

// Left and right trimming stop at the first character that is not blank; the middle trim removes
// blanks inside the text and keeps those at its edges.
TEST(QbxStringLinkQueueTest, Trimming) {
  enum Op { kLeft, kRight, kMid, kAll, kNone, kOnlyMid };
  struct Case {
    Op op;
    const char* text;
    bool crlf;
    const char* result;
  };
  // Without crlf a line break stops the right trim, so the space before it stays too. In the
  // middle trim a leading line break and the space after it both count as the edge: "\r\n a b"
  // gives "\r\n ab", with only the inner space gone.
  const Case cases[] = {
      {kLeft, " 中文", false, "中文"},
      {kLeft, "\r\n中", false, "\r\n中"},
      {kLeft, "\r\n中", true, "中"},
      {kLeft, "\r中", false, "中"},
      {kLeft, "\r中", true, "中"},
      {kLeft, "　　ab ", false, "ab "},
      {kRight, "中文 \r\n", true, "中文"},
      {kRight, "中文 \r\n", false, "中文 \r\n"},
      {kRight, "中文　 ", false, "中文"},
      {kRight, "   ", true, ""},
      {kMid, " a b　c ", false, " abc "},
      {kMid, "a\r\nb", false, "a\r\nb"},
      {kMid, "a\r\nb", true, "ab"},
      {kMid, "\r\n a b", false, "\r\n ab"},
      {kAll, "　 中 文　\r\n", true, "中文"},
      {kNone, " a b ", true, " a b "},
      {kOnlyMid, " a b ", true, " ab "},
      {kAll, "", true, ""},
      {kAll, nullptr, true, ""},
      // A lead byte at the very end stays a byte of its own.
      {kAll, "a \xB0", true, "a\xB0"},
  };
  // One list serves all cases, so a longer result from one case must not show up in the next.
  CQbxStringLinkQueue list;
  for (const Case& c : cases) {
    const char* r = nullptr;
    switch (c.op) {
      case kLeft: r = list.TrimBlankLeft(c.text, c.crlf); break;
      case kRight: r = list.TrimBlankRight(c.text, c.crlf); break;
      case kMid: r = list.TrimBlankMid(c.text, c.crlf); break;
      case kAll: r = list.TrimBlankAll(c.text, c.crlf); break;
      // The three flags are left, middle and right; with all of them false the text comes back
      // unchanged.
      case kNone: r = list.TrimBlank(c.text, c.crlf, false, false, false); break;
      case kOnlyMid: r = list.TrimBlank(c.text, c.crlf, false, true, false); break;
    }
    ASSERT_NE(r, nullptr);
    // Compared as hex, so that a mismatch inside a two-byte character can be read in the failure
    // message.
    EXPECT_EQ(tirrel::test::Hex(r), tirrel::test::Hex(c.result))
        << c.op << " " << (c.text ? tirrel::test::Hex(c.text) : "null");
  }
  // The list's own result text as the argument.
  const char* first = list.TrimBlankLeft("  x y  ", false);
  // The argument lies in the text this call is about to replace: "x y  " must be read in full
  // before "xy" is stored.
  EXPECT_STREQ(list.TrimBlankAll(first, false), "xy");
}

// All four results come in a single box, and the stars show which blanks each trim left at the
// edges.
TEST(QbxTestBaseDllTest, SelfTestShowsTheFourTrims) {
  tirrel::test::BoxRecorder boxes;
  EXPECT_EQ(CQbxTestBaseDLL::MainTest(nullptr, nullptr, nullptr, 0), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text,
            "Left=*Ａ要　工　　　\r\n苛  *\r\n"
            "Mid=*　　　　Ａ要工苛  *\r\n"
            "Right=*　　　　Ａ要　工　　　\r\n苛*\r\n"
            "All=*Ａ要工苛*");
}

// The GBK literals of these tests are the bytes Python's gbk codec makes.
TEST(QbxStringLinkQueueTest, LiteralsAreGbk) {
  std::string out;
  // The script stays UTF-8; only narrow literals are GBK.
  const std::string script =
      reinterpret_cast<const char*>(u8"print('　Ａ要苛'.encode('gbk').hex().upper(), end='')");
  // Python encodes the same characters on its own, so a build that reads narrow literals in
  // another charset fails here and explains failures in the GBK cases above.
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", script}, &out), 0);
  EXPECT_EQ(out, tirrel::test::Hex("　Ａ要苛"));
}

// Names match without regard to case or outer blanks, so each spelling of "name" here finds the
// same pair.
TEST(QbxNameStringQueueTest, PairsByStandardName) {
  CQbxNameStringQueue list;
  EXPECT_TRUE(list.SetValue(" Name ", "1"));
  EXPECT_TRUE(list.SetValue("NAME", "2"));
  EXPECT_EQ(list.GetCount(), 1);
  // Setting an existing pair also takes over the new spelling of its name.
  EXPECT_STREQ(list.GetItemName(0), "NAME");
  EXPECT_STREQ(list.GetValue("name"), "2");
  EXPECT_STREQ(list.GetValue("\tname\r\n"), "2");
  // A null value is stored as an empty text, which stays distinct from a missing name, for which
  // GetValue gives null.
  EXPECT_TRUE(list.SetValue("路径", nullptr));
  EXPECT_STREQ(list.GetValue("路径"), "");
  EXPECT_EQ(list.GetValue("missing"), nullptr);
  EXPECT_EQ(list.FindItem("路径"), 1);
  EXPECT_EQ(list.FindItem("missing"), -1);
  EXPECT_EQ(list.GetItemName(2), nullptr);
  EXPECT_EQ(list.GetItemValue(-1), nullptr);
  EXPECT_STREQ(list.Dump(false), "Items=2\r\nItem0={NAME,2}\r\nItem1={路径,}\r\n");

  CQbxNameStringQueue copy;
  copy = list;
  list.SetValue("name", "3");
  EXPECT_STREQ(copy.GetValue("NAME"), "2");
}

// Fixes the bytes of one stored pair, which code that reads such a block relies on.
TEST(QbxNameStringQueueTest, RecordLayout) {
  CQbxMemoryPtr block;
  ASSERT_TRUE(CQbxNameStringQueue::SetValue(block, "ab", "xyz"));
  // The 13 bytes besides name and value are two 4-byte lengths, one zero after the name and four
  // after the value.
  ASSERT_EQ(block.GetMaxSize(), 2 + 3 + 13);
  const std::string bytes(static_cast<const char*>(block.GetBuffer()), 18);
  // The length 18 is passed because the record has zeros inside, where a plain literal would be
  // cut off.
  EXPECT_EQ(bytes, std::string("\x02\0\0\0\x03\0\0\0ab\0xyz\0\0\0\0", 18));
  // Only the outer blanks go; the space between a and b and the letter case stay.
  EXPECT_STREQ(CQbxNameStringQueue::StandNameString(" \t\v\fa b\r\n"), "a b");
  EXPECT_STREQ(CQbxNameStringQueue::StandNameString(nullptr), "");
}

TEST(QbxArgumentsListTest, ArgumentsAndDump) {
  CQbxArgumentsList args;
  EXPECT_EQ(args.GetID(), 0);
  EXPECT_STREQ(args.GetName(), "");
  // Setting item 2 of an empty list first fills items 0 and 1 with empty texts, so the count
  // becomes 3.
  EXPECT_STREQ(args.SetItem(2, "t"), "t");
  EXPECT_EQ(args.GetCount(), 3);
  EXPECT_STREQ(args.GetItem(0), "");
  EXPECT_STREQ(args.GetItem(1), "");
  // Reading past the end gives null and, unlike SetItem, adds no items.
  EXPECT_EQ(args.GetItem(3), nullptr);
  EXPECT_EQ(args.SetItem(-1, "x"), nullptr);
  EXPECT_TRUE(args.AppendItem("四"));
  EXPECT_STREQ(args.SetName("字体"), "字体");
  EXPECT_EQ(args.SetID(7), 7);
  EXPECT_STREQ(args.Dump(false),
               "Name=字体 ID=7\r\nArgumes:\r\nStringQueueItems:4\r\n0:\r\n1:\r\n2:t\r\n3:四\r\n");
  CQbxArgumentsList copy;
  copy = args;
  // The copy's items, name and ID must not follow these later changes to the original.
  args.SetItem(0, "changed");
  args.SetName("other");
  EXPECT_STREQ(copy.GetItem(0), "");
  EXPECT_STREQ(copy.GetName(), "字体");
  EXPECT_EQ(copy.GetID(), 7);
}

TEST(QbxMultiLineTextTest, Lines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  // Only the pair \r\n parts lines; a lone \r or \n stays in the text. A pair at the very end
  // closes its line and starts no further one, so "\r\n" is one empty line and an empty text has
  // none.
  const Case cases[] = {
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"a\nb", {"a\nb"}},
      {"a\rb\r\nc", {"a\rb", "c"}},
      {"\r\n", {""}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {nullptr, {}},
      {"中文\r\n行", {"中文", "行"}},
  };
  for (const Case& c : cases) {
    CQbxMultiLineText text;
    // Older lines are put in first, so any that outlive the second SetData make the comparison
    // fail, also for null and empty texts.
    EXPECT_TRUE(text.SetData("old\r\nlines"));
    EXPECT_TRUE(text.SetData(c.text));
    std::vector<std::string> lines;
    for (int i = 0; i < text.GetCount(); ++i) lines.push_back(text.GetItem(i));
    EXPECT_EQ(lines, c.lines) << (c.text ? c.text : "null");
    EXPECT_EQ(text.GetItem(text.GetCount()), nullptr);
  }
  CQbxMultiLineText a, b;
  a.SetData("x\r\ny");
  b = a;
  a.SetData("z");
  EXPECT_EQ(b.GetCount(), 2);
  EXPECT_STREQ(b.Dump(false), "StringQueueItems:2\r\n0:x\r\n1:y\r\n");
}

TEST(QbxNameVariablesTest, ListsAndSlots) {
  SNameVariablesList* list = CQbxNameVariables::AllocateList(3);
  ASSERT_NE(list, nullptr);
  // A smaller request is raised to 10 slots.
  EXPECT_EQ(list->capacity, 10);
  EXPECT_EQ(list->count, 0);
  SNameVariablesList* kept = list;
  // The list already has room for 5, so it must stay the same block with its capacity of 10.
  EXPECT_TRUE(CQbxNameVariables::Allocate(list, 5));
  EXPECT_EQ(list, kept);
  EXPECT_TRUE(CQbxNameVariables::Allocate(list, 10));
  EXPECT_NE(list, nullptr);
  EXPECT_EQ(list->capacity, 10);
  // Above the present capacity the list grows to exactly the size asked for.
  EXPECT_TRUE(CQbxNameVariables::Allocate(list, 200));
  EXPECT_EQ(list->capacity, 200);

  CQbxNameVariables names;
  EXPECT_EQ(names.FindItem("a"), -1);
  // 25 names go past the minimum of 10 slots, so the object's own list has to grow and keep its
  // entries in order.
  for (int i = 0; i < 25; ++i) EXPECT_TRUE(names.SetNameValue(("n" + std::to_string(i)).c_str(), "v"));
  // Matches n3 without regard to case and changes that slot in place, so n24 is still at index 24.
  EXPECT_TRUE(names.SetNameValue("N3", "new"));
  EXPECT_EQ(names.FindItem("n3"), 3);
  EXPECT_EQ(names.FindItem("n24"), 24);
  EXPECT_FALSE(names.SetNameValue(nullptr, "x"));

  // A given list is filled but never grown.
  SNameVariablesList* small = CQbxNameVariables::AllocateList(0);
  // Asking for 0 also gives 10 slots: these ten names fill them, and the eleventh is refused.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(names.SetNameValue(std::to_string(i).c_str(), "v", small));
  EXPECT_FALSE(names.SetNameValue("extra", "v", small));
  EXPECT_EQ(names.FindItem("9", small), 9);

  CQbxNameVariables copy;
  copy = names;
  EXPECT_EQ(copy.FindItem("N24"), 24);
  EXPECT_TRUE(CQbxNameVariables::Free(small));
  // Free also sets the caller's pointer to null, so the released list cannot be reached through
  // it.
  EXPECT_EQ(small, nullptr);
  EXPECT_TRUE(CQbxNameVariables::Free(list));
}

}  // namespace
