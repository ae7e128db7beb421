// Expected cell values of the value checks: a type prefix, ":" and the
// value ("N:12.5", "D:2024-03-15", "S:text", "B:T"), and the date forms
// those values may be written in.
//
// Dates are read in the forms "2024-03-15", "2024/3/15", "2024.3.15" and
// "2024年3月15日"; times as "14:30" or "14:30:05"; a date and time as a
// date, blanks, a time. Anything else (or a day that does not exist) is
// refused.
#pragma once

#include <string>

namespace tabrel {

struct SDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

class CTypedCellValue {
 public:
  enum Type { kInvalid = -1, kNumber = 900, kDate = 901, kTime = 902, kDateTime = 903, kString = 904, kBool = 905 };

  // False (type kInvalid) for an unknown prefix.
  bool Parse(const std::string& text);

  int m_Type = kNumber;
  std::string m_Value = "0";
};

// The text without blanks, tabs, CR and LF at either end.
std::string TrimBlanks(const std::string& text);

bool ParseDateText(const std::string& text, SDateTime& out);
bool ParseTimeText(const std::string& text, SDateTime& out);
bool ParseDateTimeText(const std::string& text, SDateTime& out);
// An OLE date (days since 1899-12-30, the fraction the time of day) in its
// parts, rounded to the second; false outside years 100..9999.
bool OleDateToParts(double date, SDateTime& out);

}  // namespace tabrel
