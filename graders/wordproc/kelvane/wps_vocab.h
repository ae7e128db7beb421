// The WPS grader's value tables: its colour table (group 2001, RGB numbers
// where "自动" and "黑色" are both 0) and its boolean and orientation table
// (group 1000 booleans, group 1001 orientations with "纵向" 0).
#pragma once

#include <cstdint>

#include "graders/office/base/named_const_table.h"

namespace kelvane {

extern const office::SNamedConstRow g_WpsColorRows[];
extern const office::SNamedConstRow g_WpsBoolRows[];

class CWpsConstTable : public office::CNamedConstTable {
 public:
  explicit CWpsConstTable(int32_t group = 2001);
  // "RGB:r,g,b" (case-sensitive prefix, text trimmed), else a name or number.
  int32_t ColorValueOf(const char* text) const;
};

class CWpsBoolTable : public office::CNamedConstTable {
 public:
  explicit CWpsBoolTable(int32_t group = 1000);
};

}  // namespace kelvane
