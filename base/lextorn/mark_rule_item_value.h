// CQbxMarkRuleItemValue: one rule item "name operator value" (for example
// "字号>=12"), split once and then compared with values that a grader read
// from a candidate's answer.
//
// Operators come from the table m_CompareCodeList, tried row by row at each
// position of the item, so "==" wins over "=", "<>" over "<", ">=" over ">"
// and "=@=" over "=@". Numbers compare within a relative tolerance (5 % of
// the larger magnitude for reals, none for integers, as process-wide
// settings); "<" and ">" are strict apart from that tolerance. Texts compare
// after removal of every blank and, unless m_StringCaseOn is set, without
// regard to the case of ASCII letters.
//
// A false result of Compare covers a failed test, an item without operator
// and an operator that does not fit the comparison; the last two set
// m_OperNotSupport (process-wide, describes only the latest comparison).
//
// Integers are 32-bit (int32_t), as the rules and graders know them. Texts
// are GBK; a null text counts as "". Texts handed out (GetRealValueString,
// RealFormat, StringFormat, GetErrorOperator) live in the item's result
// text until the next such call on the same item. Dump texts come from
// Tirrel's pool. The settings are unguarded: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "base/lextorn/lextorn_export.h"
#include "base/tirrel/qbx_string.h"

// Operator codes; -1 is "no operator".
enum EnumCompareCode : int32_t {
  CompareCodeNone = -1,
  CompareCodeEQL = 65686,         // "==", "="
  CompareCodeNotEQL = 65687,      // "!=", "<>"
  CompareCodeGreateEql = 65688,   // ">="
  CompareCodeLessEql = 65689,     // "<="
  CompareCodeGreateThen = 65690,  // ">"
  CompareCodeLessThen = 65691,    // "<"
  CompareCodeBetween = 65692,     // "=@=", value "lo..hi"
  CompareCodeInclude = 65693,     // "@>", texts only
  CompareCodeIn = 65694,          // "@<", texts only
  CompareCodeHead = 65695,        // "@=", texts only
  CompareCodeTail = 65696,        // "=@", texts only
};

// One row of the operator table.
struct SEnumCompareItem {
  EnumCompareCode code;
  const char* text;  // the operator as written; null in the ending row
  const char* name;  // Chinese name, used in dumps
};

class LEXTORN_API CQbxMarkRuleItemValue {
 public:
  // The operator table in matching order, ended by a row with code -1.
  static const SEnumCompareItem m_CompareCodeList[14];

  // Process-wide settings, read at each comparison.
  static int m_IntegerPrecisionPercent;  // 100: integer tolerance 0 %
  static int m_DoublePrecisionPercent;   // 95: real tolerance 5 %
  static bool m_StringTrimBlank;         // StrCmp removes every blank first
  static bool m_StringCaseOn;            // texts compare with letter case
  static bool m_OperNotSupport;          // set by the latest comparison

  // An empty item. When its texts cannot be allocated it shows
  // "分配内存错误!" and ends the process.
  CQbxMarkRuleItemValue();
  CQbxMarkRuleItemValue(const CQbxMarkRuleItemValue& other);
  ~CQbxMarkRuleItemValue();
  // Copies the operator and the contents of the three texts.
  CQbxMarkRuleItemValue& operator=(const CQbxMarkRuleItemValue& other);

  // Splits the trimmed text at the first operator, scanning character by
  // character (the second byte of a GBK character is never an operator);
  // without one the whole trimmed text is the value. Name and value are
  // kept as written. True.
  bool SetItem(const char* text);
  // The first table row whose operator text begins the text, or null.
  static const SEnumCompareItem* WhatCode(const char* text);

  const char* GetNameString() const;
  const char* GetValueString() const;   // as written, quotes kept
  const char* GetRealValueString();     // RealFormat of the value text
  EnumCompareCode GetCompareCode() const;
  // The first table row with the code (none for an unknown code).
  EnumCompareCode SetCompareCode(EnumCompareCode code);

  bool CodeIsEQL() const;
  bool CodeIsNotEQL() const;
  bool CodeIsGreateEql() const;
  bool CodeIsLessEql() const;
  bool CodeIsGreateThen() const;
  bool CodeIsLessThen() const;
  bool CodeIsBetween() const;
  bool CodeIsHead() const;
  bool CodeIsTail() const;
  bool CodeIsInclude() const;
  bool CodeIsIn() const;
  bool CodeIsNone() const;

  // The actual value against the value text (null: GetRealValueString).
  // Reals and integers: "==" |a-v| <= tol, "!=" |a-v| > tol, ">=" a >= v-tol,
  // ">" a > v-tol, "<=" a <= v+tol, "<" a < v+tol, "=@=" lo-tol <= a <=
  // hi+tol, where v is the value's number (for a range its first) and tol
  // GetErrorRange(a, v). A value that is no number reads as 0.
  bool Compare(double actual, const char* valueText = nullptr);
  bool Compare(float actual, const char* valueText = nullptr);
  bool Compare(int32_t actual, const char* valueText = nullptr);
  // Converted to 32 bits signed, as the integer form takes it.
  bool Compare(uint32_t actual, const char* valueText = nullptr);
  // Texts, both without any blank (bytes 1..32, full-width A1 A1) and
  // upper-cased unless m_StringCaseOn; ordering is by unsigned bytes.
  // "==" "!=" ">=" ">" "<=" "<" as ordered; "=@=" lo <= a <= hi; "@>" the
  // value occurs in the actual text, "@<" the reverse; "@=" ("=@") the first
  // (last) min(len) bytes are equal, and when either text is empty both
  // must be. Occurrences count only at character starts (GBK).
  bool Compare(const char* actual, const char* valueText = nullptr);
  // True when |actual| and |value| are both 0 or both 1; the operator is not
  // consulted. A null value text gives false.
  bool CompareBool(int32_t actual, const char* valueText);

  static bool Boolean(int value);
  // 100 minus the precision setting, limited to 0..100.
  static int GetPrecisionPercent(bool isReal);
  // percent x max(|a|, |b|) x 0.01
  static double GetErrorRange(double a, double b);
  // percent x max(|a|, |b|) / 100, truncated; limited to the int32_t range.
  static int32_t GetErrorRange(int32_t a, int32_t b);
  // Negative, zero or positive; blanks removed first when m_StringTrimBlank,
  // ASCII case ignored unless m_StringCaseOn.
  static int StrCmp(const char* a, const char* b);

  // Rule value text to plain text: one pair of enclosing double quotes
  // removed, then \r \n \" and \\ resolved (one pass, left to right).
  const char* RealFormat(const char* text);
  // The reverse: \ " LF CR escaped, the whole enclosed in double quotes.
  const char* StringFormat(const char* text);
  // "" while m_OperNotSupport is false, else the error text with the dump.
  const char* GetErrorOperator();
  // "属性名称:..\r\n运算名称:..\r\n  属性值:..\r\n", or "属性(值):.." without
  // operator; also shown in a message box when show is true.
  const char* Dump(bool show);

 private:
  std::string DumpText() const;
  const char* KeepResult(const std::string& text);

  const SEnumCompareItem* m_Operator;  // a row of m_CompareCodeList, or null
  CQbxString m_Name;
  CQbxString m_Value;
  CQbxString m_Result;
};
