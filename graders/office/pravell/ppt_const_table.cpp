/*
 * Maps constant names, both enumeration names starting with "pp" and Chinese ones, to value texts
 * kept under a group number, and builds rule items that know such names. CPptConstTable binds the
 * whole array and then narrows it to one group. MakePptRuleItem does not go through that class:
 * for effects it walks the same array itself, and for the other kinds it uses short lists of its
 * own. The array has no stored length, so its walk ends at the row with a null name, which has to
 * stay last.
 */
#include "graders/office/pravell/ppt_const_table.h"

#include "platform/ui/ui.h"

namespace office {

// Rows in the application's order; names with the same value are joined.
const SNamedConstRow g_PptConstRows[] = {
    {4000, "ppBackground", "1"}, {4000, "按背景配色方案", "1"}, {4000, "ppForeground", "2"},
    {4000, "按文本和线条配色方案", "2"}, {4000, "ppShadow", "3"}, {4000, "按阴影配色方案", "3"},
    {4000, "ppTitle", "4"}, {4000, "按标题文本配色方案", "4"}, {4000, "ppFill", "5"}, {4000, "按填充配色方案", "5"},
    {4000, "ppAccent1", "6"}, {4000, "按强调文字配色方案", "6"}, {4000, "ppAccent2", "7"},
    {4000, "按强调文字和超级链接配色方案", "7"}, {4000, "ppAccent3", "8"},
    {4000, "按强调文字和尾随超级链接配色配色方案", "8"}, {4000, "ppNotSchemeColor", "0"},
    {4001, "ppSlideSizeOnScreen", "1"}, {4001, "屏幕显示", "1"}, {4001, "ppSlideSizeLetterPaper", "2"},
    {4001, "Letter纸张", "2"}, {4001, "ppSlideSizeA4Paper", "3"}, {4001, "A4纸张", "3"},
    {4001, "ppSlideSize35MM", "4"}, {4001, "35毫米幻灯片", "4"}, {4001, "ppSlideSizeOverhead", "5"},
    {4001, "投影机", "5"}, {4001, "ppSlideSizeBanner", "6"}, {4001, "横幅", "6"}, {4001, "ppSlideSizeCustom", "7"},
    {4001, "自定义", "7"},
    {4003, "ppEffectBlindsHorizontal", "769"}, {4003, "水平百页窗", "769"}, {4003, "ppEffectBlindsVertical", "770"},
    {4003, "垂直百页窗", "770"}, {4003, "ppEffectCheckerboardAcross", "1025"}, {4003, "横向棋盘式", "1025"},
    {4003, "ppEffectCheckerboardDown", "1026"}, {4003, "纵向棋盘式", "1026"}, {4003, "ppEffectBoxOut", "3073"},
    {4003, "盒状展开", "3073"}, {4003, "ppEffectBoxIn", "3074"}, {4003, "盒状收缩", "3074"},
    {4003, "ppEffectAppear", "257"}, {4003, "出现", "257"}, {4003, "ppEffectCut", "257"}, {4003, "剪切", "257"},
    {4003, "ppEffectCutThroughBlack", "258"}, {4003, "从全黑切出", "258"}, {4003, "ppEffectDissolve", "1537"},
    {4003, "溶解", "1537"}, {4003, "ppEffectFade", "1793"}, {4003, "从全黑中淡出", "1793"},
    {4003, "ppEffectFlyFromBottom", "3332"}, {4003, "从底部飞入", "3332"}, {4003, "ppEffectFlyFromLeft", "3329"},
    {4003, "从左侧飞入", "3329"}, {4003, "ppEffectFlyFromRight", "3331"}, {4003, "从右侧飞入", "3331"},
    {4003, "ppEffectFlyFromTop", "3330"}, {4003, "从上部飞入", "3330"}, {4003, "ppEffectNone", "0"},
    {4003, "无效果", "0"}, {4003, "ppEffectRandom", "513"}, {4003, "随机", "513"},
    {4003, "ppEffectWipeDown", "2820"}, {4003, "向下擦除", "2820"}, {4003, "ppEffectWipeLeft", "2817"},
    {4003, "向左擦除", "2817"}, {4003, "ppEffectWipeRight", "2819"}, {4003, "向右擦除", "2819"},
    {4003, "ppEffectWipeUp", "2818"}, {4003, "向上擦除", "2818"},
    {4004, "ppLayoutTitle", "1"}, {4004, "标题", "1"}, {4004, "ppLayoutText", "2"}, {4004, "项目清单", "2"},
    {4004, "ppLayoutTable", "4"}, {4004, "表格", "4"}, {4004, "ppLayoutTitleOnly", "11"}, {4004, "只有文本", "11"},
    {4004, "ppLayoutBlank", "12"}, {4004, "空白", "12"},
    {4005, "ppSoundFile", "2"}, {4005, "文件", "2"}, {4005, "ppSoundNone", "0"}, {4005, "无声音", "0"},
    {4005, "ppSoundStopPrevious", "1"}, {4005, "停止前一声音", "1"},
    {4006, "ppTransitionSpeedFast", "3"}, {4006, "快速", "3"}, {4006, "ppTransitionSpeedMedium", "2"},
    {4006, "中速", "2"}, {4006, "ppTransitionSpeedSlow", "1"}, {4006, "慢速", "1"},
    {4013, "黑色", "RGB:0,0,0"}, {4013, "深红", "RGB:128,0,0"}, {4013, "红色", "RGB:255,0,0"},
    {4013, "粉红", "RGB:255,0,255"}, {4013, "玫瑰红", "RGB:255,153,204"}, {4013, "褐色", "RGB:153,51,0"},
    {4013, "桔黄", "RGB:255,102,0"}, {4013, "浅桔黄", "RGB:255,153,0"}, {4013, "金色", "RGB:255,204,0"},
    {4013, "棕色", "RGB:255,204,153"}, {4013, "橄榄绿", "RGB:51,51,0"}, {4013, "深黄", "RGB:128,128,0"},
    {4013, "酸橙色", "RGB:153,204,0"}, {4013, "黄色", "RGB:255,255,0"}, {4013, "浅黄", "RGB:255,255,153"},
    {4013, "深绿", "RGB:0,51,0"}, {4013, "绿色", "RGB:0, 128, 0"}, {4013, "海绿", "RGB:51, 153, 102"},
    {4013, "鲜绿", "RGB:0, 255, 0"}, {4013, "浅绿", "RGB:204, 255, 204"}, {4013, "深灰蓝", "RGB:0, 51, 102"},
    {4013, "青色", "RGB:0, 128, 128"}, {4013, "宝石蓝", "RGB:51, 204, 204"}, {4013, "青绿", "RGB:0, 255, 255"},
    {4013, "浅青绿", "RGB:204, 255, 255"}, {4013, "深蓝", "RGB:0, 0, 128"}, {4013, "蓝色", "RGB:0, 0, 255"},
    {4013, "浅蓝", "RGB:51, 102, 255"}, {4013, "天蓝", "RGB:0, 204, 255"}, {4013, "淡蓝", "RGB:153, 204, 255"},
    {4013, "靛蓝", "RGB:51, 51, 153"}, {4013, "蓝-灰", "RGB:102, 102, 153"}, {4013, "紫色", "RGB:128, 0, 128"},
    {4013, "梅红", "RGB:153, 51, 102"}, {4013, "淡紫", "RGB:204, 153, 255"}, {4013, "灰色-80%", "RGB:51, 51, 51"},
    {4013, "灰色-50%", "RGB:128, 128, 128"}, {4013, "灰色-40%", "RGB:150, 150, 150"},
    {4013, "灰色-25%", "RGB:192, 192, 192"}, {4013, "白色", "RGB:255, 255, 255"},
    {4015, "ppUpdateOptionAutomatic", "2"}, {4015, "自动", "2"}, {4015, "ppUpdateOptionManual", "1"},
    {4015, "非自动", "1"}, {4015, "手动", "1"},
    {4016, "ppMediaTypeMovie", "3"}, {4016, "ppMediaTypeOther", "1"}, {4016, "ppMediaTypeSound", "2"},
    {4017, "ppAutoSizeNone", "0"}, {4017, "ppAutoSizeShapeToFitText", "1"},
    {4018, "ppShowTypeSpeaker", "1"}, {4018, "演讲者放映", "1"}, {4018, "ppShowTypeWindow", "2"},
    {4018, "观众自行浏览", "2"}, {4018, "ppShowTypeKiosk", "3"}, {4018, "在展台浏览", "3"},
    {4019, "ppAlignCenter", "2"}, {4019, "居中", "2"}, {4019, "ppAlignDistribute", "5"}, {4019, "分散对齐", "5"},
    {4019, "ppAlignJustify", "4"}, {4019, "调整对齐", "4"}, {4019, "ppAlignLeft", "1"}, {4019, "左对齐", "1"},
    {4019, "ppAlignRight", "3"}, {4019, "右对齐", "3"},
    {-1, nullptr, nullptr},
};

// Binds the rows but chooses no group, so a table made this way needs SetGroup before it can find
// a name.
CPptConstTable::CPptConstTable() { Bind(g_PptConstRows); }

// The delegated constructor runs first, so the rows are already bound when SetGroup is called.
CPptConstTable::CPptConstTable(int32_t group) : CPptConstTable() { SetGroup(group); }

// Returns nothing, so it can only report the problem; it hands no replacement operator back to the
// caller.
void CPptRuleItem::OnMissingOperator() { platform::ui::MessageBox("unknow operater", "", platform::ui::MB_OK); }

// Works in two steps: first the value names of the chosen kind are attached to the item, then the
// text is handed over. For example, kSpeed with "Speed=中速" attaches 中速 as "2" first, and the
// finished item then matches the number 2.
CPptRuleItem MakePptRuleItem(PptValueNames names, const char* text) {
  CPptRuleItem item;
  // Captures the item by reference, so each call adds names to the very item that is returned
  // below. The names and values passed in are string literals, which live as long as the program.
  auto add = [&item](std::initializer_list<std::pair<const char*, const char*>> pairs) {
    for (const auto& [name, value] : pairs) item.SetValueName(name, value);
  };
  // There is no default branch: a value outside the enumeration would attach no names and still
  // reach SetItem, just like kPlain.
  switch (names) {
    // Repeats the Chinese names of group 4006 with the same numbers, so a change there has to be
    // made here too. The "ppTransitionSpeed" names are not attached.
    case PptValueNames::kSpeed: add({{"快速", "3"}, {"中速", "2"}, {"慢速", "1"}}); break;
    // The same three Chinese names and numbers as group 4005 in the table, again without the "pp"
    // names.
    case PptValueNames::kSound: add({{"无声音", "0"}, {"停止前一声音", "1"}, {"文件", "2"}}); break;
    // True is -1, as in Automation booleans, and not 1.
    case PptValueNames::kBool: add({{"True", "-1"}, {"False", "0"}}); break;
    // Takes the rows of group 4003 whose name starts with a byte of 0x80 or more, which leaves out
    // the "ppEffect" names, as "p" is 0x70. The cast to unsigned char is needed because plain char
    // may be signed, and such a byte would then be negative and fail the comparison.
    case PptValueNames::kEffect:
      // The Chinese effect names; "出现" carries 3344 here, unlike the table.
      for (const SNamedConstRow* row = g_PptConstRows; row->name; ++row)
        if (row->group == 4003 && static_cast<unsigned char>(row->name[0]) >= 0x80) item.SetValueName(row->name, row->value);
      // Has to follow the loop, which has just set this name to the table's "257"; placed before
      // it, 257 would be the last value set. The table itself is untouched, so a CPptConstTable of
      // group 4003 still reads 257 for the same name.
      item.SetValueName("出现", "3344");
      break;
    case PptValueNames::kPlain: break;
  }
  // Comes last for each kind, once the names are in place.
  item.SetItem(text);
  return item;
}

}  // namespace office
