// CQbxStringCompare: matches a GBK text against a list of alternatives
// written as one text, separated by any byte of the process-wide delimiter
// set m_DeliChars (";" unless changed), so that a keyword may be written as
// its Chinese name, ";" and its English name and match either.
//
// Splitting keeps empty pieces (";a" is "" and "a") and trims nothing.
// "whole" matches the whole text, otherwise the text must begin with an
// alternative; without "case" ASCII letters compare without regard to case.
// FindOneString tries the longest alternatives first (equal lengths in
// written order) at each position from the left; an empty alternative never
// matches there. Position and length outputs may be null.
// Texts handed out by GetItem and GetMutliStringItem stay valid until the
// next such call on the same matcher.
#pragma once

#include <cstdint>

#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxStringCompare {
 public:
  CQbxStringCompare();
  CQbxStringCompare(const CQbxStringCompare& other);
  ~CQbxStringCompare();
  // Copies the other's list; the copy owns its block, table and result.
  CQbxStringCompare& operator=(const CQbxStringCompare& other);

  // The process-wide delimiter set: 32 bytes, the delimiters zero-terminated.
  static char m_DeliChars[32];
  // Copies at most the first 31 bytes of the text (the rest zero).
  static const char* SetDeliChars(const char* text);
  static const char* GetDeliChars();
  static bool IsDeliChar(char c);
  // 1 plus the number of delimiter bytes in the text; 0 for null.
  static int GetStrings(const char* text);

  // Splits the list; the number of alternatives (0 for null).
  int SetMultiString(const char* list);
  // Alternative i; "" for an index outside 0..count-1.
  const char* GetItem(int index);
  // Alternative i of that list; index < 0: all of them joined with ";".
  const char* GetMutliStringItem(const char* list, int index);

  // The first place in the text where an alternative occurs.
  bool FindOneString(const char* text, bool caseSensitive, int* position = nullptr, int* length = nullptr);
  static bool FindOneString(const char* text, const char* list, bool caseSensitive, int* position = nullptr,
                            int* length = nullptr);
  // The text equals (whole) or begins with an alternative. *length gets
  // the text's length, or without whole the matched alternative's length.
  bool EqlOneString(const char* text, bool whole, bool caseSensitive, int* length = nullptr);
  static bool EqlOneString(const char* text, const char* list, bool whole, bool caseSensitive,
                           int* length = nullptr);
  // Some alternative of list 1 (in written order) passes EqlOneString
  // against list 2.
  static bool EqlMultiString(const char* list1, const char* list2, bool whole, bool caseSensitive,
                             int* length = nullptr);

  // With trim both texts lose every blank first (CQbxDataConvert::Trim);
  // with ignoreCase single-byte letters compare as upper case.
  static bool IsLeftString(const char* text, const char* head, bool trim, bool ignoreCase);
  static bool IsRightString(const char* text, const char* tail, bool trim, bool ignoreCase);
  static bool IsInString(const char* text, const char* part, bool trim, bool ignoreCase);
  static bool IsEqlString(const char* text, const char* other, bool trim, bool ignoreCase);

  // "分隔符:{%s}\r\n字符串个数:%d\r\n" then "字符串(%02d):{%s}\r\n" per
  // alternative from 1; pooled.
  const char* Dump(bool show);

 private:
  void ReleaseTable();

  CQbxMemoryPtr m_Block;  // own copy of the list, cut in place
  int32_t m_Count;
  char** m_Table;         // the alternatives inside m_Block, written order
  CQbxString m_Result;
};
