// The design-side checks: forms, reports, sections, controls and a report's
// record source.
#include <functional>
#include <memory>
#include <string>

#include "graders/programs/dabrel/access_checks.h"
#include "graders/programs/dabrel/access_items.h"

namespace dabrel {

namespace {

using MakeItem = std::function<std::unique_ptr<grading::CQbxMarkRuleItemValue>()>;
// Scores the design of forms, reports, sections and controls from tables that map a rule's item
// name to an Access property and a way to compare it. The four public checks for these objects
// only choose a table and an error mode; MarkByRows finds the row for each item and RowPasses
// reads the property and compares it. The last text read is carried from item to item within one
// check. MarkSource works without a table: its field items count only after a record source item
// has matched, so their order in the rule matters.
template <class T>
MakeItem Item() {
  // A factory rather than a finished object, because the rows are copied out of an initializer
  // list and a unique_ptr could not be copied. Each comparison also gets an item value of its own.
  return [] { return std::make_unique<T>(); };
}

// Selects the branch in RowPasses. kSorted and kFiltered are text comparisons with a switch
// property read first; kPageBand is a number comparison with the item's value checked first.
enum class Kind { kText, kNumber, kExact, kSorted, kFiltered, kPageBand, kNoQuotes, kNoLeadingEquals };

// A row of kind kNumber or kPageBand must have a make: RowPasses calls it unchecked, and an empty
// std::function throws std::bad_function_call.
struct Row {
  const char* item;
  const char* property;
  Kind kind;
  MakeItem make;         // kNumber and kPageBand
  bool transparentFails;  // the value "透明" fails without reading
};

const std::vector<Row>& FormRows() {
  // Built on the first call and shared by all later ones, so the reference returned stays valid
  // and the rows must not hold anything that belongs to one check.
  static const std::vector<Row> rows = {
      {"图片", "Picture", Kind::kText, nullptr, false},
      {"图片类型", "PictureType", Kind::kNumber, Item<CPictureTypeItemValue>(), false},
      {"图片缩放模式", "PictureSizeMode", Kind::kNumber, Item<CPictureSizeItemValue>(), false},
      {"图片对齐方式", "PictureAlignment", Kind::kNumber, Item<CPictureAlignItemValue>(), false},
      {"图片平铺", "PictureTiling", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"自动居中", "AutoCenter", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"分割线", "DividingLines", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"自动调整", "AutoResize", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"边框样式", "BorderStyle", Kind::kNumber, Item<CBorderStyleItemValue>(), true},
      {"最大最小化按钮", "MinMaxButtons", Kind::kNumber, Item<CMinMaxItemValue>(), false},
      {"关闭按钮", "CloseButton", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"宽度", "Width", Kind::kNumber, Item<CCentimetreItemValue>(), false},
      {"滚动条", "ScrollBars", Kind::kNumber, Item<CScrollBarsItemValue>(), false},
      {"默认视图", "DefaultView", Kind::kNumber, Item<CDefaultViewItemValue>(), false},
      {"记录源", "RecordSource", Kind::kText, nullptr, false},
      {"排序", "OrderBy", Kind::kSorted, nullptr, false},
      {"允许删除", "AllowDeletions", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"允许添加", "AllowAdditions", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"记录集类型", "RecordsetType", Kind::kNumber, Item<CRecordsetTypeItemValue>(), false},
      {"弹出方式", "PopUp", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
  };
  return rows;
}

const std::vector<Row>& ReportRows() {
  // The item names are not always the form's: the sort order is 排序依据 here and 排序 there, though
  // both read OrderBy.
  static const std::vector<Row> rows = {
      {"记录源", "RecordSource", Kind::kText, nullptr, false},
      {"页面页眉", "PageHeader", Kind::kPageBand, Item<CPageHeaderItemValue>(), false},
      {"页面页脚", "PageFooter", Kind::kPageBand, Item<CPageHeaderItemValue>(), false},
      {"组结合方式", "GrpKeepTogether", Kind::kNumber, Item<CGroupKeepItemValue>(), false},
      {"图片", "Picture", Kind::kText, nullptr, false},
      {"图片类型", "PictureType", Kind::kNumber, Item<CPictureTypeItemValue>(), false},
      {"图片缩放模式", "PictureSizeMode", Kind::kNumber, Item<CPictureSizeItemValue>(), false},
      {"图片对齐方式", "PictureAlignment", Kind::kNumber, Item<CPictureAlignItemValue>(), false},
      {"图片平铺", "PictureTiling", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"图片出现的页", "PicturePages", Kind::kNumber, Item<CPicturePagesItemValue>(), false},
      {"宽度", "Width", Kind::kNumber, Item<CCentimetreItemValue>(), false},
      {"筛选", "Filter", Kind::kFiltered, nullptr, false},
      {"排序依据", "OrderBy", Kind::kSorted, nullptr, false},
  };
  return rows;
}

const std::vector<Row>& SectionRows() {
  // The first two rows share one item value class, so a change to CNewPageItemValue affects both
  // page and column breaks.
  static const std::vector<Row> rows = {
      {"强制分页", "ForceNewPage", Kind::kNumber, Item<CNewPageItemValue>(), false},
      {"新行或新列", "NewRowOrCol", Kind::kNumber, Item<CNewPageItemValue>(), false},
      {"保持同页", "KeepTogether", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"可见性", "Visible", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"背景颜色", "BackColor", Kind::kNumber, Item<CColorItemValue>(), false},
      {"特殊效果", "SpecialEffect", Kind::kNumber, Item<CSectionEffectItemValue>(), false},
      {"高度", "Height", Kind::kNumber, Item<CCentimetreItemValue>(), false},
  };
  return rows;
}

const std::vector<Row>& ControlRows() {
  // 边框样式 reads BorderLineStyle here but BorderStyle for a form, so the same item name needs its
  // own row in each table. The font size is compared as exact text, unlike the datasheet's, which
  // goes through CFontSizeItemValue.
  static const std::vector<Row> rows = {
      {"标题", "Caption", Kind::kExact, nullptr, false},
      {"字体", "FontName", Kind::kExact, nullptr, false},
      {"字号", "FontSize", Kind::kExact, nullptr, false},
      {"特殊效果", "SpecialEffect", Kind::kNumber, Item<CControlEffectItemValue>(), false},
      {"字体粗细", "FontWeight", Kind::kNumber, Item<CFontWeightItemValue>(), false},
      {"前景颜色", "ForeColor", Kind::kNumber, Item<CColorItemValue>(), false},
      {"背景颜色", "BackColor", Kind::kNumber, Item<CColorItemValue>(), false},
      {"边框颜色", "BorderColor", Kind::kNumber, Item<CColorItemValue>(), false},
      {"超级链接地址", "HyperlinkAddress", Kind::kText, nullptr, false},
      {"行来源类型", "RowSourceType", Kind::kText, nullptr, false},
      {"行来源", "RowSource", Kind::kNoQuotes, nullptr, false},
      {"边框样式", "BorderLineStyle", Kind::kNumber, Item<CLineStyleItemValue>(), true},
      {"倾斜字体", "FontItalic", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"下划线", "FontUnderline", Kind::kNumber, Item<CTrueFalseItemValue>(), false},
      {"文本对齐", "TextAlign", Kind::kNumber, Item<CTextAlignItemValue>(), false},
      {"控件来源", "ControlSource", Kind::kNoLeadingEquals, nullptr, false},
      {"有效性规则", "ValidationRule", Kind::kNoLeadingEquals, nullptr, false},
      {"格式", "Format", Kind::kText, nullptr, false},
      {"小数位数", "DecimalPlaces", Kind::kNumber, Item<CDecimalPlacesItemValue>(), false},
      {"输入掩码", "InputMask", Kind::kText, nullptr, false},
  };
  return rows;
}

// The names must match to the character; RowPasses fails any other value before it reads the
// property.
bool IsPageBandName(const std::string& v) {
  return v == "所有页" || v == "报表页眉不要" || v == "报表页脚不要" || v == "报表页眉/页脚都不要";
}

// One row against one item; previous is the check's last reading.
bool RowPasses(const Row& row, const CRuleScriptToken& item, const ObjectPtr& properties, std::string& previous) {
  const std::string& raw = item.GetRawText();
  // Both early returns come before any reading, so they leave previous untouched.
  if (row.transparentFails && item.GetValue() == "透明") return false;
  if (row.kind == Kind::kPageBand && !IsPageBandName(item.GetValue())) return false;
  auto read = [&](const char* name, std::string* text) {
    ObjectPtr p = FindControlProperty(properties, name);
    if (!p) return false;
    // VariantToText runs before the assignments and so receives the earlier reading, not the one
    // being made.
    previous = *text = VariantToText(PropertyValue(p), previous);
    return true;
  };
  std::string text;
  if (row.kind == Kind::kSorted || row.kind == Kind::kFiltered) {
    std::string on;
    // A sort or filter text counts only while it is switched on, -1 being Automation's True: with
    // OrderByOn at 0 the item fails even if OrderBy agrees. If the switch property is not found,
    // the text alone decides. Reading the switch also replaces previous, which the next reading
    // then receives.
    if (read(row.kind == Kind::kSorted ? "OrderByOn" : "FilterOn", &on) && on != "-1") return false;
  }
  if (!read(row.property, &text)) return false;
  switch (row.kind) {
    case Kind::kNumber: case Kind::kPageBand: {
      auto v = row.make();
      return CompareNumber(text, *v, raw);
    }
    // Takes the item's value, where the other comparisons take its raw text.
    case Kind::kExact: return CompareExact(text, item.GetValue());
    case Kind::kNoQuotes: {
      // A value list is stored with quotes around its entries; "男";"女" becomes 男;女, so the rule is
      // compared without them.
      std::string t;
      for (char c : text)
        if (c != '"') t += c;
      return CompareText(t, raw);
    }
    case Kind::kNoLeadingEquals:
      // Access stores an expression with an equals sign in front: "=Sum([x])" is compared as
      // "Sum([x])". Only one sign is taken off.
      if (!text.empty() && text[0] == '=') text.erase(0, 1);
      return CompareText(text, raw);
    // Plain texts end here, and so do sort and filter texts once their switch has let them
    // through.
    default: return CompareText(text, raw);
  }
}

double MarkByRows(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties,
                  const std::vector<Row>& rows, bool stopOnError) {
  if (!properties) return 0.0;
  try {
    // The value is dropped; the read only tries whether the properties answer. If it throws a
    // std::exception the check scores 0 before any item is looked at.
    properties->get(2001);
  } catch (const std::exception&) {
    return 0.0;
  }
  // Shared by all items of this call and started afresh for the next object, so no reading passes
  // from one object to another.
  std::string previous;
  return ItemLoop(line, word, [&](const CRuleScriptToken& item) -> ItemOutcome {
    // The first row with the item's name decides, so a second row of the same name in a table
    // would have no effect.
    for (const Row& row : rows)
      if (item.IsNameOneOf(row.item)) return {RowPasses(row, item, properties, previous) ? 1.0 : 0.0, false};
    return {};
  }, stopOnError);
}

}  // namespace

// Forms and reports pass false for stopOnError, sections and controls pass true; a check moved
// from one group to the other has to take its flag along.
double MarkForm(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties) {
  return MarkByRows(line, word, properties, FormRows(), false);
}
double MarkReport(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties) {
  return MarkByRows(line, word, properties, ReportRows(), false);
}
double MarkSection(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties) {
  return MarkByRows(line, word, properties, SectionRows(), true);
}
double MarkControl(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties) {
  return MarkByRows(line, word, properties, ControlRows(), true);
}

double MarkSource(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& section,
                  const ObjectPtr& report) {
  // Kept outside the lambda because the items depend on each other: once a record source has
  // matched it stays matched, even if a later record source item fails.
  bool sourceMatched = false;
  ObjectPtr controls;
  int32_t controlCount = 0;
  return ItemLoop(line, word, [&](const CRuleScriptToken& item) -> ItemOutcome {
    if (item.IsNameOneOf("记录源")) {
      // A form's section comes with a null report, so the item is compared with an empty text
      // instead of calling through the null pointer.
      std::string source = report ? VariantToText(report->get(156), "") : std::string();
      bool ok = CompareText(source, item.GetRawText());
      sourceMatched = sourceMatched || ok;
      return {ok ? 1.0 : 0.0, false};
    }
    if (item.IsNameOneOf("字段")) {
      // A field item before the first matching record source gets the default outcome without
      // touching the section.
      if (!sourceMatched) return {};
      // Fetched for the first field item that needs them and reused by the later ones, so a rule
      // with record source items alone never reads the section.
      if (!controls) {
        controls = section->get(2190).ToObject();
        controlCount = controls->get(2001).ToInt32();
      }
      for (int32_t i = 0; i < controlCount; ++i) {
        ObjectPtr props = controls->get(0, {Variant(i)}).ToObject()->get(2091).ToObject();
        ObjectPtr p = FindControlProperty(props, "ControlSource");
        // A control without a control source ends the check, as Access raises there.
        if (!p) throw platform::automation::Error(platform::automation::kErrorException, "no ControlSource");
        // Returns at the first control that agrees, so a control without a control source raises
        // the error only when it comes before the match: with the match at position 1, one at
        // position 0 throws and one at position 2 is never reached.
        if (CompareText(VariantToText(PropertyValue(p), ""), item.GetRawText())) return {1.0, false};
      }
      return {};
    }
    return {};
  }, true);
}

}  // namespace dabrel
