/*
 * Cuts a rule item such as PageSize=30 into name, operator and value, then tests actual numbers
 * and texts against it. SetItem asks WhatCode for an operator at one character after another and
 * keeps a pointer to the matching row of the static list; the Compare overloads choose their test
 * by that row's code. The expected value comes from the caller or, when null is passed, from the
 * item with quotes and escapes undone. Precision, case handling and the flag for an unfit operator
 * are static, so items share them and a later comparison overwrites the flag.
 */
#include "base/lextorn/mark_rule_item_value.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "base/lextorn/number_text.h"
#include "base/tirrel/qbx_data_convert.h"
#include "foundation/text/value_text.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"
#include "platform/ui/ui.h"

// Rows are tried in this order at each position of an item, which decides
// every match: two-character operators before their one-character heads,
// "=@=" before "=@", and the plain "=" last.
const SEnumCompareItem CQbxMarkRuleItemValue::m_CompareCodeList[14] = {
    {CompareCodeEQL, "==", "等于"},
    {CompareCodeNotEQL, "!=", "不等于"},
    {CompareCodeNotEQL, "<>", "不等于"},
    {CompareCodeGreateEql, ">=", "大于等于"},
    {CompareCodeLessEql, "<=", "小于等于"},
    {CompareCodeGreateThen, ">", "大于"},
    {CompareCodeLessThen, "<", "小于"},
    {CompareCodeBetween, "=@=", "位于"},
    {CompareCodeHead, "@=", "左等于"},
    {CompareCodeTail, "=@", "右等于"},
    {CompareCodeInclude, "@>", "包含"},
    {CompareCodeIn, "@<", "被包含"},
    {CompareCodeEQL, "=", "等于"},
    {CompareCodeNone, nullptr, nullptr},
};

// Percentages of agreement: GetPrecisionPercent turns 100 into no tolerance for integers and 95
// into 5 percent for reals.
int CQbxMarkRuleItemValue::m_IntegerPrecisionPercent = 100;
int CQbxMarkRuleItemValue::m_DoublePrecisionPercent = 95;
// StrCmp obeys this setting; the text Compare trims whatever it says.
bool CQbxMarkRuleItemValue::m_StringTrimBlank = true;
bool CQbxMarkRuleItemValue::m_StringCaseOn = false;
bool CQbxMarkRuleItemValue::m_OperNotSupport = false;

namespace {

const char* Text(const CQbxString& s) { return s.c_str() ? s.c_str() : ""; }

// An item without its texts is of no use to any grader: say so and stop.
void RequireTexts(const CQbxString& name, const CQbxString& value) {
  if (name.c_str() && value.c_str()) return;
  platform::ui::MessageBox("分配内存错误!", "", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  std::abort();
}

std::string TrimAll(const char* text) {
  const char* trimmed = CQbxDataConvert::Trim(text ? text : "");
  return trimmed ? trimmed : "";
}

// Every comparison first clears the flag; an item without operator fails
// with the flag set.
bool StartComparison(const SEnumCompareItem* op) {
  CQbxMarkRuleItemValue::m_OperNotSupport = op == nullptr;
  return op != nullptr;
}

// No result: the operator does not fit the comparison.
bool FinishComparison(std::optional<bool> result) {
  if (!result) CQbxMarkRuleItemValue::m_OperNotSupport = true;
  return result.value_or(false);
}

// The part before and the part after the first ".." of a range value; both
// stay empty (and read as 0) for any other value.
bool SplitRange(const std::string& text, std::string* lo, std::string* hi) {
  // A dot cannot be the second byte of a GBK character, so a plain byte search is enough: 10..20
  // gives 10 and 20.
  std::size_t dots = text.find("..");
  if (dots == std::string::npos) return false;
  *lo = text.substr(0, dots);
  *hi = text.substr(dots + 2);
  return true;
}

// The seven numeric tests; v is the value's number (for a range its first),
// tol the allowed difference.
template <class T>
std::optional<bool> TestNumber(EnumCompareCode code, T a, T v, T lo, T hi, T tol) {
  // The tolerance widens the ordered tests: with v 100 and tol 5, an a of 96 passes as equal and
  // also as greater, since 96 > 95, but it fails not-equal.
  T difference = a > v ? a - v : v - a;
  switch (code) {
    case CompareCodeEQL: return difference <= tol;
    case CompareCodeNotEQL: return difference > tol;
    case CompareCodeGreateEql: return a >= v - tol;
    case CompareCodeGreateThen: return a > v - tol;
    case CompareCodeLessEql: return a <= v + tol;
    case CompareCodeLessThen: return a < v + tol;
    case CompareCodeBetween: return lo - tol <= a && a <= hi + tol;
    default: return std::nullopt;
  }
}

// "@=" and "=@": the shorter text heads (tails) the longer one; an empty
// text matches only an empty text.
bool HeadsEqual(const std::string& a, const std::string& v) {
  // Without this line n would be 0 for an empty text, and comparing no bytes would match
  // everything.
  if (a.empty() || v.empty()) return a.empty() && v.empty();
  std::size_t n = std::min(a.size(), v.size());
  return a.compare(0, n, v, 0, n) == 0;
}

bool TailsEqual(const std::string& a, const std::string& v) {
  if (a.empty() || v.empty()) return a.empty() && v.empty();
  std::size_t n = std::min(a.size(), v.size());
  std::size_t pa = a.size() - n, pv = v.size() - n;
  // The last n bytes of the longer text may begin between the two bytes of a character, so both
  // cut points must be character starts.
  return platform::text::IsCharStart(a, pa) && platform::text::IsCharStart(v, pv) && a.compare(pa, n, v, pv, n) == 0;
}

}  // namespace

CQbxMarkRuleItemValue::CQbxMarkRuleItemValue() : m_Operator(nullptr) { RequireTexts(m_Name, m_Value); }

// The operator row lies in the static list, so copying the pointer is enough. The result text is
// not carried over, unlike in assignment.
CQbxMarkRuleItemValue::CQbxMarkRuleItemValue(const CQbxMarkRuleItemValue& other)
    : m_Operator(other.m_Operator), m_Name(other.m_Name), m_Value(other.m_Value) {
  RequireTexts(m_Name, m_Value);
}

CQbxMarkRuleItemValue::~CQbxMarkRuleItemValue() = default;

CQbxMarkRuleItemValue& CQbxMarkRuleItemValue::operator=(const CQbxMarkRuleItemValue& other) {
  if (this == &other) return *this;
  m_Operator = other.m_Operator;
  m_Name = other.m_Name;
  m_Value = other.m_Value;
  m_Result = other.m_Result;
  return *this;
}

const SEnumCompareItem* CQbxMarkRuleItemValue::WhatCode(const char* text) {
  if (!text) return nullptr;
  for (const SEnumCompareItem* row = m_CompareCodeList; row->text; ++row) {
    if (std::strncmp(text, row->text, std::strlen(row->text)) == 0) return row;
  }
  return nullptr;
}

// Accepts any text: without an operator the whole trimmed item becomes the value and the name
// stays empty. The leftmost operator wins, and row order decides between operators at one
// position: PageSize>=30 is cut at offset 8 into PageSize and 30, and a<b==c at the <. Blanks
// around the operator stay with name and value.
bool CQbxMarkRuleItemValue::SetItem(const char* text) {
  m_Operator = nullptr;
  m_Name.SetData("");
  m_Value.SetData("");
  std::string left = CQbxDataConvert::TrimLeft(text ? text : "");
  std::string item = CQbxDataConvert::TrimRight(left.c_str());
  const char* p = item.c_str();
  // Stepping by whole characters keeps an @ that is the second byte of a GBK character from
  // starting an operator.
  for (std::size_t i = 0; i < item.size(); i += platform::text::CharBytes(p + i)) {
    if (const SEnumCompareItem* row = WhatCode(p + i)) {
      m_Operator = row;
      m_Name.SetData(item.substr(0, i).c_str());
      m_Value.SetData(p + i + std::strlen(row->text));
      return true;
    }
  }
  m_Value.SetData(p);
  return true;
}

const char* CQbxMarkRuleItemValue::GetNameString() const { return Text(m_Name); }
const char* CQbxMarkRuleItemValue::GetValueString() const { return Text(m_Value); }
const char* CQbxMarkRuleItemValue::GetRealValueString() { return RealFormat(Text(m_Value)); }

EnumCompareCode CQbxMarkRuleItemValue::GetCompareCode() const {
  return m_Operator ? m_Operator->code : CompareCodeNone;
}

// Takes the first row with the code, so equality becomes == and inequality !=, not their other
// spellings. The search stops before the closing row, so CompareCodeNone, like an unknown code,
// leaves the item without operator.
EnumCompareCode CQbxMarkRuleItemValue::SetCompareCode(EnumCompareCode code) {
  m_Operator = nullptr;
  for (const SEnumCompareItem* row = m_CompareCodeList; row->text; ++row) {
    if (row->code == code) {
      m_Operator = row;
      break;
    }
  }
  return GetCompareCode();
}

bool CQbxMarkRuleItemValue::CodeIsEQL() const { return GetCompareCode() == CompareCodeEQL; }
bool CQbxMarkRuleItemValue::CodeIsNotEQL() const { return GetCompareCode() == CompareCodeNotEQL; }
bool CQbxMarkRuleItemValue::CodeIsGreateEql() const { return GetCompareCode() == CompareCodeGreateEql; }
bool CQbxMarkRuleItemValue::CodeIsLessEql() const { return GetCompareCode() == CompareCodeLessEql; }
bool CQbxMarkRuleItemValue::CodeIsGreateThen() const { return GetCompareCode() == CompareCodeGreateThen; }
bool CQbxMarkRuleItemValue::CodeIsLessThen() const { return GetCompareCode() == CompareCodeLessThen; }
bool CQbxMarkRuleItemValue::CodeIsBetween() const { return GetCompareCode() == CompareCodeBetween; }
bool CQbxMarkRuleItemValue::CodeIsHead() const { return GetCompareCode() == CompareCodeHead; }
bool CQbxMarkRuleItemValue::CodeIsTail() const { return GetCompareCode() == CompareCodeTail; }
bool CQbxMarkRuleItemValue::CodeIsInclude() const { return GetCompareCode() == CompareCodeInclude; }
bool CQbxMarkRuleItemValue::CodeIsIn() const { return GetCompareCode() == CompareCodeIn; }
bool CQbxMarkRuleItemValue::CodeIsNone() const { return GetCompareCode() == CompareCodeNone; }

bool CQbxMarkRuleItemValue::Compare(double actual, const char* valueText) {
  if (!StartComparison(m_Operator)) return false;
  std::string text = valueText ? valueText : GetRealValueString();
  std::string lo, hi;
  SplitRange(text, &lo, &hi);
  double v = lextorn::ReadReal(text.c_str());
  return FinishComparison(TestNumber<double>(m_Operator->code, actual, v, lextorn::ReadReal(lo.c_str()),
                                             lextorn::ReadReal(hi.c_str()), GetErrorRange(actual, v)));
}

bool CQbxMarkRuleItemValue::Compare(float actual, const char* valueText) {
  return Compare(static_cast<double>(actual), valueText);
}

bool CQbxMarkRuleItemValue::Compare(int32_t actual, const char* valueText) {
  if (!StartComparison(m_Operator)) return false;
  std::string text = valueText ? valueText : GetRealValueString();
  std::string lo, hi;
  SplitRange(text, &lo, &hi);
  int32_t v = lextorn::ReadLong(text.c_str());
  // In 64 bits, so that a tolerance next to the 32-bit limits cannot wrap.
  return FinishComparison(TestNumber<int64_t>(m_Operator->code, actual, v, lextorn::ReadLong(lo.c_str()),
                                              lextorn::ReadLong(hi.c_str()), GetErrorRange(actual, v)));
}

// Values above the signed range turn negative before the test: 4278190080 is compared as
// -16777216.
bool CQbxMarkRuleItemValue::Compare(uint32_t actual, const char* valueText) {
  return Compare(static_cast<int32_t>(actual), valueText);
}

bool CQbxMarkRuleItemValue::Compare(const char* actual, const char* valueText) {
  if (!StartComparison(m_Operator)) return false;
  std::string text = valueText ? valueText : GetRealValueString();
  std::string a = TrimAll(actual);
  std::string v = TrimAll(text.c_str());
  std::string lo, hi;
  if (SplitRange(text, &lo, &hi)) {
    lo = TrimAll(lo.c_str());
    hi = TrimAll(hi.c_str());
  }
  if (!m_StringCaseOn) {
    a = platform::text::UpperAscii(a);
    v = platform::text::UpperAscii(v);
    lo = platform::text::UpperAscii(lo);
    hi = platform::text::UpperAscii(hi);
  }
  // Texts are ordered byte by byte, not as numbers: 10 comes before 9.
  switch (m_Operator->code) {
    case CompareCodeEQL: return a == v;
    case CompareCodeNotEQL: return a != v;
    case CompareCodeGreateEql: return a >= v;
    case CompareCodeGreateThen: return a > v;
    case CompareCodeLessEql: return a <= v;
    case CompareCodeLessThen: return a < v;
    // For a value without .. both ends are empty, so just an empty actual text lies between them.
    case CompareCodeBetween: return lo <= a && a <= hi;
    // Include looks for the value in the actual text; In looks the other way round.
    case CompareCodeInclude: return platform::text::FindText(a, v) != std::string::npos;
    case CompareCodeIn: return platform::text::FindText(v, a) != std::string::npos;
    case CompareCodeHead: return HeadsEqual(a, v);
    case CompareCodeTail: return TailsEqual(a, v);
    default: return FinishComparison(std::nullopt);
  }
}

// Needs no operator and leaves the flag alone. Signs are ignored, so -1 and 1 agree as true;
// numbers other than these and 0 match nothing, so 2 against 2 is false.
bool CQbxMarkRuleItemValue::CompareBool(int32_t actual, const char* valueText) {
  if (!valueText) return false;
  int64_t a = std::llabs(actual);
  int64_t b = std::llabs(lextorn::ReadLong(valueText));
  return (a == 0 && b == 0) || (a == 1 && b == 1);
}

bool CQbxMarkRuleItemValue::Boolean(int value) { return value != 0; }

int CQbxMarkRuleItemValue::GetPrecisionPercent(bool isReal) {
  // Computed in 64 bits because 100 minus a very negative setting would overflow; results outside
  // 0 to 100 are limited.
  int64_t percent = 100 - int64_t{isReal ? m_DoublePrecisionPercent : m_IntegerPrecisionPercent};
  return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

// The tolerance grows with the larger magnitude: 96 and 100 give 5 * 100 * 0.01 = 5.
double CQbxMarkRuleItemValue::GetErrorRange(double a, double b) {
  return GetPrecisionPercent(true) * std::max(std::fabs(a), std::fabs(b)) * 0.01;
}

// Integer division cuts the tolerance down: at a precision of 95, a larger value of 19 gives 0 and
// 20 gives 1. The final limit matters for the lowest int32_t, whose magnitude is one more than
// int32_t can hold.
int32_t CQbxMarkRuleItemValue::GetErrorRange(int32_t a, int32_t b) {
  int64_t larger = std::max(std::llabs(a), std::llabs(b));
  int64_t range = GetPrecisionPercent(false) * larger / 100;
  return static_cast<int32_t>(std::min<int64_t>(range, std::numeric_limits<int32_t>::max()));
}

int CQbxMarkRuleItemValue::StrCmp(const char* a, const char* b) {
  std::string x = a ? a : "", y = b ? b : "";
  if (m_StringTrimBlank) {
    x = TrimAll(x.c_str());
    y = TrimAll(y.c_str());
  }
  if (!m_StringCaseOn) return platform::text::CompareNoCase(x, y);
  int r = x.compare(y);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

const char* CQbxMarkRuleItemValue::RealFormat(const char* text) {
  return KeepResult(foundation::UnescapeValueText(text ? text : ""));
}

const char* CQbxMarkRuleItemValue::StringFormat(const char* text) {
  return KeepResult(foundation::EscapeValueText(text ? text : ""));
}

// The flag is static: call this right after a comparison of the same item, or the message pairs
// another item's failure with these texts.
const char* CQbxMarkRuleItemValue::GetErrorOperator() {
  if (!m_OperNotSupport) return "";
  return KeepResult("在比较操作中有错误或无效的操作符:\r\n" + DumpText());
}

// Returns a pooled copy and leaves the result text alone, so a text from RealFormat is not
// replaced by a Dump.
const char* CQbxMarkRuleItemValue::Dump(bool show) {
  std::string text = DumpText();
  if (show) platform::ui::MessageBox(text);
  return CQbxStringQueue::GetDefaultObject()->Copy(text.c_str());
}

std::string CQbxMarkRuleItemValue::DumpText() const {
  if (!m_Operator) return std::string("属性(值):") + Text(m_Value);
  return std::string("属性名称:") + Text(m_Name) + "\r\n运算名称:" + m_Operator->name + "\r\n  属性值:" + Text(m_Value) +
         "\r\n";
}

const char* CQbxMarkRuleItemValue::KeepResult(const std::string& text) {
  m_Result.SetData(text.c_str());
  return Text(m_Result);
}
