/*
 * Decides whether a value read from an answer meets one rule item. SetItem stores the operator,
 * name and value; Compare takes the rule's value text, turns it into numbers or prepared text and
 * picks the test by operator code. Number texts pass through Resolve, which uses the value names
 * and units, so those lists must be filled before a comparison. Each comparison resets
 * m_OperNotSupport, which is shared by all items, so a caller has to read it before the next one.
 */
#include "grading/support/grader_rule_item.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include "foundation/text/number_format.h"
#include "grading/support/grader_data_convert.h"
#include "grading/support/grader_text.h"
#include "platform/text/text.h"

namespace grading {

using foundation::kCompareBetween;
using foundation::kCompareEql;
using foundation::kCompareGreateEql;
using foundation::kCompareGreateThen;
using foundation::kCompareHead;
using foundation::kCompareIn;
using foundation::kCompareInclude;
using foundation::kCompareLessEql;
using foundation::kCompareLessThen;
using foundation::kCompareNone;
using foundation::kCompareNotEql;
using foundation::kCompareTail;

int CQbxMarkRuleItemValue::m_IntegerPrecisionPercent = 100;
int CQbxMarkRuleItemValue::m_DoublePrecisionPercent = 99;
bool CQbxMarkRuleItemValue::m_StringCaseOn = false;
bool CQbxMarkRuleItemValue::m_OperNotSupport = false;

namespace {

// A value text with a range: the parts before and after the first "..".
struct Range {
  // Tells a text without ".." from one whose two sides are empty.
  bool present = false;
  std::string lo, hi;
};

Range SplitRange(std::string_view text) {
  // Only the first ".." splits: "1...3" gives "1" and ".3".
  size_t dots = text.find("..");
  if (dots == std::string_view::npos) return {};
  return {true, std::string(text.substr(0, dots)), std::string(text.substr(dots + 2))};
}

// The seven numeric tests; nullopt for an operator that is not one of them.
template <class T>
std::optional<bool> TestNumber(EnumCompareCode code, T a, T v, T lo, T hi, T tol) {
  // The tolerance loosens every test except not-equal, which it tightens. With v = 100 and tol =
  // 1, an actual 99.5 counts as equal and passes both >= and >.
  switch (code) {
    case kCompareEql: return (a > v ? a - v : v - a) <= tol;
    case kCompareNotEql: return (a > v ? a - v : v - a) > tol;
    case kCompareGreateEql: return a >= v - tol;
    case kCompareGreateThen: return a > v - tol;
    case kCompareLessEql: return a <= v + tol;
    case kCompareLessThen: return a < v + tol;
    case kCompareBetween: return lo - tol <= a && a <= hi + tol;
    default: return std::nullopt;
  }
}

// Returns false so that a comparison can end with it; the flag is what sets this apart from an
// ordinary mismatch.
bool Unsupported() {
  CQbxMarkRuleItemValue::m_OperNotSupport = true;
  return false;
}

// The number as "%6.0f" prints it, read back.
double PrintedWhole(double value) { return foundation::ParseDouble(foundation::FormatFixed(value, 6, 0)); }

// Both sides of a text comparison must go through here, or blanks and letter case would make equal
// texts differ.
std::string PrepareText(std::string_view text) {
  std::string trimmed = CQbxDataConvert::Trim(text);
  return CQbxMarkRuleItemValue::m_StringCaseOn ? trimmed : platform::text::UpperAscii(trimmed);
}

// Unsigned byte order; a prefix is smaller.
int Order(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Plain char may be signed, which would sort bytes from 0x80 up, as in Chinese text, before
    // the ASCII letters.
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

const SEnumCompareItem* CQbxMarkRuleItemValue::WhatCode(const char* text) {
  return foundation::CQbxMarkRuleItemValue::WhatCode(text);
}

bool CQbxMarkRuleItemValue::SetItem(const char* text) {
  // The split is exactly the client build's, quote removal included.
  foundation::CQbxMarkRuleItemValue split;
  split.SetItem(text);
  // The pointer is kept after split is gone, so it has to refer to an operator row that outlives
  // it; name and value are copied into strings.
  m_Operator = split.GetOperator();
  m_Name = split.GetNameString();
  m_Value = split.GetValueString();
  return true;
}

EnumCompareCode CQbxMarkRuleItemValue::GetCompareCode() const {
  return m_Operator ? m_Operator->code : kCompareNone;
}

std::string CQbxMarkRuleItemValue::RealFormat(const char* text) const { return UnescapeValueText(text ? text : ""); }

int CQbxMarkRuleItemValue::GetPrecisionPercent(bool isReal) {
  int percent = 100 - (isReal ? m_DoublePrecisionPercent : m_IntegerPrecisionPercent);
  // A setting above 100 would give a negative percentage and shrink ranges instead of widening
  // them.
  return std::clamp(percent, 0, 100);
}

double CQbxMarkRuleItemValue::GetErrorRange(double a, double b) {
  // Taking the larger magnitude makes the order of the arguments irrelevant: at 1 percent, 200 and
  // 198 give 2.
  return GetPrecisionPercent(true) * std::max(std::fabs(a), std::fabs(b)) * 0.01;
}

int32_t CQbxMarkRuleItemValue::GetErrorRange(int32_t a, int32_t b) {
  // Widened to 64 bits because the magnitude of the smallest 32-bit integer does not fit in 32.
  int64_t larger = std::max(std::llabs(a), std::llabs(b));
  // The division drops the fraction: at 1 percent, 199 gives 1.
  int64_t range = GetPrecisionPercent(false) * larger / 100;
  return static_cast<int32_t>(std::min<int64_t>(range, std::numeric_limits<int32_t>::max()));
}

bool CQbxMarkRuleItemValue::SetPair(Pairs& list, const char* name, const char* value) {
  if (!name || !*name) return false;
  std::string text = value ? value : "";
  for (auto& pair : list) {
    if (platform::text::EqualsNoCase(pair.first, name)) {
      // Replaced in place, so the pair keeps its position; Resolve depends on the order of the
      // units.
      pair.second = text;
      return true;
    }
  }
  list.emplace_back(name, text);
  return true;
}

bool CQbxMarkRuleItemValue::SetValueName(const char* name, const char* value) {
  return SetPair(m_ValueNames, name, value);
}

bool CQbxMarkRuleItemValue::SetUnitName(const char* unit, const char* factor) {
  return SetPair(m_UnitNames, unit, factor);
}

void CQbxMarkRuleItemValue::FreeValueLists() {
  m_UnitNames.clear();
  m_ValueNames.clear();
}

std::string CQbxMarkRuleItemValue::Resolve(const char* text, std::string* factor) const {
  std::string value = CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(text ? text : ""));
  for (const auto& [name, named] : m_ValueNames) {
    if (platform::text::EqualsNoCase(value, name)) {
      value = named;
      // One replacement only: the new value is not looked up again, but it may itself end in a
      // unit, which the next loop cuts off.
      break;
    }
  }
  // An empty factor is how the callers recognize a text without a unit.
  factor->clear();
  for (const auto& [unit, unitFactor] : m_UnitNames) {
    // The first match in list order wins, not the longest: with "m" set before "cm", "5cm" would
    // leave "5c". Longer units must be set first.
    if (EndsWithNoCase(value, unit)) {
      value.resize(value.size() - unit.size());
      *factor = unitFactor;
      break;
    }
  }
  return value;
}

int32_t CQbxMarkRuleItemValue::TextToLong(const char* text) const {
  std::string factor;
  std::string value = Resolve(text, &factor);
  // With the unit "cm" and factor "567", "2cm" gives 1134. The 64-bit product lets an oversized
  // result be clamped to the 32-bit limits instead of wrapping.
  int64_t product = int64_t{factor.empty() ? 1 : ParseLong(factor)} * ParseLong(value);
  return static_cast<int32_t>(
      std::clamp<int64_t>(product, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

double CQbxMarkRuleItemValue::TextToDouble(const char* text) const {
  std::string factor;
  std::string value = Resolve(text, &factor);
  // Only an empty factor counts as 1; a factor text that reads as 0 makes the result 0.
  return (factor.empty() ? 1.0 : foundation::ParseDouble(factor)) * foundation::ParseDouble(value);
}

bool CQbxMarkRuleItemValue::Compare(double actual, const char* valueText) {
  m_OperNotSupport = false;
  if (!m_Operator) {
    OnMissingOperator();
    return Unsupported();
  }
  // Quotes and escapes are resolved only in the item's own value; a valueText passed in is used as
  // it stands.
  std::string text = valueText ? valueText : GetRealValueString();
  double v = TextToDouble(text.c_str());
  Range range = SplitRange(text);
  double lo = range.present ? TextToDouble(range.lo.c_str()) : 0;
  double hi = range.present ? TextToDouble(range.hi.c_str()) : 0;

  EnumCompareCode code = m_Operator->code;
  std::optional<bool> result;
  if (code == kCompareBetween) {
    // For "10..20" and an actual 20.1 the tolerance is 1 percent of 20.1, or 0.201, so the upper
    // bound becomes 20.201 and the value passes.
    result = TestNumber(code, actual, v, lo, hi, GetErrorRange(actual, v));
  } else {
    // Rules name whole numbers: both sides are compared as "%6.0f" shows them.
    result = TestNumber(code, PrintedWhole(actual), PrintedWhole(v), 0.0, 0.0, 0.0);
  }
  // Reached by the text operators, such as include or head, which have no numeric meaning.
  if (!result) return Unsupported();
  return *result;
}

bool CQbxMarkRuleItemValue::Compare(int32_t actual, const char* valueText) {
  m_OperNotSupport = false;
  if (!m_Operator) return Unsupported();
  std::string text = valueText ? valueText : GetRealValueString();
  // Held in 64 bits so that adding or subtracting the tolerance cannot overflow near the 32-bit
  // limits.
  int64_t v = TextToLong(text.c_str());
  Range range = SplitRange(text);
  int64_t lo = range.present ? TextToLong(range.lo.c_str()) : 0;
  int64_t hi = range.present ? TextToLong(range.hi.c_str()) : 0;
  int64_t tol = GetErrorRange(actual, static_cast<int32_t>(v));
  std::optional<bool> result = TestNumber<int64_t>(m_Operator->code, actual, v, lo, hi, tol);
  if (!result) return Unsupported();
  return *result;
}

bool CQbxMarkRuleItemValue::Compare(uint32_t actual, const char* valueText) {
  // 3000000000 turns into -1294967296 and is then ordered as a negative number.
  return Compare(static_cast<int32_t>(actual), valueText);
}

bool CQbxMarkRuleItemValue::Compare(const char* actual, const char* valueText) {
  m_OperNotSupport = false;
  if (!m_Operator) return Unsupported();
  std::string value = valueText ? valueText : GetRealValueString();
  std::string a = PrepareText(actual ? actual : "");
  std::string v = PrepareText(value);
  // Split before the blanks go, so each bound is prepared on its own just like the actual text.
  Range range = SplitRange(value);
  std::string lo = range.present ? PrepareText(range.lo) : std::string();
  std::string hi = range.present ? PrepareText(range.hi) : std::string();
  // Head and tail compare only this many bytes, so either side may be the shorter: "AB" and "ABC"
  // share a head.
  size_t n = std::min(a.size(), v.size());

  switch (m_Operator->code) {
    case kCompareEql: return a == v;
    case kCompareNotEql: return a != v;
    case kCompareGreateEql: return Order(a, v) >= 0;
    case kCompareGreateThen: return Order(a, v) > 0;
    case kCompareLessEql: return Order(a, v) <= 0;
    case kCompareLessThen: return Order(a, v) < 0;
    // Both bounds are included, and the order is that of bytes, not of numbers: "10" sorts before
    // "9".
    case kCompareBetween: return Order(lo, a) <= 0 && Order(a, hi) <= 0;
    case kCompareInclude: return FindText(a, v) != std::string::npos;
    // The reverse of include: here the actual text is looked for inside the rule's value, so "B"
    // is in "A,B,C".
    case kCompareIn: return FindText(v, a) != std::string::npos;
    case kCompareHead: return a.compare(0, n, v, 0, n) == 0;
    // n is at most either length, so neither start offset can wrap below zero.
    case kCompareTail: return a.compare(a.size() - n, n, v, v.size() - n, n) == 0;
    default: return Unsupported();
  }
}

}  // namespace grading
