/*
 * Turns the properties of Access objects into text and scores that text against the items of a
 * rule line. The parts are built to chain: a Find function gives a property object, PropertyValue
 * its value, VariantToText the text, and a Compare function sets the text against one item, inside
 * the check that ItemLoop runs per item. The constructors fill the name tables CompareNumber draws
 * on, so table values must be the whole numbers VariantToText prints. No state is kept here
 * between calls except in the item object a caller passes in.
 */
#include "graders/programs/dabrel/access_items.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/automation/error.h"

namespace dabrel {

using platform::automation::VariantType;

// The values are the data type codes of DAO. 备注 and 超级链接 share 12, so this table cannot tell those
// two apart. A name missing here has no code to match.
CFieldTypeItemValue::CFieldTypeItemValue()
    : CAccessItemValue({{"文本", "10"}, {"日期/时间", "8"}, {"货币", "5"}, {"是/否", "1"}, {"OLE对象", "11"},
                        {"备注", "12"}, {"超级链接", "12"}, {"自动编号", "4"}}) {}
CPrimaryKeyItemValue::CPrimaryKeyItemValue() : CAccessItemValue({{"是", "1"}, {"否", "0"}}) {}
CFieldSizeItemValue::CFieldSizeItemValue()
    : CAccessItemValue({{"整型", "2"}, {"单精度型", "4"}, {"双精度型", "8"}, {"小数", "16"}, {"字节", "1"}}) {}
CControlEffectItemValue::CControlEffectItemValue()
    : CAccessItemValue({{"平面", "0"}, {"凸起", "1"}, {"凹陷", "2"}, {"蚀刻", "3"}, {"阴影", "4"}, {"凿痕", "5"}}) {}
CFontWeightItemValue::CFontWeightItemValue()
    : CAccessItemValue({{"正常", "400"}, {"特细", "200"}, {"细", "300"}, {"中等", "500"}, {"半粗", "600"},
                        {"加粗", "700"}, {"特粗", "800"}, {"浓", "900"}}) {}
// A colour is red + 256 × green + 65536 × blue, so 蓝色 is 255 × 65536 = 16711680 and 嫩黄色 is 255 +
// 65280 = 65535.
CColorItemValue::CColorItemValue()
    : CAccessItemValue({{"红色", "255"}, {"蓝色", "16711680"}, {"浅绿色", "16776960"}, {"亮红紫色", "16711935"},
                        {"嫩黄色", "65535"}, {"亮绿色", "65280"}, {"白色", "16777215"}, {"紫色", "16711808"},
                        {"浅灰色", "12632256"}, {"咖啡色", "4210816"}, {"黑色", "4194304"}, {"粉色", "16744703"}}) {}
CLineStyleItemValue::CLineStyleItemValue()
    : CAccessItemValue({{"实线", "0"}, {"虚线", "1"}, {"短虚线", "2"}, {"点线", "3"}, {"稀疏点线", "4"},
                        {"点划线", "5"}, {"点点划线", "6"}}) {}
// 是 is -1 because VariantToText prints a true property as "-1"; CPrimaryKeyItemValue uses 1 and
// cannot stand in for this table.
CTrueFalseItemValue::CTrueFalseItemValue() : CAccessItemValue({{"是", "-1"}, {"否", "0"}}) {}
CTextAlignItemValue::CTextAlignItemValue()
    : CAccessItemValue({{"常规", "0"}, {"左", "1"}, {"居中", "2"}, {"右", "3"}, {"分散", "4"}}) {}
CDecimalPlacesItemValue::CDecimalPlacesItemValue()
    : CAccessItemValue({{"自动", "255"}, {"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"},
                        {"6", "6"}, {"7", "7"}, {"8", "8"}}) {}
CNewPageItemValue::CNewPageItemValue()
    : CAccessItemValue({{"无", "0"}, {"节前", "1"}, {"节后", "2"}, {"节前和节后", "3"}}) {}
CSectionEffectItemValue::CSectionEffectItemValue() : CAccessItemValue({{"平面", "0"}, {"凸起", "1"}, {"凹陷", "2"}}) {}
CPageHeaderItemValue::CPageHeaderItemValue()
    : CAccessItemValue({{"所有页", "0"}, {"报表页眉不要", "1"}, {"报表页脚不要", "2"}, {"报表页眉/页脚都不要", "3"}}) {}
CGroupKeepItemValue::CGroupKeepItemValue() : CAccessItemValue({{"每页", "0"}, {"每列", "1"}}) {}
CPictureTypeItemValue::CPictureTypeItemValue() : CAccessItemValue({{"嵌入", "0"}, {"链接", "1"}}) {}
CPictureSizeItemValue::CPictureSizeItemValue() : CAccessItemValue({{"剪裁", "0"}, {"拉伸", "1"}, {"缩放", "3"}}) {}
CPictureAlignItemValue::CPictureAlignItemValue()
    : CAccessItemValue({{"左上", "0"}, {"右上", "1"}, {"中心", "2"}, {"左下", "3"}, {"右下", "4"}, {"窗体中心", "5"}}) {}
CPicturePagesItemValue::CPicturePagesItemValue() : CAccessItemValue({{"所有页", "0"}, {"第一页", "1"}, {"无", "2"}}) {}
CBorderStyleItemValue::CBorderStyleItemValue()
    : CAccessItemValue({{"无", "0"}, {"细边框", "1"}, {"可调边框", "2"}, {"对话框边框", "3"}}) {}
CMinMaxItemValue::CMinMaxItemValue()
    : CAccessItemValue({{"无", "0"}, {"最小化按钮", "1"}, {"最大化按钮", "2"}, {"两者都有", "3"}}) {}
CScrollBarsItemValue::CScrollBarsItemValue()
    : CAccessItemValue({{"两者均无", "0"}, {"只水平", "1"}, {"只垂直", "2"}, {"两者都有", "3"}}) {}
CDefaultViewItemValue::CDefaultViewItemValue() : CAccessItemValue({{"单一窗体", "0"}, {"连续窗体", "1"}, {"数据表", "2"}}) {}
CRecordsetTypeItemValue::CRecordsetTypeItemValue()
    : CAccessItemValue({{"动态集", "0"}, {"动态集(不一致的更新)", "1"}, {"快照", "2"}}) {}
// Each value is a plain colour plus 33554432: 红色 is 33554432 + 255 = 33554687. The values of
// CColorItemValue therefore do not match here.
CDatasheetColorItemValue::CDatasheetColorItemValue()
    : CAccessItemValue({{"蓝色", "50266112"}, {"绿蓝", "41975808"}, {"灰色", "41975936"}, {"银色", "46186688"},
                        {"红色", "33554687"}, {"浅绿色", "33619712"}, {"黄色", "33619967"}, {"紫红色", "50266367"},
                        {"浅蓝色", "50331392"}, {"白色", "50331647"}, {"紫色", "41943168"}, {"藏青色", "41943040"},
                        {"橄榄色", "33587328"}, {"绿色", "33587200"}, {"深红色", "33554560"}, {"黑色", "33554432"}}) {}
// Sizes are whole points because CompareNumber compares integers; 五号, 10.5 points, is entered as
// 11.
CFontSizeItemValue::CFontSizeItemValue()
    : CAccessItemValue({{"初号", "42"}, {"小初", "36"}, {"一号", "26"}, {"小一", "24"}, {"二号", "22"}, {"小二", "18"},
                        {"三号", "16"}, {"小三", "15"}, {"四号", "14"}, {"小四", "12"}, {"五号", "11"}, {"小五", "9"},
                        {"六号", "8"}, {"小六", "7"}, {"八号", "5"}}) {}
// A unit rather than a value name: the number before 厘米 is multiplied by 567, the twips in a
// centimetre, so 10厘米 is 5670.
CCentimetreItemValue::CCentimetreItemValue() { SetUnitName("厘米", "567"); }

namespace {

// 512 bytes hold even the largest double under "%f", which takes 309 digits before the point.
std::string Format(const char* format, double v) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

// An OLE date as year, month, day, hour, minute, second.
std::string DateText(double date, const std::string& defaultText) {
  using namespace std::chrono;
  // The limits are the days of 1 January 100 and 31 December 9999. The upper one stops short of
  // midnight, so rounding to seconds cannot carry into year 10000.
  if (!std::isfinite(date) || date < -657434.0 || date > 2958465.9999) return defaultText;
  double whole = std::trunc(date);
  // The fraction counts forward in time even for negative dates, hence fabs: -18201.5 is day
  // -18201 at 43200 seconds, noon.
  long seconds = std::lround(std::fabs(date - whole) * 86400.0);
  long day = static_cast<long>(whole);
  // Rounding can fill a whole day, which moves the date away from zero: -1.999999 rounds to 86400
  // seconds and becomes day -2 at 0:0:0.
  if (seconds >= 86400) seconds = 0, day += date < 0 ? -1 : 1;
  year_month_day ymd{sys_days{year{1899} / December / 30} + days{day}};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d-%u-%u %ld:%ld:%ld", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), seconds / 3600, seconds / 60 % 60, seconds % 60);
  return buf;
}

// Walks the collection by index and returns the first exact name match. The dao flag only picks
// the member that gives the count; items and names are read alike. An exception at any index ends
// the whole walk with null, even if a later property would match.
ObjectPtr FindProperty(const ObjectPtr& properties, const std::string& name, bool dao) {
  if (!properties) return nullptr;
  try {
    int32_t count = properties->get(dao ? 0x60020000 : 2001).ToInt32();
    for (int32_t i = 0; i < count; ++i) {
      ObjectPtr p = properties->get(0, {Variant(i)}).ToObject();
      if (p && p->get(0x60030002).ToText() == name) return p;
    }
  } catch (const std::exception&) {
  }
  return nullptr;
}

}  // namespace

std::string VariantToText(const Variant& value, const std::string& defaultText) {
  const Variant* v = value.Target();
  // An empty text value is still returned as empty text; the default is only for values with no
  // text form.
  if (!v) return defaultText;
  char buf[64];
  switch (v->type()) {
    case VariantType::kInt16: case VariantType::kInt32: case VariantType::kByte:
      std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v->ToInt32()));
      return buf;
    case VariantType::kFloat: case VariantType::kDouble: return Format("%f", v->ToDouble());
    // Currency is held as an integer in ten-thousandths: 12345678 gives 1234.567800.
    case VariantType::kCurrency: return Format("%f", static_cast<double>(v->CurrencyValue()) / 10000.0);
    case VariantType::kDate: return DateText(v->ToDouble(), defaultText);
    case VariantType::kText: return v->ToText();
    case VariantType::kObject: return "VT_DISPATCH";
    case VariantType::kBool: return v->ToBool() ? "-1" : "0";
    default: return defaultText;
  }
}

ObjectPtr FindDaoProperty(const ObjectPtr& properties, const std::string& name) {
  return FindProperty(properties, name, true);
}
ObjectPtr FindControlProperty(const ObjectPtr& properties, const std::string& name) {
  return FindProperty(properties, name, false);
}
// The property must not be null, so the result of a Find function needs its null test before it
// comes here.
Variant PropertyValue(const ObjectPtr& property) { return property->get(0); }

// Uses a fresh item with no value names or units, so the item's value is compared as written.
bool CompareText(const std::string& actual, const std::string& itemText) {
  grading::CQbxMarkRuleItemValue item;
  item.SetItem(itemText.c_str());
  return item.Compare(actual.c_str());
}

// Reading stops at the first character that is not a digit, so "3.500000" gives 3. Both strtoll
// and the two tests clamp, so huge numbers end at the int32 limits instead of wrapping.
int32_t LeadingInteger(const std::string& text) {
  long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The caller's item supplies the value names or unit, and SetItem loads the new text on each call,
// so one object can serve several items. The item is left holding itemText.
bool CompareNumber(const std::string& actual, grading::CQbxMarkRuleItemValue& item, const std::string& itemText) {
  item.SetItem(itemText.c_str());
  return item.Compare(LeadingInteger(actual));
}

bool CompareExact(const std::string& actual, const std::string& itemValue) { return actual == itemValue; }

double ItemLoop(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* word, const ItemCheck& check,
                bool stopOnError) {
  int count = line.GetArgumentCount(word);
  if (count < 0) return 0.0;
  if (count == 0) return 1.0;
  double passed = 0;
  for (int i = 1; i <= count; ++i) {
    const foundation::CRuleScriptToken* item = line.GetArgument(word, i);
    // A missing token adds nothing but still counts in the divisor, so it lowers the result like a
    // failed item.
    if (!item) continue;
    try {
      ItemOutcome o = check(*item);
      // The gain is added before the stop test, so the item that ends the loop keeps its mark.
      // With four items, gains of 1 and 1 and a stop on the second, the result is 2 / 4 = 0.5.
      passed += o.gained;
      if (o.stop) break;
    } catch (const std::exception&) {
      if (stopOnError) break;
    }
  }
  return passed / count;
}

}  // namespace dabrel
