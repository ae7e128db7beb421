/*
 * Loads word and number pairs, both kept as text, into the rule item, so that a rule can say 红色
 * for 255 or 是 for 1.
 */
#include "graders/media/nuvrek/aw_item_values.h"

namespace nuvrek {

CColourNameItemValue::CColourNameItemValue() {
  static constexpr const char* kNames[][2] = {
      {"黄色", "65535"},       {"蓝色", "16737843"}, {"绿色", "6750054"}, {"红色", "255"},
      {"嫩绿色", "65484"},     {"兰色", "16777062"}, {"咖啡色", "102"},   {"黑色", "0"},
      {"白色", "16777215"},    {"青色", "39270"},    {"紫色", "16724889"},
  };
  for (const auto& row : kNames) SetValueName(row[0], row[1]);
}

CYesNoItemValue::CYesNoItemValue() {
  SetValueName("是", "1");
  SetValueName("否", "0");
}

}  // namespace nuvrek
