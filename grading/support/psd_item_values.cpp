/*
 * Fills the word lists of two rule items during construction, so that rule texts can use units,
 * truth words and blend-mode names in place of numbers.
 */
#include "grading/support/psd_item_values.h"

#include <string>

namespace grading {

CPsdRuleItemValue::CPsdRuleItemValue() {
  SetUnitName("厘米", "1");
  SetUnitName("cm", "1");
  SetValueName("真", "1");
  SetValueName("假", "0");
}

CBlendModeItemValue::CBlendModeItemValue() {
  static const char* const kModes[] = {
      "正常",     "溶解", "变暗", "正片叠底", "颜色加深", "线性加深", "变亮", "滤色",
      "颜色减淡", "线性减淡", "叠加", "柔光",     "强光",     "亮光",     "线性光", "点光",
      "差值",     "排除", "色相", "饱和度",   "颜色",     "亮度",
  };
  // Values follow list order, so inserting or moving a name shifts the numbers behind it.
  int value = 2;
  for (const char* mode : kModes) SetValueName(mode, std::to_string(value++).c_str());
}

}  // namespace grading
