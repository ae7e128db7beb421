// The data-side checks: fields, datasheet formats, records and query SQL.
#include <algorithm>
#include <string>

#include "graders/programs/dabrel/access_checks.h"
#include "graders/programs/dabrel/access_items.h"

namespace dabrel {

namespace {

// Scores the data side of an Access database: field definitions, datasheet fonts, record counts,
// record values and the SQL of a query. Most checks hand ItemLoop a lambda that reads one
// property, by numeric member id or by name, and compares it with the text of the rule's item.
// MarkSourceField runs its own loop instead, because its items build on each other: a sort or
// criteria item uses the table or expression that an earlier item named, so the order of items in
// the rule matters.
constexpr int32_t kDaoCount = 0x60020000;

ItemOutcome Pass(bool ok) { return {ok ? 1.0 : 0.0, false}; }

// Type and size are looked up separately, so any listed type goes with any listed size: type 4
// with size 2 passes, type 4 with size 3 does not.
bool IsNumberField(int32_t type, int32_t size) {
  static const int32_t kTypes[] = {2, 3, 4, 6, 7, 15, 20};
  static const int32_t kSizes[] = {16, 8, 4, 2, 1};
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes) &&
         std::find(std::begin(kSizes), std::end(kSizes), size) != std::end(kSizes);
}

// Whether the index's fields hold a field called name.
bool IndexHolds(const ObjectPtr& index, const std::string& name) {
  // A field without a name belongs to no index, so it cannot match an index field whose name also
  // reads as empty.
  if (name.empty()) return false;
  ObjectPtr fields = index->get(0x6003000E).ToObject();
  if (!fields) return false;
  int32_t n = fields->get(kDaoCount).ToInt32();
  for (int32_t i = 0; i < n; ++i)
    if (fields->get(0, {Variant(i)}).ToObject()->get(0x60030003).ToText() == name) return true;
  return false;
}

// chars is a set of single characters, not a word to cut out: " []\"" drops each blank, bracket
// and double quote wherever it stands. The text is changed in place.
void RemoveAll(std::string& s, const std::string& chars) {
  s.erase(std::remove_if(s.begin(), s.end(), [&](char c) { return chars.find(c) != std::string::npos; }), s.end());
}

// Found at a position after the first character.
bool ContainsAfterStart(const std::string& text, const std::string& part) {
  // Only the first occurrence counts: "ab" in "abxab" is found at 0 and fails although it comes
  // again later. An empty part is also found at 0 and fails.
  size_t at = text.find(part);
  return at != std::string::npos && at > 0;
}

}  // namespace

double MarkTableField(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& field,
                      const ObjectPtr& table) {
  return ItemLoop(line, word, [&](const CRuleScriptToken& item) -> ItemOutcome {
    const std::string& raw = item.GetRawText();
    if (item.IsNameOneOf("数据类型")) {
      int32_t type = field->get(0x60030001).ToInt32();
      // 数字 covers a group of type and size pairs, which one comparison of the type number cannot
      // express, so it is settled before the general comparison below.
      if (item.GetValue() == "数字") return Pass(IsNumberField(type, field->get(0x60030005).ToInt32()));
      CFieldTypeItemValue v;
      return Pass(CompareNumber(std::to_string(type), v, raw));
    }
    if (item.IsNameOneOf("字段大小")) {
      if (item.GetValue() == "同步复制ID") return Pass(false);
      CFieldSizeItemValue v;
      return Pass(CompareNumber(std::to_string(field->get(0x60030005).ToInt32()), v, raw));
    }
    if (item.IsNameOneOf("主键")) {
      if (!table) return Pass(false);
      // An item passes once, however many of the field's indexes agree.
      std::string name = field->get(0x60030003).ToText();
      ObjectPtr indexes = table->get(0x60030011).ToObject();
      int32_t n = indexes->get(kDaoCount).ToInt32();
      for (int32_t i = 0; i < n; ++i) {
        ObjectPtr index = indexes->get(0, {Variant(i)}).ToObject();
        // Indexes that do not hold the field say nothing about it. The rest are compared one by
        // one, so a field in both a primary and an ordinary index can satisfy either answer.
        if (!IndexHolds(index, name)) continue;
        CPrimaryKeyItemValue v;
        if (CompareNumber(index->get(0x6003000B).ToBool() ? "1" : "0", v, raw)) return Pass(true);
      }
      // Reached when no index holding the field agrees, and also when the field is in no index at
      // all, whichever value the item names.
      return Pass(false);
    }
    return Pass(false);
  }, false);
}

double MarkDatasheetFormat(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties) {
  // Lives outside the item loop, so each reading is handed to VariantToText together with the text
  // read for an earlier item.
  std::string previous;
  auto read = [&](const char* name, std::string* text) {
    ObjectPtr p = FindDaoProperty(properties, name);
    if (!p) return false;
    // The call runs before either assignment, so it still sees the earlier reading. A property
    // that is not found returns above and leaves previous as it was.
    previous = *text = VariantToText(PropertyValue(p), previous);
    return true;
  };
  return ItemLoop(line, word, [&](const CRuleScriptToken& item) -> ItemOutcome {
    const std::string& raw = item.GetRawText();
    std::string text;
    // read fills text, so it has to stand left of the &&; a property that is not found fails the
    // item without a comparison.
    if (item.IsNameOneOf("字体")) return Pass(read("DatasheetFontName", &text) && CompareText(text, raw));
    if (item.IsNameOneOf("斜体")) {
      CTrueFalseItemValue v;
      return Pass(read("DatasheetFontItalic", &text) && CompareNumber(text, v, raw));
    }
    if (item.IsNameOneOf("颜色")) {
      CDatasheetColorItemValue v;
      return Pass(read("DatasheetForeColor", &text) && CompareNumber(text, v, raw));
    }
    if (item.IsNameOneOf("字号")) {
      CFontSizeItemValue v;
      return Pass(read("DatasheetFontHeight", &text) && CompareNumber(text, v, raw));
    }
    // The weight is compared as text with two fixed values, so a weight of 600 satisfies neither 是
    // nor 否.
    if (item.IsNameOneOf("粗体")) {
      if (!read("DatasheetFontWeight", &text)) return Pass(false);
      if (item.GetValue() == "是") return Pass(text == "700");
      if (item.GetValue() == "否") return Pass(text == "400");
      return Pass(false);
    }
    if (item.IsNameOneOf("下划线")) {
      CTrueFalseItemValue v;
      return Pass(read("DatasheetFontUnderline", &text) && CompareNumber(text, v, raw));
    }
    return Pass(false);
  }, true);
}

double MarkRecordCount(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& table) {
  return ItemLoop(line, word, [&](const CRuleScriptToken& item) -> ItemOutcome {
    if (!item.IsNameOneOf("count")) return Pass(false);
    int32_t count = table->get(0x6003000F).ToInt32();
    // A count of -1 fails here, before the item's own comparison could accept it.
    if (count == -1) return Pass(false);
    grading::CQbxMarkRuleItemValue v;
    return Pass(CompareNumber(std::to_string(count), v, item.GetRawText()));
  }, false);
}

double MarkRecordValues(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& table,
                        const std::vector<Variant>& rows, bool fetched, const std::string& recordNumber) {
  return ItemLoop(line, word, [&](const CRuleScriptToken& item) -> ItemOutcome {
    ObjectPtr fields = table->get(0).ToObject();
    int32_t n = fields->get(kDaoCount).ToInt32();
    int32_t p = -1;
    // p becomes the position of the first field named like the item and ends the loop; it stays -1
    // when there is none.
    for (int32_t i = 0; i < n && p < 0; ++i)
      if (fields->get(0, {Variant(i)}).ToObject()->get(0x60030003).ToText() == item.GetName()) p = i;
    if (p < 0 || !fetched) return Pass(false);
    // Only an element inside the fetched rows is read.
    long long record = LeadingInteger(recordNumber);
    // Records count from 1 and each takes n slots: with 4 fields, the field at position 2 of
    // record 3 is at 2 + 2 * 4 = 10.
    long long at = p + (record - 1) * static_cast<long long>(n);
    if (record < 1 || at < 0 || at >= static_cast<long long>(rows.size())) return Pass(false);
    const Variant& value = rows[static_cast<size_t>(at)];
    std::string text = VariantToText(value, "");
    const Variant* held = value.Target();
    // A value without a target counts as empty and so ends in the text comparison below, as do all
    // types but Boolean and currency.
    auto type = held ? held->type() : platform::automation::VariantType::kEmpty;
    if (type == platform::automation::VariantType::kBool) {
      CTrueFalseItemValue v;
      return Pass(CompareNumber(text, v, item.GetRawText()));
    }
    if (type == platform::automation::VariantType::kCurrency) {
      grading::CQbxMarkRuleItemValue v;
      return Pass(CompareNumber(text, v, item.GetRawText()));
    }
    return Pass(CompareText(text, item.GetRawText()));
  }, false);
}

double MarkSourceField(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& queryProperties,
                       const std::string& fieldName) {
  int count = line.GetArgumentCount(word);
  if (count < 0) return 0.0;
  if (count == 0) return 1.0;
  std::string sql;
  // A std::exception while reading the SQL leaves sql empty, which scores 0 below like a query
  // without the property.
  try {
    ObjectPtr p = FindDaoProperty(queryProperties, "SQL");
    if (p) sql = VariantToText(PropertyValue(p), "");
  } catch (const std::exception&) {
  }
  if (sql.empty()) return 0.0;
  const std::string& f = fieldName;
  size_t from = sql.find("FROM");
  // Without an upper-case FROM the select part is empty, and no table or expression item can pass.
  std::string select = from == std::string::npos ? std::string() : sql.substr(0, from);
  // These carry over from item to item: t is the last table named, x the last expression, l and k
  // the texts to search for. Table 学生 with field 姓名 gives l "[学生].[姓名]" and k "学生.姓名".
  std::string t, x, l, k;
  bool expression = false;
  double passed = 0;
  for (int i = 1; i <= count; ++i) {
    const CRuleScriptToken* item = line.GetArgument(word, i);
    if (!item) continue;
    const std::string& value = item->GetValue();
    if (item->IsNameOneOf("表")) {
      t = value;
      l = "[" + t + "].[" + f + "]";
      k = t + "." + f;
      // A field not selected from the named table ends the whole check. Items passed so far keep
      // their points, later ones get none but still count in the divisor.
      if (!ContainsAfterStart(select, l) && !ContainsAfterStart(select, k)) break;
      passed += 1;
    } else if (item->IsNameOneOf("表达式")) {
      x = value;
      expression = true;
      std::string stripped = value;
      RemoveAll(stripped, " []\"");
      // This strips select itself, not a copy, so later items search the shortened text as well.
      RemoveAll(select, " []\"");
      if (ContainsAfterStart(select, stripped)) passed += 1;
    } else if (item->IsNameOneOf("排序")) {
      if (!t.empty()) {
        // Built again because a criteria item in between overwrites l with its own search text.
        if (!expression) l = "[" + t + "].[" + f + "]", k = t + "." + f;
        else l = x;
      }
      size_t at = sql.find("ORDER BY");
      if (at == std::string::npos || at == 0) continue;
      std::string o = sql.substr(at);
      // Only blanks go, so that a name and its DESC become neighbours; the brackets stay because l
      // is searched with them.
      RemoveAll(o, " ");
      if (value == "降序") {
        if (ContainsAfterStart(o, l + "DESC") || ContainsAfterStart(o, k + "DESC")) passed += 1;
      } else if (value == "升序") {
        // Ascending order needs no word in SQL, so it is recognised by the name being there
        // without DESC right behind it.
        if ((ContainsAfterStart(o, l) || ContainsAfterStart(o, k)) && !ContainsAfterStart(o, l + "DESC") &&
            !ContainsAfterStart(o, k + "DESC"))
          passed += 1;
      }
    } else if (item->IsNameOneOf("准则", "或")) {
      // Puts the name in parentheses before the condition: table 学生, field 年龄 and value ">20" give
      // "(学生.年龄)>20", which is found in "WHERE(((学生.年龄)>20))".
      if (!t.empty()) l = expression ? "(" + x + ")" + value : "(" + t + "." + f + ")" + value;
      // Has to drop the same characters as are dropped from the WHERE clause below, or the two
      // could not match.
      RemoveAll(l, " []\"");
      size_t at = sql.find("WHERE");
      if (at == std::string::npos || at == 0) continue;
      std::string w = sql.substr(at);
      size_t order = w.find("ORDER BY");
      // Cuts off the sort clause so that a condition is not found there.
      if (order != std::string::npos && order > 0) w = w.substr(0, order);
      RemoveAll(w, " []\"");
      if (ContainsAfterStart(w, l)) passed += 1;
    }
  }
  // Divides by all arguments, including null ones and those with a name no branch knows: 2 passed
  // of 3 gives about 0.67.
  return passed / count;
}

}  // namespace dabrel
