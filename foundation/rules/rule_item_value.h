// The rule item as the client and the rule toolkit carry it: a text of the
// form name, comparison operator, value, split at the first operator.
//
// This build only splits (no comparisons, no process-wide settings). At each
// character position (GBK-aware: the second byte of a double-byte character,
// which may be '@', is never an operator) the operator rows are tried in
// table order, so "==" wins over "=", "<>" over "<", "=@=" over "=@". Name
// and value are not trimmed further; a value of two or more characters
// enclosed in double quotes, or in single quotes, loses that pair (nothing
// inside is unescaped). Without an operator the whole trimmed text is the
// value and the name is empty.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace foundation {

enum EnumCompareCode : int {
  kCompareNone = -1,
  kCompareEql = 65686,
  kCompareNotEql = 65687,
  kCompareGreateEql = 65688,
  kCompareLessEql = 65689,
  kCompareGreateThen = 65690,
  kCompareLessThen = 65691,
  kCompareBetween = 65692,
  kCompareInclude = 65693,
  kCompareIn = 65694,
  kCompareHead = 65695,
  kCompareTail = 65696,
};

// One row of the operator table.
struct SEnumCompareItem {
  EnumCompareCode code;
  const char* text;  // as written in a rule
  const char* name;  // Chinese name
};

class CQbxMarkRuleItemValue {
 public:
  // The thirteen operator rows in matching order.
  static const SEnumCompareItem m_CompareCodeList[13];

  CQbxMarkRuleItemValue() = default;
  virtual ~CQbxMarkRuleItemValue() = default;
  CQbxMarkRuleItemValue(const CQbxMarkRuleItemValue&) = default;
  CQbxMarkRuleItemValue& operator=(const CQbxMarkRuleItemValue&) = default;

  // Splits text (null counts as empty); always true.
  bool SetItem(const char* text);
  // The first row whose operator text begins at text; null when none.
  static const SEnumCompareItem* WhatCode(const char* text);
  const char* GetNameString() const { return m_Name.c_str(); }
  const char* GetValueString() const { return m_Value.c_str(); }
  // The operator found by the last SetItem; null when none.
  const SEnumCompareItem* GetOperator() const { return m_Operator; }

 private:
  // Value-name and unit-name lists; nothing in this build fills them.
  std::vector<std::pair<std::string, std::string>> m_ValueNames;
  std::vector<std::pair<std::string, std::string>> m_UnitNames;
  const SEnumCompareItem* m_Operator = nullptr;
  std::string m_Name;
  std::string m_Value;
};

}  // namespace foundation
