// CQbxValueStringList: turns a value written in a rule into a number: a
// name of a small static table ("true;T" = 1 and "false;F" = 0 by default),
// a colour written "RGB:r,g,b" or "#RRGGBB" (red + green * 256 +
// blue * 65536), or a plain number. Subclasses point the list at a table of
// their own (CQbxColorLists, the web-page grader's lists) through the
// protected constructor.
//
// A table is an array of rows ended by a row whose names are null. Names
// are ";"-separated alternatives (CQbxStringCompare, whose process-wide
// delimiter set must be ";"), compared whole without regard to ASCII case.
// The list does not own its table. Numbers are 32-bit (int32_t).
#pragma once

#include <cstdint>

#include "base/lextorn/lextorn_export.h"

// One row of a value table.
struct SValueStringItem {
  const char* names;  // ";"-separated alternatives; null ends the table
  const char* value;  // the value as a decimal text
  int type;           // a type number
  int spare = 0;      // unused
};

class LEXTORN_API CQbxValueStringList {
 public:
  CQbxValueStringList();  // the default table
  CQbxValueStringList(const CQbxValueStringList& other);
  ~CQbxValueStringList();
  CQbxValueStringList& operator=(const CQbxValueStringList& other);  // takes the other's table

  int GetCount() const;  // rows before the ending row; 0 without table
  // The first row one of whose names equals the whole name; -1 when none.
  int FindNameIndex(const char* name) const;
  const char* GetValueString(int row) const;  // null outside 0..count-1
  int GetType(int row) const;                 // 0 outside 0..count-1
  // The value of the row named by the text, else the text itself, read as
  // an integer (a real); 0 when it is no number.
  int32_t GetLongValue(const char* text) const;
  double GetDoubleValue(const char* text) const;
  // 0..15 for a hexadecimal digit of either case, -1 otherwise.
  static int GetHexCharValue(char c);
  // "RGB:" (any case) and up to three comma-separated integers, each
  // limited to 0..255 (a missing one repeats the rest), or "#" and exactly
  // six hexadecimal digits; -1 for any other text.
  static int32_t GetRGBColor(const char* text);
  // The text without leading and trailing white space: GetRGBColor when it
  // begins with "RGB:" (these capitals) or "#", else GetLongValue.
  int32_t GetColorValue(const char* text) const;

 protected:
  explicit CQbxValueStringList(const SValueStringItem* table);

  const SValueStringItem* m_Table;
};
