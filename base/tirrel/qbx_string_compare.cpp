/*
 * Splits a delimiter-separated list once and then matches texts against its pieces. SetMultiString
 * copies the list into m_Block, cuts it there and fills m_Table and m_Count, which the searching,
 * comparing and dumping members read. The static overloads do the same on a temporary matcher, so
 * they leave no state behind. The delimiter set is shared by the whole process and matters only
 * while a list is being split, so changing it leaves lists already split as they are. The left,
 * right, contained and equal tests use no list; they bring both texts into comparable form through
 * Prepare.
 */
#include "base/tirrel/qbx_string_compare.h"

#include <cstring>
#include <string>

#include "base/tirrel/qbx_data_convert.h"
#include "base/tirrel/qbx_memory.h"
#include "base/tirrel/tirrel_text.h"
#include "platform/text/text.h"

// SetDeliChars writes at most 31 bytes, so the last byte stays zero and the array can be read as a
// text.
char CQbxStringCompare::m_DeliChars[32] = ";";

namespace {

// Independent of the locale: a byte outside a..z, including any from 0x80 up, comes back
// unchanged.
char UpperByte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// n bytes equal, byte for byte or without regard to ASCII letter case.
bool BytesEqual(const char* a, const char* b, size_t n, bool caseSensitive) {
  if (caseSensitive) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (UpperByte(a[i]) != UpperByte(b[i])) return false;
  return true;
}

// Lets the callers use strlen and std::string, neither of which accepts a null pointer.
const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

// A count of 0 with a null table is the empty state; every access to the table is bounded by
// m_Count, so the null is never followed.
CQbxStringCompare::CQbxStringCompare() : m_Count(0), m_Table(nullptr) { m_Result.SetData(""); }

// The default constructor runs first because the assignment begins by releasing m_Table, which
// must hold a defined value by then.
CQbxStringCompare::CQbxStringCompare(const CQbxStringCompare& other) : CQbxStringCompare() { *this = other; }

CQbxStringCompare::~CQbxStringCompare() { ReleaseTable(); }

// Frees only the array of pointers; the texts they point to belong to m_Block and stay there.
void CQbxStringCompare::ReleaseTable() {
  tirrel::FreeBlock(m_Table);
  m_Table = nullptr;
  m_Count = 0;
}

CQbxStringCompare& CQbxStringCompare::operator=(const CQbxStringCompare& other) {
  // Without this test, ReleaseTable would drop the very table that is to be copied.
  if (this == &other) return *this;
  ReleaseTable();
  m_Block = other.m_Block;
  if (other.m_Count <= 0 || !other.m_Table || !m_Block.GetBuffer()) return *this;
  m_Table = static_cast<char**>(tirrel::AllocateBlock(sizeof(char*) * static_cast<size_t>(other.m_Count)));
  // m_Count is still 0 here, so a failed allocation leaves an empty list rather than a count
  // without a table.
  if (!m_Table) return *this;
  // The alternatives sit at the same offsets in the copied block.
  char* base = static_cast<char*>(m_Block.GetBuffer());
  const char* otherBase = static_cast<const char*>(other.m_Block.GetBuffer());
  // Copied pointers would still refer to the other's block, so each is rebuilt from its offset: in
  // "ab;c" the second piece lies at offset 3 and becomes base + 3.
  for (int32_t i = 0; i < other.m_Count; ++i) m_Table[i] = base + (other.m_Table[i] - otherBase);
  m_Count = other.m_Count;
  return *this;
}

// The array is zeroed before the text is read, so the text must lie outside m_DeliChars. Null
// leaves an empty set, with which a list is a single piece.
const char* CQbxStringCompare::SetDeliChars(const char* text) {
  std::memset(m_DeliChars, 0, sizeof m_DeliChars);
  if (text) std::memcpy(m_DeliChars, text, strnlen(text, sizeof m_DeliChars - 1));
  return m_DeliChars;
}

const char* CQbxStringCompare::GetDeliChars() { return m_DeliChars; }

bool CQbxStringCompare::IsDeliChar(char c) {
  return c != '\0' && std::memchr(m_DeliChars, c, strnlen(m_DeliChars, sizeof m_DeliChars)) != nullptr;
}

// Must count by the same IsDeliChar test that SetMultiString cuts by, since the table is sized
// from this result: "a;;b" has two delimiters and gives 3.
int CQbxStringCompare::GetStrings(const char* text) {
  if (!text) return 0;
  int n = 1;
  for (; *text; ++text)
    if (IsDeliChar(*text)) ++n;
  return n;
}

int CQbxStringCompare::SetMultiString(const char* list) {
  // The old pointers refer to the block that SetValue is about to refill, so they go first; each
  // early return below then leaves an empty list.
  ReleaseTable();
  if (!list) return 0;
  if (m_Block.SetValue(list) <= 0) return 0;
  char* copy = static_cast<char*>(m_Block.GetBuffer());
  // Counted before the cutting, because the zeros written below would end the count at the first
  // piece.
  const int count = GetStrings(copy);
  m_Table = static_cast<char**>(tirrel::AllocateBlock(sizeof(char*) * static_cast<size_t>(count)));
  if (!m_Table) return 0;
  int index = 0;
  m_Table[index++] = copy;
  for (char* p = copy; *p; ++p) {
    // The loop moves on to p + 1 before testing again, so the zero just written does not stop it.
    // For "a;;b" the entries are offsets 0, 2 and 3, the second being an empty text.
    if (IsDeliChar(*p)) {
      *p = '\0';
      m_Table[index++] = p + 1;
    }
  }
  m_Count = count;
  return m_Count;
}

const char* CQbxStringCompare::GetItem(int index) {
  const char* item = (index >= 0 && index < m_Count) ? m_Table[index] : "";
  // The caller gets a copy in m_Result, so splitting another list afterwards does not disturb it.
  m_Result.SetData(item);
  return m_Result.c_str() ? m_Result.c_str() : "";
}

// Works on a temporary matcher, so this object's own list stays as it was; only m_Result changes.
const char* CQbxStringCompare::GetMutliStringItem(const char* list, int index) {
  CQbxStringCompare parts;
  const int count = parts.SetMultiString(list);
  // Collected in a local string because the pieces vanish with the temporary matcher.
  std::string text;
  if (index >= 0) {
    if (index < count) text = parts.m_Table[index];
  } else {
    for (int i = 0; i < count; ++i) {
      if (i > 0) text += ';';
      text += parts.m_Table[i];
    }
  }
  m_Result.SetData(text.c_str());
  return m_Result.c_str() ? m_Result.c_str() : "";
}

bool CQbxStringCompare::FindOneString(const char* text, bool caseSensitive, int* position, int* length) {
  // Preset so that every failing path reports position -1 and length 0.
  if (position) *position = -1;
  if (length) *length = 0;
  if (!text || !*text || m_Count <= 0) return false;

  // Longest alternatives first, equal lengths in written order; without
  // room for the order the written order serves.
  int32_t* order = static_cast<int32_t*>(tirrel::AllocateBlock(sizeof(int32_t) * static_cast<size_t>(m_Count)));
  // Either allocation may fail without harm: without lengths each piece is measured when tried and
  // no sorting takes place, without order the pieces are tried as written.
  int32_t* lengths = static_cast<int32_t*>(tirrel::AllocateBlock(sizeof(int32_t) * static_cast<size_t>(m_Count)));
  if (lengths)
    for (int32_t i = 0; i < m_Count; ++i) lengths[i] = static_cast<int32_t>(std::strlen(m_Table[i]));
  if (order) {
    for (int32_t i = 0; i < m_Count; ++i) order[i] = i;
    if (lengths) {
      // Insertion sort is stable and the lists are short.
      for (int32_t i = 1; i < m_Count; ++i) {
        const int32_t current = order[i];
        int32_t j = i;
        // The strict comparison keeps equal lengths in written order. For "a;abc;ab" the lengths
        // are 1, 3 and 2, and the order becomes 1, 2, 0.
        while (j > 0 && lengths[order[j - 1]] < lengths[current]) {
          order[j] = order[j - 1];
          --j;
        }
        order[j] = current;
      }
    }
  }

  bool found = false;
  const size_t textLength = std::strlen(text);
  // The position is the outer loop, so the leftmost match wins even over a longer one further
  // right; length decides only among matches at the same place.
  for (size_t at = 0; at < textLength && !found; ++at) {
    for (int32_t k = 0; k < m_Count; ++k) {
      const int32_t i = order ? order[k] : k;
      const size_t n = lengths ? static_cast<size_t>(lengths[i]) : std::strlen(m_Table[i]);
      // at is below textLength, so the unsigned difference cannot wrap, and the comparison never
      // reads beyond the text.
      if (n == 0 || n > textLength - at) continue;
      if (BytesEqual(text + at, m_Table[i], n, caseSensitive)) {
        if (position) *position = static_cast<int>(at);
        if (length) *length = static_cast<int>(n);
        found = true;
        break;
      }
    }
  }
  tirrel::FreeBlock(order);
  tirrel::FreeBlock(lengths);
  return found;
}

bool CQbxStringCompare::FindOneString(const char* text, const char* list, bool caseSensitive, int* position,
                                      int* length) {
  CQbxStringCompare matcher;
  matcher.SetMultiString(list);
  return matcher.FindOneString(text, caseSensitive, position, length);
}

bool CQbxStringCompare::EqlOneString(const char* text, bool whole, bool caseSensitive, int* length) {
  text = OrEmpty(text);
  const size_t textLength = std::strlen(text);
  // Set before the outcome is known, so a failed match also leaves the text's length here.
  if (length) *length = static_cast<int>(textLength);
  if (whole) {
    for (int32_t i = 0; i < m_Count; ++i) {
      // Comparing lengths first keeps BytesEqual inside both texts and lets an empty text equal an
      // empty piece.
      if (std::strlen(m_Table[i]) == textLength && BytesEqual(text, m_Table[i], textLength, caseSensitive))
        return true;
    }
    return false;
  }
  int position = -1, matched = 0;
  // The search reports its leftmost match, so any match at the start comes back as position 0; one
  // found further on is refused.
  if (!FindOneString(text, caseSensitive, &position, &matched) || position != 0) return false;
  if (length) *length = matched;
  return true;
}

bool CQbxStringCompare::EqlOneString(const char* text, const char* list, bool whole, bool caseSensitive,
                                     int* length) {
  CQbxStringCompare matcher;
  matcher.SetMultiString(list);
  return matcher.EqlOneString(text, whole, caseSensitive, length);
}

bool CQbxStringCompare::EqlMultiString(const char* list1, const char* list2, bool whole, bool caseSensitive,
                                       int* length) {
  CQbxStringCompare first, second;
  first.SetMultiString(list1);
  second.SetMultiString(list2);
  // length comes from the last piece tried, also on failure, and is not written when the first
  // list has no pieces.
  for (int32_t i = 0; i < first.m_Count; ++i)
    if (second.EqlOneString(first.m_Table[i], whole, caseSensitive, length)) return true;
  return false;
}

namespace {

enum Cut { kWhole, kHead, kTail };

// The two texts as the IsXxxString members compare them: without blanks
// when trim is set, the first cut to the second's length at its head or
// tail, then upper-cased (single-byte letters) when case is ignored.
void Prepare(const char* text, const char* other, bool trim, bool ignoreCase, Cut cut, std::string& a,
             std::string& b) {
  a = OrEmpty(text);
  b = OrEmpty(other);
  // Blanks go before the cut so that the cut uses the final lengths: " a b c" against "ab" becomes
  // "abc" and is then cut to "ab".
  if (trim) {
    a = CQbxDataConvert::Trim(a.c_str());
    b = CQbxDataConvert::Trim(b.c_str());
  }
  if (cut == kHead) a = a.substr(0, b.size());
  // The size test keeps the unsigned subtraction from wrapping when the text is shorter than the
  // tail; such a text stays whole and compares unequal.
  if (cut == kTail && a.size() > b.size()) a = a.substr(a.size() - b.size());
  if (ignoreCase) {
    a = platform::text::UpperAscii(a);
    b = platform::text::UpperAscii(b);
  }
}

}  // namespace

// An empty head cuts the text to nothing, so it matches any text.
bool CQbxStringCompare::IsLeftString(const char* text, const char* head, bool trim, bool ignoreCase) {
  std::string a, b;
  Prepare(text, head, trim, ignoreCase, kHead, a, b);
  return a == b;
}

bool CQbxStringCompare::IsRightString(const char* text, const char* tail, bool trim, bool ignoreCase) {
  std::string a, b;
  Prepare(text, tail, trim, ignoreCase, kTail, a, b);
  return a == b;
}

bool CQbxStringCompare::IsInString(const char* text, const char* part, bool trim, bool ignoreCase) {
  std::string a, b;
  Prepare(text, part, trim, ignoreCase, kWhole, a, b);
  // An empty part is found at position 0, so it counts as contained in any text.
  return a.find(b) != std::string::npos;
}

bool CQbxStringCompare::IsEqlString(const char* text, const char* other, bool trim, bool ignoreCase) {
  std::string a, b;
  Prepare(text, other, trim, ignoreCase, kWhole, a, b);
  return a == b;
}

const char* CQbxStringCompare::Dump(bool show) {
  // The length is bounded by the array size, so the read stays inside m_DeliChars even if its last
  // byte has been set directly.
  const std::string delimiters(m_DeliChars, strnlen(m_DeliChars, sizeof m_DeliChars));
  std::string text = tirrel::FormatText("分隔符:{%s}\r\n", delimiters.c_str());
  text += tirrel::FormatText("字符串个数:%d\r\n", m_Count);
  for (int32_t i = 0; i < m_Count; ++i) text += tirrel::FormatText("字符串(%02d):{%s}\r\n", i + 1, m_Table[i]);
  return tirrel::PooledDump(text, show);
}
