/*
 * Supplies the words that rules may use for colours, booleans and orientations, with the number
 * each one stands for. The two table classes only bind an array of rows and choose a group; the
 * lookup itself comes from their base class. ColorValueOf adds colours written as RGB components.
 */
#include "graders/wordproc/kelvane/wps_vocab.h"

#include <string>

#include "graders/office/base/value_conversions.h"
#include "platform/text/blank_text.h"

namespace kelvane {

// Red is in the lowest byte: 红色 is 255 and 蓝色 is 255 * 65536 = 16711680. The null row closes the
// list, so new rows go before it.
const office::SNamedConstRow g_WpsColorRows[] = {
    {2001, "自动", "0"}, {2001, "黑色", "0"}, {2001, "深红", "128"}, {2001, "红色", "255"},
    {2001, "粉红", "16711935"}, {2001, "玫瑰红", "13408767"}, {2001, "褐色", "13209"}, {2001, "桔黄", "26367"},
    {2001, "浅桔黄", "39423"}, {2001, "金色", "52479"}, {2001, "棕黄", "10079487"}, {2001, "橄榄绿", "13107"},
    {2001, "深黄", "32896"}, {2001, "酸橙色", "52377"}, {2001, "黄色", "65535"}, {2001, "浅黄", "10092543"},
    {2001, "深绿", "13056"}, {2001, "绿色", "32768"}, {2001, "海绿", "13408563"}, {2001, "鲜绿", "65280"},
    {2001, "浅绿", "13434828"}, {2001, "深蓝", "8388608"}, {2001, "蓝色", "16711680"}, {2001, "浅蓝", "16731843"},
    {2001, "紫色", "8688736"}, {0, nullptr, nullptr},
};

const office::SNamedConstRow g_WpsBoolRows[] = {
    {1000, "True", "-1"}, {1000, "vbTrue", "-1"}, {1000, "msoTrue", "-1"}, {1000, "真", "-1"},
    {1000, "False", "0"}, {1000, "vbFalse", "0"}, {1000, "msoFalse", "0"}, {1000, "假", "0"},
    {1001, "横向", "1"}, {1001, "纵向", "0"}, {1001, "Horizontal", "1"}, {1001, "Vertical", "0"},
    {1001, "HT", "1"}, {1001, "VT", "0"}, {1001, "msoOrientationHorizontal", "1"}, {1001, "msoOrientationVertical", "0"},
    {0, nullptr, nullptr},
};

CWpsConstTable::CWpsConstTable(int32_t group) {
  Bind(g_WpsColorRows);
  SetGroup(group);
}

// Null is treated as empty text. Text shorter than the prefix is no problem, since compare stops
// at its end and reports a difference.
int32_t CWpsConstTable::ColorValueOf(const char* text) const {
  std::string t(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text ? text : "")));
  if (t.compare(0, 4, "RGB:") == 0) return office::ParseRgbText(t.c_str());
  return GetLong(t.c_str());
}

CWpsBoolTable::CWpsBoolTable(int32_t group) {
  Bind(g_WpsBoolRows);
  SetGroup(group);
}

}  // namespace kelvane
