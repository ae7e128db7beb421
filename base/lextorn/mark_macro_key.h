// CQbxMarkMacroKey: a macro head that may stand in front of a rule line,
// "{#MacroItem:Font Index=3 Mark=2.5#}": one of four keys, a name and
// arguments written name=value, closed by "#}".
//
// The text behind the key is cut at blanks, commas and tabs; a double quote
// starts a quoted part that runs to the next double quote (no escapes) and
// stays in its item; empty items are dropped. The first item is the name,
// the others the arguments, as written.
//
// Texts handed out (GetMultiKeyString, GetArgumentValue, MyRealFormat,
// Dump) live in the head's result text until the next such call. Texts are
// GBK; a null text counts as "".
#pragma once

#include <cstdint>

#include "base/lextorn/lextorn_export.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/qbx_string_link_queue.h"

enum EnumMacroKey : int32_t {
  MacroKeyError = -1,
  MacroKeyBegin = 65636,  // "{#MacroBegin:"
  MacroKeyEnd = 65637,    // "{#MacroEnd:"
  MacroKeyLine = 65638,   // "{#MacroLine:"
  MacroKeyItem = 65639,   // "{#MacroItem:"
};

class LEXTORN_API CQbxMarkMacroKey {
 public:
  CQbxMarkMacroKey();  // empty name, code -1, no arguments
  CQbxMarkMacroKey(const CQbxMarkMacroKey& other);
  ~CQbxMarkMacroKey();
  // Copies name, code and arguments into its own texts and list.
  CQbxMarkMacroKey& operator=(const CQbxMarkMacroKey& other);

  static int GetMacroKeyCount();  // 4
  // "{#MacroBegin:;{#MacroEnd:;{#MacroLine:;{#MacroItem:"
  const char* GetMultiKeyString();
  // The key the text begins with (byte for byte), -1 when none.
  static EnumMacroKey GetMacroKey(const char* text);
  // "Begin", "End", "Line", "Item"; "Error" for -1; "???" otherwise.
  static const char* GetKeyName(int code);
  // True when the text begins with a key and contains "#}"; *position (may
  // be null) is then the offset just behind the first "#}", otherwise 0.
  static bool EqlMacroKey(const char* text, int* position);

  // Parses a head; false (earlier arguments kept) when it is none.
  bool SetValuesString(const char* text);
  int GetArgumentsCount() const;
  const char* GetArgumentsItem(int index) const;  // null out of range
  // The value of the first argument that begins with name + "=" (name
  // compared without regard to ASCII case), through MyRealFormat; "" when
  // there is none.
  const char* GetArgumentValue(const char* name);
  // As CQbxMarkRuleItemValue::RealFormat.
  const char* MyRealFormat(const char* text);

  // "MacroKey: Type=%s Name=%s Count=%d\r\n" then "\r\nItem(%03d): {%s}"
  // per argument from 1; also shown in a message box when show is true.
  const char* Dump(bool show);

 private:
  const char* KeepResult(const char* text);

  CQbxStringLinkQueue m_Arguments;
  CQbxString m_Name;
  EnumMacroKey m_Code;
  CQbxString m_Result;
};
