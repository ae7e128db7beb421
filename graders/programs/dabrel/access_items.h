// What the Access grader's checks share: the rule items with their value
// names, reading a property of an Access object and turning its value into
// text, the three ways a property text is compared with an item, and the
// item loop.
//
// Item loop: the rule word's items are the tokens between its "(" and ")";
// no items give 1.0; each item adds what its check's row gives (normally 0
// or 1); the result is the sum / the item count. A check may end the loop
// early (the items not reached count as failed).
#pragma once

#include <functional>
#include <string>

#include "foundation/rules/rule_script_line.h"
#include "grading/support/grader_rule_item.h"
#include "platform/automation/object.h"

namespace dabrel {

using platform::automation::ObjectPtr;
using platform::automation::Variant;

// A rule item whose value-name list (or unit list) is one of the tables
// below, filled by the constructor.
class CAccessItemValue : public grading::CQbxMarkRuleItemValue {
 protected:
  struct Pair {
    const char* name;
    const char* value;
  };
  template <size_t N>
  explicit CAccessItemValue(const Pair (&pairs)[N]) {
    for (const Pair& p : pairs) SetValueName(p.name, p.value);
  }
  CAccessItemValue() = default;
};

#define DABREL_ITEM_CLASS(Name) \
  class Name : public CAccessItemValue { \
   public: \
    Name(); \
  };
DABREL_ITEM_CLASS(CFieldTypeItemValue)
DABREL_ITEM_CLASS(CPrimaryKeyItemValue)
DABREL_ITEM_CLASS(CFieldSizeItemValue)
DABREL_ITEM_CLASS(CControlEffectItemValue)
DABREL_ITEM_CLASS(CFontWeightItemValue)
DABREL_ITEM_CLASS(CColorItemValue)
DABREL_ITEM_CLASS(CLineStyleItemValue)
DABREL_ITEM_CLASS(CTrueFalseItemValue)
DABREL_ITEM_CLASS(CTextAlignItemValue)
DABREL_ITEM_CLASS(CDecimalPlacesItemValue)
DABREL_ITEM_CLASS(CNewPageItemValue)
DABREL_ITEM_CLASS(CSectionEffectItemValue)
DABREL_ITEM_CLASS(CPageHeaderItemValue)
DABREL_ITEM_CLASS(CGroupKeepItemValue)
DABREL_ITEM_CLASS(CPictureTypeItemValue)
DABREL_ITEM_CLASS(CPictureSizeItemValue)
DABREL_ITEM_CLASS(CPictureAlignItemValue)
DABREL_ITEM_CLASS(CPicturePagesItemValue)
DABREL_ITEM_CLASS(CBorderStyleItemValue)
DABREL_ITEM_CLASS(CMinMaxItemValue)
DABREL_ITEM_CLASS(CScrollBarsItemValue)
DABREL_ITEM_CLASS(CDefaultViewItemValue)
DABREL_ITEM_CLASS(CRecordsetTypeItemValue)
DABREL_ITEM_CLASS(CDatasheetColorItemValue)
DABREL_ITEM_CLASS(CFontSizeItemValue)
DABREL_ITEM_CLASS(CCentimetreItemValue)
#undef DABREL_ITEM_CLASS

// The text of a property value; the default for empty, null and kinds
// without a text form.
std::string VariantToText(const Variant& value, const std::string& defaultText);

// The property called exactly name in a properties collection (walked from
// 0 to its count - 1); null when there is none or Access fails.
// Data access collections (tables, queries) count through their own
// member; Access's design objects through theirs.
ObjectPtr FindDaoProperty(const ObjectPtr& properties, const std::string& name);
ObjectPtr FindControlProperty(const ObjectPtr& properties, const std::string& name);
// The value of a property object (raises as Access does).
Variant PropertyValue(const ObjectPtr& property);

// Comparisons of a property text with an item token's text.
bool CompareText(const std::string& actual, const std::string& itemText);
bool CompareNumber(const std::string& actual, grading::CQbxMarkRuleItemValue& item, const std::string& itemText);
bool CompareExact(const std::string& actual, const std::string& itemValue);
// The property text read as a decimal integer (sign and digits; else 0).
int32_t LeadingInteger(const std::string& text);

// What one item gives and whether the loop goes on.
struct ItemOutcome {
  double gained = 0;
  bool stop = false;
};
using ItemCheck = std::function<ItemOutcome(const foundation::CRuleScriptToken& item)>;
// The item loop over the rule word's items; an exception out of check
// fails that item and, when stopOnError, ends the loop.
double ItemLoop(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* word, const ItemCheck& check,
                bool stopOnError);

}  // namespace dabrel
