// The graders' build of the rule item: one rule text "name operator value"
// (for example "宽度==5厘米"), split once and compared with what a grader
// read from the candidate's answer.
//
// It lives in namespace grading, apart from the client's build (namespace
// foundation) and Lextorn's exported class (global namespace), so that a
// library carrying two of them links without a clash.
//
// The split is the client's: at each character position (GBK-aware) the
// operator rows are tried in table order ("==" before "=", "=@=" before
// "=@"); name and value are kept as written, except that a value enclosed
// in double or single quotes loses them. Without an operator the whole
// trimmed text is the value and every comparison is false.
//
// Numbers: a value text is read through the item's lists: a whole text that
// is a value name ("真") becomes that name's value, and a unit at its end
// ("5厘米") is cut off and its factor applied. "==" "=" "!=" "<>" ">=" ">" "<="
// "<" compare the actual value and the value's number as printed with
// "%6.0f" (halves away from zero) and read back, that is as whole numbers,
// with no tolerance; "=@=" takes "lo..hi" with a tolerance of
// GetErrorRange(actual, the value's first number) around the bounds.
// Integers compare with the integer tolerance (0 %). Texts compare without
// any blank and, unless m_StringCaseOn, without regard to the case of ASCII
// letters; "@=" ("=@") hold when the first (last) min(len) bytes agree, so
// an empty text matches anything.
//
// An item without operator, or an operator that does not fit the kind of
// comparison, gives false and sets m_OperNotSupport (which describes only
// the latest comparison in the library). The settings are plain
// library-wide variables: one grading at a time.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/rules/rule_item_value.h"

namespace grading {

using foundation::EnumCompareCode;
using foundation::SEnumCompareItem;

class CQbxMarkRuleItemValue {
 public:
  // Library-wide settings; nothing in the library changes the precisions.
  static int m_IntegerPrecisionPercent;  // 100: integer tolerance 0 %
  static int m_DoublePrecisionPercent;   // 99: real tolerance 1 %
  static bool m_StringCaseOn;            // texts compare with letter case
  static bool m_OperNotSupport;          // set by the latest comparison

  CQbxMarkRuleItemValue() = default;
  virtual ~CQbxMarkRuleItemValue() = default;
  CQbxMarkRuleItemValue(const CQbxMarkRuleItemValue&) = default;
  CQbxMarkRuleItemValue& operator=(const CQbxMarkRuleItemValue&) = default;

  // The first operator row whose text begins text; null when none.
  static const SEnumCompareItem* WhatCode(const char* text);
  // Splits text (null counts as ""); always true. The lists stay.
  bool SetItem(const char* text);

  const char* GetNameString() const { return m_Name.c_str(); }
  const char* GetValueString() const { return m_Value.c_str(); }
  // The operator's code; kCompareNone when there is none.
  EnumCompareCode GetCompareCode() const;
  // One pair of enclosing double quotes removed, then \r \n \" \\ resolved.
  std::string RealFormat(const char* text) const;
  std::string GetRealValueString() const { return RealFormat(m_Value.c_str()); }

  // The actual value against valueText (null: GetRealValueString()).
  bool Compare(double actual, const char* valueText = nullptr);
  bool Compare(int32_t actual, const char* valueText = nullptr);
  // Taken as the 32-bit signed value with the same bits.
  bool Compare(uint32_t actual, const char* valueText = nullptr);
  bool Compare(const char* actual, const char* valueText = nullptr);

  // 100 minus the precision setting, limited to 0..100.
  static int GetPrecisionPercent(bool isReal);
  // percent × max(|a|, |b|) × 0.01
  static double GetErrorRange(double a, double b);
  // percent × max(|a|, |b|) / 100, truncated, limited to the 32-bit range.
  static int32_t GetErrorRange(int32_t a, int32_t b);

  // Sets a (name, value text) pair: a name already present (without regard
  // to case) gets the new value, a new one is appended. False for a null or
  // empty name.
  bool SetValueName(const char* name, const char* value);
  // The same for a (unit, factor text) pair.
  bool SetUnitName(const char* unit, const char* factor);
  void FreeValueLists();

  // The text as a number: blanks trimmed at both ends, a value name
  // replaced by its value, the first unit of the list that ends the text
  // cut off and its factor applied (1 without one); no number reads as 0.
  int32_t TextToLong(const char* text) const;
  double TextToDouble(const char* text) const;

 protected:
  // Called by the real-number comparison of an item without an operator,
  // before it fails; the graders that complain about it override this.
  virtual void OnMissingOperator() {}

 private:
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  static bool SetPair(Pairs& list, const char* name, const char* value);
  // The value text with a value name replaced; *factor is the unit's
  // factor text ("" without a unit), the unit cut off.
  std::string Resolve(const char* text, std::string* factor) const;

  Pairs m_UnitNames;
  Pairs m_ValueNames;
  const SEnumCompareItem* m_Operator = nullptr;
  std::string m_Name;
  std::string m_Value;
};

}  // namespace grading
