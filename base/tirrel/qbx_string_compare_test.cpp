// Matching texts against lists of alternatives.
#include "base/tirrel/qbx_string_compare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores the process-wide delimiters after a test that changes them.
struct DelimiterGuard {
  // The delimiter set outlives a test, so one left changed would alter how later tests split their
  // lists. A destructor also runs when a test returns early.
  ~DelimiterGuard() { CQbxStringCompare::SetDeliChars(";"); }
};

// Checks whole and prefix matching through the static overload, including null and empty arguments
// on either side.
TEST(QbxStringCompareTest, EqlOneString) {
  // The expected length 6 for "位围::" counts bytes: two for each Chinese character in GBK plus the
  // two colons.
  const char* kRanges = "位::;Range::;R::;位围::;围::;Rang::";
  struct Case {
    const char* text;
    const char* list;
    bool whole, caseSensitive;
    bool result;
    int length;  // -1: not checked
  };
  // "abcd" must report 3 although "a" is written first, because the longest piece is tried first.
  // The list "a;" ends in an empty piece, which equals an empty text as a whole but never matches
  // as a beginning.
  const Case cases[] = {
      {"Range::Document", kRanges, false, false, true, 7},
      {"range::x", kRanges, false, true, false, -1},
      {"位围::x", kRanges, false, true, true, 6},
      {"abcd", "a;abc;ab", false, false, true, 3},
      {"TRUE", "true;T", true, false, true, 4},
      {"t", "true;T", true, false, true, 1},
      {"tr", "true;T", true, false, false, -1},
      {"t", "true;T", true, true, false, -1},
      {"", "a;", true, false, true, 0},
      {"", "a;", false, false, false, -1},
      {"xa", "a", false, false, false, -1},  // found, but not at the start
      {"a", nullptr, true, false, false, -1},
      {nullptr, "a;", true, false, true, 0},
      {"ab", "ab;a", true, false, true, 2},
  };
  for (const Case& c : cases) {
    // No match can yield -99, so a length that was never written shows up.
    int length = -99;
    EXPECT_EQ(CQbxStringCompare::EqlOneString(c.text, c.list, c.whole, c.caseSensitive, &length), c.result)
        << (c.text ? c.text : "null") << " / " << (c.list ? c.list : "null");
    // Rows that fail are marked -1, since the length then is not that of a match: "xa" against "a"
    // leaves 2, the length of the text.
    if (c.length >= 0) {
      EXPECT_EQ(length, c.length) << (c.text ? c.text : "null");
    }
    // The second call leaves out the length pointer and must decide the same.
    EXPECT_EQ(CQbxStringCompare::EqlOneString(c.text, c.list, c.whole, c.caseSensitive), c.result);
  }
}

TEST(QbxStringCompareTest, FindOneString) {
  struct Case {
    const char* text;
    const char* list;
    bool caseSensitive;
    bool result;
    int position, length;
  };
  // In "文本中文" the shorter "文" wins because it occurs at byte 0, while "中文" begins only at byte 4.
  // In "xxABC" regard to case rules out "abc", so "B" at position 3 is the first match.
  const Case cases[] = {
      {"abcd", "c;bc", true, true, 1, 2},   // position 1 comes before position 2
      {"abcd", "bc;abcd", true, true, 0, 4},
      {"xxABC", "abc;b", false, true, 2, 3},
      {"xxABC", "abc;B", true, true, 3, 1},
      {"abc", ";", true, false, -1, 0},     // empty alternatives never match
      {"", "a", true, false, -1, 0},
      {"ab", "abc", true, false, -1, 0},    // no reading past the text
      {"文本中文", "中文;文", true, true, 0, 2},
      {nullptr, "a", true, false, -1, 0},
  };
  for (const Case& c : cases) {
    // Both start at 99, so the -1 and 0 of a failed search must really have been written.
    int position = 99, length = 99;
    EXPECT_EQ(CQbxStringCompare::FindOneString(c.text, c.list, c.caseSensitive, &position, &length), c.result)
        << (c.text ? c.text : "null") << " / " << c.list;
    EXPECT_EQ(position, c.position) << (c.text ? c.text : "null");
    EXPECT_EQ(length, c.length) << (c.text ? c.text : "null");
  }
  // A matcher that was never given a list has no pieces, and the search must fail without touching
  // its table.
  CQbxStringCompare matcher;
  EXPECT_FALSE(matcher.FindOneString("abc", true));
}

TEST(QbxStringCompareTest, SplittingAndDelimiters) {
  // Needed because this test ends with an empty delimiter set.
  DelimiterGuard guard;
  CQbxStringCompare matcher;
  // Two neighbouring delimiters enclose an empty piece, which counts and keeps its index.
  EXPECT_EQ(matcher.SetMultiString("a;;b"), 3);
  EXPECT_STREQ(matcher.GetItem(0), "a");
  EXPECT_STREQ(matcher.GetItem(1), "");
  EXPECT_STREQ(matcher.GetItem(2), "b");
  // One index past the end and one before the start both give an empty text, not null.
  EXPECT_STREQ(matcher.GetItem(3), "");
  EXPECT_STREQ(matcher.GetItem(-1), "");
  EXPECT_EQ(matcher.SetMultiString(";a"), 2);
  EXPECT_EQ(matcher.SetMultiString("a;"), 2);
  // Null also drops the list set just before.
  EXPECT_EQ(matcher.SetMultiString(nullptr), 0);
  EXPECT_EQ(CQbxStringCompare::GetStrings("a;b;c"), 3);
  // An empty text is still one piece; only null has none.
  EXPECT_EQ(CQbxStringCompare::GetStrings(""), 1);
  EXPECT_EQ(CQbxStringCompare::GetStrings(nullptr), 0);

  EXPECT_STREQ(CQbxStringCompare::SetDeliChars(",;"), ",;");
  EXPECT_TRUE(CQbxStringCompare::IsDeliChar(','));
  // The terminator and the zero padding of the array must not count as delimiters.
  EXPECT_FALSE(CQbxStringCompare::IsDeliChar('\0'));
  EXPECT_EQ(matcher.SetMultiString("a,b;c"), 3);
  // The list is cut at the comma but joined with ";", whatever the current delimiters are.
  EXPECT_STREQ(matcher.GetMutliStringItem("x,y", -1), "x;y");
  // At most 31 delimiter bytes; the array stays terminated.
  const std::string many(40, '|');
  // Building a std::string from the result reads up to the terminator, so equality with 31
  // characters also shows that byte 32 is zero.
  EXPECT_EQ(std::string(CQbxStringCompare::SetDeliChars(many.c_str())), std::string(31, '|'));
  // Compares addresses, not texts: the getter hands out the shared array itself.
  EXPECT_EQ(CQbxStringCompare::GetDeliChars(), CQbxStringCompare::m_DeliChars);
  // With an empty set nothing separates, so "a;b" is one piece.
  CQbxStringCompare::SetDeliChars(nullptr);
  EXPECT_EQ(CQbxStringCompare::GetStrings("a;b"), 1);
}

TEST(QbxStringCompareTest, ItemsOfAnotherList) {
  CQbxStringCompare matcher;
  EXPECT_STREQ(matcher.GetMutliStringItem("中;en;x", 1), "en");
  EXPECT_STREQ(matcher.GetMutliStringItem("中;en;x", -1), "中;en;x");
  // Index 3 is the first one outside a list of three.
  EXPECT_STREQ(matcher.GetMutliStringItem("中;en;x", 3), "");
  EXPECT_STREQ(matcher.GetMutliStringItem(nullptr, -1), "");
}

TEST(QbxStringCompareTest, EqlMultiString) {
  int length = 0;
  // "甲" matches nothing, then "Bold" equals "BOLD" without regard to case, giving length 4; the
  // next check fails because case counts there.
  EXPECT_TRUE(CQbxStringCompare::EqlMultiString("甲;Bold", "粗体;BOLD", true, false, &length));
  EXPECT_EQ(length, 4);
  EXPECT_FALSE(CQbxStringCompare::EqlMultiString("甲;Bold", "粗体;BOLD", true, true));
  // "x" fails, then "abcd" begins with both pieces; "abc" is tried before "ab", so the length is
  // 3.
  EXPECT_TRUE(CQbxStringCompare::EqlMultiString("x;abcd", "ab;abc", false, true, &length));
  EXPECT_EQ(length, 3);
  EXPECT_FALSE(CQbxStringCompare::EqlMultiString(nullptr, "a", true, true));
}

TEST(QbxStringCompareTest, LeftRightInEqual) {
  enum Op { kLeft, kRight, kIn, kEql };
  struct Case {
    Op op;
    const char* text;
    const char* other;
    bool trim, ignoreCase, result;
  };
  // The same pair " a b c" and "ab" appears with and without trim, since only removing the inner
  // blanks makes it match. The last rows cover an ideographic space with CR LF as blanks, and null
  // as equal to an empty text.
  const Case cases[] = {
      {kRight, "文件.doc", ".DOC", false, true, true},
      {kRight, "文件.doc", ".DOC", false, false, false},
      {kRight, "a", "longer", false, true, false},
      {kLeft, " a b c", "ab", true, false, true},
      {kLeft, " a b c", "ab", false, false, false},
      {kLeft, "abc", "", false, false, true},
      {kIn, "x 中 文 y", "中文", true, false, true},
      {kIn, "Hello", "LL", false, true, true},
      {kIn, "Hello", "LL", false, false, false},
      {kEql, "　A\r\n", "a", true, true, true},
      {kEql, nullptr, "", false, false, true},
  };
  for (const Case& c : cases) {
    bool r = false;
    switch (c.op) {
      case kLeft: r = CQbxStringCompare::IsLeftString(c.text, c.other, c.trim, c.ignoreCase); break;
      case kRight: r = CQbxStringCompare::IsRightString(c.text, c.other, c.trim, c.ignoreCase); break;
      case kIn: r = CQbxStringCompare::IsInString(c.text, c.other, c.trim, c.ignoreCase); break;
      case kEql: r = CQbxStringCompare::IsEqlString(c.text, c.other, c.trim, c.ignoreCase); break;
    }
    EXPECT_EQ(r, c.result) << c.op << " " << (c.text ? c.text : "null") << " / " << c.other;
  }
}

TEST(QbxStringCompareTest, CopiesOwnTheirList) {
  CQbxStringCompare a;
  a.SetMultiString("甲;B");
  CQbxStringCompare b;
  b = a;
  // Splitting a new list in the source must not reach the copy, which would fail here if the two
  // shared a block or table.
  a.SetMultiString("other");
  EXPECT_STREQ(b.GetItem(0), "甲");
  EXPECT_STREQ(b.GetItem(1), "B");
  EXPECT_TRUE(b.EqlOneString("b", true, false));
  CQbxStringCompare c(b);
  // The same check for the copy constructor, this time with the source emptied.
  b.SetMultiString(nullptr);
  EXPECT_TRUE(c.EqlOneString("甲", true, true));
  // Assigning an object to itself must keep its list.
  c = c;
  EXPECT_STREQ(c.GetItem(1), "B");
}

TEST(QbxStringCompareTest, DumpFormat) {
  CQbxStringCompare matcher;
  matcher.SetMultiString("甲;B");
  // The pieces are numbered from 1 with two digits, although GetItem counts from 0.
  EXPECT_STREQ(matcher.Dump(false), "分隔符:{;}\r\n字符串个数:2\r\n字符串(01):{甲}\r\n字符串(02):{B}\r\n");
  CQbxStringCompare empty;
  EXPECT_STREQ(empty.Dump(false), "分隔符:{;}\r\n字符串个数:0\r\n");
}

}  // namespace
