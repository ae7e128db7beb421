/*
 * Fills the value-name lists of the rule items for Premiere's enumerated settings. All
 * constructors but the colour one hand their name and number pairs to Add. The colour table is
 * read two ways: the colour item takes its names with their stored numbers, while PremColourName
 * goes from an RGB text to the name.
 */
#include "graders/media/vostrel/prem_item_values.h"

#include <cstring>
#include <initializer_list>
#include <utility>

namespace vostrel {
namespace {

using Names = std::initializer_list<std::pair<const char*, const char*>>;

// The pair list lives only until the call ends, but the texts are literals that last as long as
// the program.
void Add(CQbxMarkRuleItemValue& item, Names names) {
  for (const auto& [name, value] : names) item.SetValueName(name, value);
}

struct ColourRow {
  const char* rgb;
  const char* name;
  const char* value;  // the colour's stored number
};

// A new row serves both the colour item and PremColourName. The rgb text is a key compared
// character by character, so write it in decimal without spaces.
constexpr ColourRow kColours[] = {
    {"0,0,0", "黑色", "686479671623680"},       {"0,0,192", "蓝色", "686479671672832"},
    {"0,192,0", "绿色", "686482892849152"},     {"192,192,0", "黄色", "897589125382144"},
    {"192,0,0", "红色", "897585904156672"},     {"192,0,192", "红紫色", "897585904205824"},
    {"128,128,128", "深灰色", "827219307495424"}, {"192,192,192", "浅灰色", "897589125431296"},
    {"153,51,255", "紫色", "854705806376704"},  {"0,255,0", "亮绿色", "686483949813760"},
    {"0,0,255", "亮蓝色", "686479671688960"},   {"0,255,255", "亮青色", "686483949879040"},
    {"255,0,0", "鲜红色", "966855136706560"},   {"255,0,255", "亮红紫色", "966855136771840"},
    {"255,255,0", "嫩黄色", "966859414896640"}, {"255,255,255", "白色", "966859414961920"},
    {"0,192,192", "青色", "686482892898304"},   {"68,0,0", "咖啡色", "761246462312448"},
};

}  // namespace

// Gives 鲜红色 for "255,0,0" but "" for "255, 0, 0" or a null text. The result is never null and
// points to static text, so callers may test its first character and must not free it.
const char* PremColourName(const char* rgb) {
  for (const ColourRow& row : kColours)
    if (rgb && std::strcmp(rgb, row.rgb) == 0) return row.name;
  return "";
}

CPremLevelItemValue::CPremLevelItemValue() { Add(*this, {{"关闭", "1"}, {"低", "2"}, {"中", "3"}, {"高", "4"}}); }

CTransitionAlignItemValue::CTransitionAlignItemValue() {
  Add(*this, {{"居中在切口", "127135008000"}, {"开始在切口", "0"}, {"结束在切口", "254270016000"}});
}

CPremNoneLowHighItemValue::CPremNoneLowHighItemValue() { Add(*this, {{"无", "0"}, {"低", "1"}, {"高", "2"}}); }

CBlurDimensionItemValue::CBlurDimensionItemValue() {
  Add(*this, {{"Horizontal and Vertical", "0"}, {"Horizontal", "1"}, {"Vertical", "2"}});
}

CBlurMethodItemValue::CBlurMethodItemValue() { Add(*this, {{"Spin", "0"}, {"Zoom", "1"}}); }

CPremQualityItemValue::CPremQualityItemValue() { Add(*this, {{"Draft", "0"}, {"Good", "1"}, {"Best", "2"}}); }

// The numbers have gaps (4, 9 and 14 are not used), so they cannot be derived from a name's
// position in the list.
CPremChannelItemValue::CPremChannelItemValue() {
  Add(*this, {{"RGB", "0"}, {"Red", "1"}, {"Green", "2"}, {"Blue", "3"}, {"HLS", "5"}, {"Hue", "6"},
              {"Lightness", "7"}, {"Saturation", "8"}, {"YIQ", "10"}, {"Luminance", "11"},
              {"In Phase Chrominance", "12"}, {"Quadrature Chrominance", "13"}, {"Alpha", "15"}});
}

CLensTypeItemValue::CLensTypeItemValue() {
  Add(*this, {{"50-300mmZoom", "0"}, {"35mm Prime", "2"}, {"105mm Prime", "3"}});
}

CCompositeModeItemValue::CCompositeModeItemValue() {
  Add(*this, {{"Add", "0"}, {"Maximum", "1"}, {"Minimum", "2"}, {"Screen", "3"}, {"Composite In Back", "4"},
              {"Composite In Front", "5"}});
}

CNoneGreenBlueItemValue::CNoneGreenBlueItemValue() { Add(*this, {{"无", "0"}, {"绿", "1"}, {"蓝", "2"}}); }

CTitleTypeItemValue::CTitleTypeItemValue() { Add(*this, {{"整屏", "0"}, {"滚动", "1"}, {"爬行", "2"}}); }

// With these pairs a rule can write 黑色 where the project stores 686479671623680.
CPremColourItemValue::CPremColourItemValue() {
  for (const ColourRow& row : kColours) SetValueName(row.name, row.value);
}

}  // namespace vostrel
