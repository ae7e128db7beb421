/*
 * Parses a rule line in place. SetValue trims the text, copies it into m_Buffer, cuts off the
 * note, reads the head and then lets ParseRanges and ParseFunctions, in this order, write
 * terminators over the "(" and ")" that bound each part. Items are therefore plain pointers into
 * m_Buffer, or to kEmpty, and own nothing. Clear has to come before any filling, and a copy has to
 * move each pointer over to its own buffer.
 */
#include "base/lextorn/mark_rule_text_line.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "base/lextorn/argument_text.h"
#include "base/lextorn/mark_macro_key.h"
#include "base/lextorn/number_text.h"
#include "base/tirrel/qbx_data_convert.h"
#include "base/tirrel/qbx_string_compare.h"
#include "platform/text/gbk_scan.h"
#include "platform/ui/ui.h"

namespace {

// Items without arguments, and a line without note, point here.
const char kEmpty[] = "";

char* SkipDelimiters(char* p) {
  while (lextorn::IsArgumentDelimiter(*p)) ++p;
  return p;
}

// Length of the range key that begins p (the longest one), or 0.
int RangeKeyLength(const char* p) {
  int length = 0;
  // At the end of the text no key is looked up. The 0 returned there, and for a text without key,
  // is what ends the loop in ParseRanges.
  if (!*p || !CQbxStringCompare::EqlOneString(p, CQbxMarkRuleTextLine::GetRangeKeys(), false, false, &length)) return 0;
  return length;
}

// Cuts the argument text that begins at args (just behind "("): it runs to
// the first ")" outside double quotes. A quote that is never closed runs to
// the end of the line and gets its closing quote (the buffer has room).
// Returns where parsing goes on.
char* CutArgumentText(char* args) {
  char* q = args;
  bool quoted = false;
  while (*q) {
    if (quoted) {
      // Both bytes are passed over, so the quote stays open: in a="x\")" the ")" belongs to the
      // value. A backslash before anything else is an ordinary character.
      if (q[0] == '\\' && q[1] == '"') {
        q += 2;
        continue;
      }
      if (*q == '"') quoted = false;
    } else if (*q == '"') {
      quoted = true;
    } else if (*q == ')') {
      *q = '\0';
      return q + 1;
    }
    // Steps by whole GBK characters. The second byte of one can be 0x5C, the backslash, and going
    // byte by byte would take it and a following closing quote for an escaped quote.
    q += platform::text::CharBytes(q);
  }
  if (quoted) {
    // Overwrites the terminator and sets a new one behind it. If SetValue has cut a note here, the
    // two bytes are those of the former "//", so the note, which begins after them, stays whole.
    // The result points at the new terminator, where the callers stop.
    q[0] = '"';
    q[1] = '\0';
    return q + 1;
  }
  return q;
}

std::string FormatMark(double mark) {
  // The largest double has 309 digits before the point, so with sign, point and two decimals it
  // fits. to_chars ignores the locale, so the point stays a point.
  char text[400];
  auto result = std::to_chars(text, text + sizeof text, mark, std::chars_format::fixed, 2);
  return result.ec == std::errc() ? std::string(text, result.ptr) : std::string("0.00");
}

void AppendItems(std::string& text, const char* title, int count, const SRangeFuncItem* items) {
  text += std::string("\r\n ") + title + ":" + std::to_string(count);
  for (int i = 0; i < count; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", i + 1);
    text += std::string("\r\n  Index(") + number + "): Name={" + items[i].name + "} Arguments={" + items[i].arguments +
            "}";
  }
}

}  // namespace

CQbxMarkRuleTextLine::CQbxMarkRuleTextLine() { Clear(); }

CQbxMarkRuleTextLine::CQbxMarkRuleTextLine(const CQbxMarkRuleTextLine& other) {
  // The members have no initial values of their own, and CopyFrom returns early when memory is
  // short, so the empty state must be there first.
  Clear();
  CopyFrom(other);
}

CQbxMarkRuleTextLine::~CQbxMarkRuleTextLine() = default;

CQbxMarkRuleTextLine& CQbxMarkRuleTextLine::operator=(const CQbxMarkRuleTextLine& other) {
  // On self-assignment Clear would free the very text that is to be copied.
  if (this != &other) {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

// Expects a cleared object. The buffer is duplicated first, because the head and the items can
// only be moved over once the new address is known.
void CQbxMarkRuleTextLine::CopyFrom(const CQbxMarkRuleTextLine& other) {
  const char* theirs = static_cast<const char*>(other.m_Buffer.GetBuffer());
  int size = other.m_Buffer.GetMaxSize();
  char* mine = nullptr;
  if (theirs) {
    mine = static_cast<char*>(m_Buffer.SetNewSize(size, false));
    if (!mine) return;  // no memory: the copy stays empty
    // Copies the full size and not a C string: parsing has put terminators between the parts, and
    // a string copy would end at the first one.
    std::memcpy(mine, theirs, static_cast<std::size_t>(size));
  }
  auto rebase = [&](const char* p) -> const char* {
    std::less<const char*> before;
    // A pointer 3 bytes into their buffer becomes one 3 bytes into ours; one to kEmpty lies
    // outside and is kept. std::less orders unrelated pointers reliably, which the plain "<" does
    // not promise.
    if (theirs && !before(p, theirs) && before(p, theirs + size)) return mine + (p - theirs);
    return p;
  };
  m_LineMark.Mark = other.m_LineMark.Mark;
  m_LineMark.Index = other.m_LineMark.Index;
  m_LineMark.Note = rebase(other.m_LineMark.Note);
  m_RangeCount = other.m_RangeCount;
  m_FunctionCount = other.m_FunctionCount;
  for (int i = 0; i < kMaxItems; ++i) {
    m_Ranges[i] = {rebase(other.m_Ranges[i].name), rebase(other.m_Ranges[i].arguments)};
    m_Functions[i] = {rebase(other.m_Functions[i].name), rebase(other.m_Functions[i].arguments)};
  }
}

void CQbxMarkRuleTextLine::Clear() {
  // The items point into this buffer, so they are all reset to kEmpty below and none is left
  // pointing at released memory.
  m_Buffer.FreeBuffer();
  m_LineMark = {0.0, 0, kEmpty};
  for (int i = 0; i < kMaxItems; ++i) {
    m_Ranges[i] = {kEmpty, kEmpty};
    m_Functions[i] = {kEmpty, kEmpty};
  }
  m_RangeCount = 0;
  m_FunctionCount = 0;
}

bool CQbxMarkRuleTextLine::SetValue(const char* line) {
  // Comes first so that each failure below leaves an empty line. It also releases the old text
  // before line is read, so line must not be a pointer taken from this object's items.
  Clear();
  std::string left = CQbxDataConvert::TrimLeft(line ? line : "");
  std::string text = CQbxDataConvert::TrimRight(left.c_str());
  // Room for the terminator and for a closing quote that a line without
  // one gets.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - 4)) return false;
  char* buffer = static_cast<char*>(m_Buffer.SetNewSize(static_cast<int>(text.size()) + 4, false));
  if (!buffer) return false;
  std::memcpy(buffer, text.data(), text.size());

  // Done before anything else is parsed, so quotes play no part: F(a="x//y") leaves F(a="x to the
  // parser, which adds the closing quote, and the note is y").
  if (char* note = std::strstr(buffer, "//")) {
    m_LineMark.Note = note + 2;
    *note = '\0';
  }

  char* p = buffer;
  int behind = 0;
  // In "&2.0 R::a()" end stops at the blank, "2.0" is read as the weight and p goes on at "R". In
  // "& 3 F(x)" the weight is empty and gives 0, and "3 F" becomes a function name.
  if (*p == '&') {
    char* weight = p + 1;
    char* end = weight;
    while (*end && !lextorn::IsArgumentDelimiter(*end)) ++end;
    // Has to be noted before the terminator is written over the delimiter; without it p could step
    // past the end of the text for a line such as "&3".
    bool more = *end != '\0';
    *end = '\0';
    m_LineMark.Mark = lextorn::ReadReal(weight);
    p = more ? end + 1 : end;
  } else if (CQbxMarkMacroKey::EqlMacroKey(p, &behind)) {
    CQbxMarkMacroKey head;
    head.SetValuesString(p);
    m_LineMark.Index = lextorn::ReadLong(head.GetArgumentValue("Index"));
    m_LineMark.Mark = lextorn::ReadReal(head.GetArgumentValue("Mark"));
    p += behind;
  }

  // Range keys are only recognised exactly at p, so blanks behind the head must go first. Whatever
  // ParseRanges does not take is left to ParseFunctions.
  p = ParseRanges(SkipDelimiters(p));
  ParseFunctions(p);
  return true;
}

char* CQbxMarkRuleTextLine::ParseRanges(char* p) {
  // For "R::a(1)->F(2)" the first round stores a with 1 and steps over "->"; "F" begins with no
  // key, so the loop ends and F is left as a function.
  for (int key = RangeKeyLength(p); key > 0; key = RangeKeyLength(p)) {
    SRangeFuncItem item = {p + key, kEmpty};
    // The name is everything up to the "(", blanks included. A byte search will do for GBK, whose
    // second bytes start at 0x40, above "(".
    char* open = std::strchr(p + key, '(');
    if (!open) {
      // Without "(" the rest of the line is the name, and returning its end leaves no functions.
      if (m_RangeCount < kMaxItems) m_Ranges[m_RangeCount++] = item;
      return p + std::strlen(p);
    }
    *open = '\0';
    item.arguments = open + 1;
    // Skipping delimiters here allows blanks in front of "->", though not behind it.
    p = SkipDelimiters(CutArgumentText(open + 1));
    // A range beyond the tenth is still cut and passed over, so that the functions behind it are
    // found at the right place.
    if (m_RangeCount < kMaxItems) m_Ranges[m_RangeCount++] = item;
    if (p[0] != '-' || p[1] != '>') break;
    p += 2;  // a blank behind "->" ends the chain: the rest are functions
  }
  return p;
}

char* CQbxMarkRuleTextLine::ParseFunctions(char* p) {
  // Each round ends behind a ")" or at the end of the text, so no delimiter is needed between
  // items: "F(1)G(2)" gives two. Without a further "(" the whole rest, blanks included, is one
  // name.
  for (p = SkipDelimiters(p); *p; p = SkipDelimiters(p)) {
    SRangeFuncItem item = {p, kEmpty};
    char* open = std::strchr(p, '(');
    if (!open) {
      if (m_FunctionCount < kMaxItems) m_Functions[m_FunctionCount++] = item;
      return p + std::strlen(p);
    }
    *open = '\0';
    item.arguments = open + 1;
    p = CutArgumentText(open + 1);
    if (m_FunctionCount < kMaxItems) m_Functions[m_FunctionCount++] = item;
  }
  return p;
}

const SLineMark* CQbxMarkRuleTextLine::GetLineMarkPtr() const { return &m_LineMark; }
int CQbxMarkRuleTextLine::GetRangeCount() const { return m_RangeCount; }
int CQbxMarkRuleTextLine::GetFunctionCount() const { return m_FunctionCount; }

const SRangeFuncItem* CQbxMarkRuleTextLine::GetRangeItem(int index) const {
  return index >= 0 && index < m_RangeCount ? &m_Ranges[index] : nullptr;
}

const SRangeFuncItem* CQbxMarkRuleTextLine::GetFunctionItem(int index) const {
  return index >= 0 && index < m_FunctionCount ? &m_Functions[index] : nullptr;
}

const char* CQbxMarkRuleTextLine::GetRangeKeys() { return "位::;Range::;R::;位围::;围::;Rang::"; }

const char* CQbxMarkRuleTextLine::GetArgumentsDeliChars() { return " ;,;\t"; }

int CQbxMarkRuleTextLine::SpliteArgument(CQbxStringLinkQueue& list, const char* text) {
  list.Clear();
  for (const std::string& item : lextorn::CutArguments(text ? text : "")) {
    std::string left = CQbxDataConvert::TrimLeft(item.c_str());
    std::string trimmed = CQbxDataConvert::TrimRight(left.c_str());
    // The pieces are already cut at delimiters; trimming also removes characters that are none,
    // such as CR LF, so a piece can become empty only here.
    if (!trimmed.empty()) list.AppendItem(trimmed.c_str());
  }
  return list.GetCount();
}

const char* CQbxMarkRuleTextLine::Dump(bool show) {
  std::string text = "Index=" + std::to_string(m_LineMark.Index) + " Mark=" + FormatMark(m_LineMark.Mark) +
                     " Note=" + m_LineMark.Note + "\r\n";
  AppendItems(text, "RangeCount", m_RangeCount, m_Ranges);
  AppendItems(text, "FunctionCount", m_FunctionCount, m_Functions);
  if (show) platform::ui::MessageBox(text);
  // The text is a local string, so the caller gets a copy held by the default string queue.
  return CQbxStringQueue::GetDefaultObject()->Copy(text.c_str());
}
