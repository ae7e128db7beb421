// Conversions between what Office rules write and what the applications
// report: texts without the blanks a candidate may add, lengths with units
// to points, Chinese font-size names, "RGB:" colour texts, comparisons
// within a percentage, and rectangles in points.
//
// Texts are GBK: a byte of 128 or more and the byte after it are one
// character, never taken for a blank, quote or unit letter. Nothing here
// throws or shows a message: unreadable numbers read as 0, a colour text
// without its prefix gives -1.
#pragma once

#include <cstdint>
#include <string>

namespace office {

// The text without the selected characters (blanks, CR and LF, tabs,
// double quotes); other control bytes are always dropped.
std::string NormalizeText(const char* text, bool dropBlanks, bool dropLineBreaks, bool dropTabs, bool dropQuotes);
// Both texts normalised with every flag, then equal ignoring ASCII case.
bool SameNormalizedText(const char* a, const char* b);

// "2.5厘米", "10MM", "12 POINTS", "12磅", "12" in points; null gives 0.
double ParseLengthToPoints(const char* text);
// "小四" 12, "五号" 10.5 ... (exact names); any other text as a length.
double ChineseFontSizeToPoints(const char* text);
// "RGB:r,g,b" as r + g×256 + b×65536, each part limited to 0..255; a
// missing part repeats the remaining text; -1 without the prefix.
int32_t ParseRgbText(const char* text);
int32_t BoolToMsoValue(bool b);

// |a - b| within (100 - |percent|) % of the larger magnitude (percent is
// limited to 100; 100 means equal). Integers in whole numbers, truncated.
bool IsNearLong(int32_t a, int32_t b, int32_t percent);
bool IsNearDouble(double a, double b, int32_t percent);

// A rectangle in points.
class CRectValue {
 public:
  CRectValue() = default;
  void Clear() { *this = CRectValue(); }
  double Right() const { return m_Left + m_Width; }
  double Bottom() const { return m_Top + m_Height; }
  // Inside, with a margin of (100 - |percent|) % of the width and height.
  bool ContainsPoint(double x, double y, double percent) const;
  bool ContainsRect(const CRectValue& r, double percent) const;

  double m_Left = 0, m_Top = 0, m_Width = 0, m_Height = 0;
};

// "left,top,width,height" (the first 500 characters); missing parts stay
// 0. With units each part is a length, otherwise a plain number.
CRectValue ParseRectText(const char* text, bool withUnits);

// Boolean names: a value and up to three names; ended by a row without
// names.
struct SBoolNameRow {
  int32_t value;
  const char* names[3];
};
extern const SBoolNameRow g_BoolNames[];

}  // namespace office
