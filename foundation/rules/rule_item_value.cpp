#include "foundation/rules/rule_item_value.h"

#include <cstring>

#include "foundation/rules/data_convert.h"
#include "platform/text/gbk_scan.h"

namespace foundation {

const SEnumCompareItem CQbxMarkRuleItemValue::m_CompareCodeList[13] = {
    {kCompareEql, "==", "等于"},         {kCompareNotEql, "!=", "不等于"},
    {kCompareNotEql, "<>", "不等于"},    {kCompareGreateEql, ">=", "大于等于"},
    {kCompareLessEql, "<=", "小于等于"}, {kCompareGreateThen, ">", "大于"},
    {kCompareLessThen, "<", "小于"},     {kCompareBetween, "=@=", "位于"},
    {kCompareHead, "@=", "左等于"},      {kCompareTail, "=@", "右等于"},
    {kCompareInclude, "@>", "包含"},     {kCompareIn, "@<", "被包含"},
    {kCompareEql, "=", "等于"},
};

const SEnumCompareItem* CQbxMarkRuleItemValue::WhatCode(const char* text) {
  if (!text) return nullptr;
  for (const SEnumCompareItem& row : m_CompareCodeList) {
    if (std::strncmp(text, row.text, std::strlen(row.text)) == 0) return &row;
  }
  return nullptr;
}

bool CQbxMarkRuleItemValue::SetItem(const char* text) {
  m_Operator = nullptr;
  m_Name.clear();
  m_Value.clear();
  std::string trimmed = CQbxDataConvert::TrimRight(CQbxDataConvert::TrimLeft(text ? text : ""));

  // The trimmed text may hold no NUL (it came from a C string), so the
  // table's prefix test stops at its end. Operators are looked for at
  // character starts only: the second byte of a GBK character may be '@'.
  for (size_t i = 0; i < trimmed.size(); i += platform::text::CharBytes(trimmed, i)) {
    const SEnumCompareItem* row = WhatCode(trimmed.c_str() + i);
    if (!row) continue;
    m_Operator = row;
    m_Name = trimmed.substr(0, i);
    m_Value = trimmed.substr(i + std::strlen(row->text));
    break;
  }
  if (!m_Operator) {
    m_Value = trimmed;
    return true;
  }
  if (m_Value.size() >= 2) {
    char first = m_Value.front(), last = m_Value.back();
    if ((first == '"' && last == '"') || (first == '\'' && last == '\''))
      m_Value = m_Value.substr(1, m_Value.size() - 2);
  }
  return true;
}

}  // namespace foundation
