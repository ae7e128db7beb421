// CQbxMarkRuleTextLine: one rule line of the web-page grader,
//
//   &2.0 R::Document()->R::PageSetup(a=b) Test(PageSize=30) //TEST
//
// an optional weight ("&" directly followed by a number) or macro head
// ("{#MacroItem:Font Index=3 Mark=2.5#}"), a chain of ranges (a range key,
// a name and a parenthesised argument text, joined by "->"), function items
// (a name and a parenthesised argument text) and a note after "//" (found
// inside quotes too). Blanks, commas and tabs separate the parts; names and
// arguments are kept as written. Inside a quoted part of the arguments a
// ")" does not end them and \" does not end the quote; a quote that is
// never closed runs to the end of the line and gets its closing quote.
//
// A line holds at most 10 ranges and 10 functions; further ones are parsed
// over and dropped. A malformed line is parsed as far as it goes: an
// unknown first word is a function, a missing "(" gives an item without
// arguments.
//
// The head and the items point into the line's own copy of the text and
// stay valid until the next SetValue or the line's end. Range keys are
// matched through CQbxStringCompare, whose process-wide delimiter set must
// be ";" while lines are parsed. Texts are GBK; a null text counts as "".
#pragma once

#include <cstdint>

#include "base/lextorn/lextorn_export.h"
#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/qbx_string_link_queue.h"

// The head of a line.
struct SLineMark {
  double Mark;       // the weight; 0 when none is written
  int Index;         // the index of a macro head; 0 otherwise
  const char* Note;  // the text after "//", "" when there is none
};

// One range or function item.
struct SRangeFuncItem {
  const char* name;       // as written, up to the "("
  const char* arguments;  // between the parentheses, "" when there are none
};

class LEXTORN_API CQbxMarkRuleTextLine {
 public:
  enum { kMaxItems = 10 };

  CQbxMarkRuleTextLine();  // no buffer, no items, Mark 0, Index 0, Note ""
  CQbxMarkRuleTextLine(const CQbxMarkRuleTextLine& other);
  ~CQbxMarkRuleTextLine();
  // The copy gets its own buffer; its head and items point into it at the
  // same places.
  CQbxMarkRuleTextLine& operator=(const CQbxMarkRuleTextLine& other);

  // Parses the line; false only when no line buffer can be had (the line
  // then stays empty).
  bool SetValue(const char* line);

  const SLineMark* GetLineMarkPtr() const;
  int GetRangeCount() const;
  int GetFunctionCount() const;
  const SRangeFuncItem* GetRangeItem(int index) const;     // null out of range
  const SRangeFuncItem* GetFunctionItem(int index) const;  // null out of range

  // "位::;Range::;R::;位围::;围::;Rang::", matched without regard to ASCII
  // case, the longest matching key first.
  static const char* GetRangeKeys();
  // " ;,;\t": blank, comma and tab.
  static const char* GetArgumentsDeliChars();
  // Empties the list and appends the items of the argument text, cut at
  // blanks, commas and tabs outside double quotes (a quoted part runs to
  // the next double quote and keeps its quotes), each trimmed at both ends,
  // empty ones dropped; the number of items.
  static int SpliteArgument(CQbxStringLinkQueue& list, const char* text);

  // "Index=%d Mark=%.2f Note=%s\r\n", "\r\n RangeCount:%d", per range
  // "\r\n  Index(%02d): Name={%s} Arguments={%s}" from 1, then the same for
  // the functions after "\r\n FunctionCount:%d"; pooled; also shown in a
  // message box when show is true.
  const char* Dump(bool show);

 protected:
  // Releases the buffer and empties the line as the constructor does.
  void Clear();

 private:
  char* ParseRanges(char* p);
  char* ParseFunctions(char* p);
  void CopyFrom(const CQbxMarkRuleTextLine& other);

  SLineMark m_LineMark;
  SRangeFuncItem m_Ranges[kMaxItems];
  SRangeFuncItem m_Functions[kMaxItems];
  int32_t m_RangeCount;
  int32_t m_FunctionCount;
  CQbxMemoryPtr m_Buffer;
};
