/*
 * Reads lengths, font sizes, colours and rectangles out of rule texts, and decides whether two
 * numbers or rectangles agree within a percentage. Length parsing is the shared step:
 * ChineseFontSizeToPoints falls back to ParseLengthToPoints, and ParseRectText calls it for its
 * parts when units are wanted. The tables are constant and no function keeps state, so the calls
 * need no order.
 */
#include "graders/office/base/value_conversions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "foundation/text/number_format.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace office {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimWhite(std::string_view text) {
  while (!text.empty() && IsWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhite(text.back())) text.remove_suffix(1);
  return text;
}

struct Unit {
  const char* name;
  double factor;
};
// The first name that ends the text wins, so a unit that is itself the ending of another, such as
// a plain M, would have to come after CM and MM. 28.34646 is 72 points per inch divided by 2.54.
constexpr Unit kLengthUnits[] = {{"CM", 28.34646}, {"MM", 2.834646}, {"厘米", 28.34646}, {"毫米", 2.834646},
                                 {"磅", 1},         {"POINT", 1},      {"POINTS", 1}};

struct FontSize {
  const char* name;
  double points;
};
constexpr FontSize kFontSizes[] = {{"初号", 42}, {"小初", 36}, {"一号", 26}, {"小一", 24}, {"二号", 22}, {"小二", 18},
                                   {"三号", 16}, {"小三", 15}, {"四号", 14}, {"小四", 12}, {"五号", 10.5}, {"小五", 9},
                                   {"六号", 7.5}, {"小六", 6.5}, {"七号", 5.5}, {"八号", 5}};

}  // namespace

// The closing row holds -1 like the first one, so a loop must stop on the null name and not on the
// value.
const SBoolNameRow g_BoolNames[] = {
    {-1, {"True", "真", "msoTrue"}},
    {0, {"False", "假", "msoFalse"}},
    {-1, {nullptr, nullptr, nullptr}},
};

std::string NormalizeText(const char* text, bool dropBlanks, bool dropLineBreaks, bool dropTabs, bool dropQuotes) {
  std::string out;
  if (!text) return out;
  for (size_t i = 0; text[i]; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 128) {
      out += text[i];
      // A lead byte at the very end is kept alone; without this test the index would step over the
      // terminator.
      if (text[i + 1]) out += text[++i];
      continue;
    }
    if (c == ' ' && dropBlanks) continue;
    if ((c == '\r' || c == '\n') && dropLineBreaks) continue;
    if (c == '\t' && dropTabs) continue;
    if (c == '"' && dropQuotes) continue;
    if (c < 32 && c != '\r' && c != '\n' && c != '\t') continue;
    out += text[i];
  }
  return out;
}

bool SameNormalizedText(const char* a, const char* b) {
  return platform::text::EqualsNoCase(NormalizeText(a, true, true, true, true), NormalizeText(b, true, true, true, true));
}

double ParseLengthToPoints(const char* text) {
  if (!text) return 0;
  std::string upper = platform::text::UpperAscii(TrimWhite(text));
  double factor = 1;
  for (const Unit& unit : kLengthUnits) {
    if (platform::text::EndsWithNoCase(upper, unit.name)) {
      // "-3 CM" is cut to "-3 " here, and -3 × 28.34646 gives -85.03938.
      upper.resize(upper.size() - std::string_view(unit.name).size());
      factor = unit.factor;
      break;
    }
  }
  return foundation::ParseDecimal(upper) * factor;
}

double ChineseFontSizeToPoints(const char* text) {
  if (text) {
    for (const FontSize& size : kFontSizes) {
      // The name is compared untrimmed, so a blank in front sends the text on to the length
      // parser.
      if (std::string_view(text) == size.name) return size.points;
    }
  }
  return ParseLengthToPoints(text);
}

int32_t ParseRgbText(const char* text) {
  if (!text || !platform::text::EqualsNoCase(std::string_view(text).substr(0, 4), "RGB:")) return -1;
  std::string_view rest = std::string_view(text).substr(4);
  int64_t parts[3];
  for (int64_t& part : parts) {
    size_t comma = rest.find(',');
    std::string_view number = rest;
    // Without a comma rest stays as it is and the next part reads it again: "RGB:1,2" gives 1, 2
    // and 2, which is 131585.
    if (comma != std::string_view::npos && comma > 0) {
      number = rest.substr(0, comma);
      rest = rest.substr(comma + 1);
    }
    part = std::clamp<int64_t>(foundation::ParseLong(number), 0, 255);
  }
  return static_cast<int32_t>(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

int32_t BoolToMsoValue(bool b) { return b ? -1 : 0; }

bool IsNearLong(int32_t a, int32_t b, int32_t percent) {
  int64_t p = std::min<int64_t>(std::llabs(percent), 100);
  int64_t larger = std::max(std::llabs(a), std::llabs(b));
  // At 95 percent a larger magnitude of 100 allows a difference of 5, but 19 gives 95 / 100,
  // truncated to 0, so only equal numbers pass. 64 bits hold the product and the magnitude of the
  // lowest int32_t.
  int64_t tolerance = (100 - p) * larger / 100;
  return std::llabs(int64_t{a} - b) <= tolerance;
}

bool IsNearDouble(double a, double b, int32_t percent) {
  int64_t p = std::min<int64_t>(std::llabs(percent), 100);
  double larger = std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= std::fabs((100 - p) * larger * 0.01);
}

bool CRectValue::ContainsPoint(double x, double y, double percent) const {
  double p = std::min(std::fabs(percent), 100.0);
  double mx = std::fabs((100 - p) * 0.01 * m_Width);
  double my = std::fabs((100 - p) * 0.01 * m_Height);
  return m_Left - mx <= x && x <= Right() + mx && m_Top - my <= y && y <= Bottom() + my;
}

bool CRectValue::ContainsRect(const CRectValue& r, double percent) const {
  // The margin comes from this rectangle's size and not from r's, so swapping the two can change
  // the answer.
  return ContainsPoint(r.m_Left, r.m_Top, percent) && ContainsPoint(r.Right(), r.Bottom(), percent);
}

CRectValue ParseRectText(const char* text, bool withUnits) {
  CRectValue rect;
  if (!text) return rect;
  std::string work(text, strnlen(text, 500));
  double* fields[] = {&rect.m_Left, &rect.m_Top, &rect.m_Width, &rect.m_Height};
  size_t from = 0;
  for (double* field : fields) {
    size_t comma = work.find(',', from);
    std::string part = work.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    *field = withUnits ? ParseLengthToPoints(part.c_str()) : foundation::ParseDecimal(part);
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return rect;
}

}  // namespace office
