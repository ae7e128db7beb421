// The cell-span checks "拆分合并单元格D" and "嵌套表格拆分合并单元格D":
// rows, columns and spans of one cell of a table (nested tables are tables
// of the same tag list, so both checks run the same code).
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/check_support.h"
#include "graders/webpage/drassik/web_page_marker.h"

namespace {

constexpr int kCellSpanThreshold = 90;

using platform::automation::Variant;

// The item n - 1 of a collection, asked by name and by index as the browser
// is asked for it; null when there is none.
platform::automation::ObjectPtr NumberedItem(const platform::automation::ObjectPtr& collection, long n) {
  if (!collection) return nullptr;
  try {
    Variant v = collection->get("item", {Variant(static_cast<int32_t>(n - 1)), Variant(static_cast<int32_t>(n - 1))});
    return v.IsObject() ? v.ToObject() : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

CQbxMarkCollect CWebPageMarker::MarkCellSpan(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkElements("TABLE", kCellSpanThreshold, rangeText, args, &CWebPageMarker::TestCellSpanElement);
}

CQbxMarkCollect CWebPageMarker::MarkNestedCellSpan(const char* rangeText, CQbxStringLinkQueue& args) {
  return MarkCellSpan(rangeText, args);
}

CQbxMarkCollect CWebPageMarker::TestCellSpanElement(int index, CQbxStringLinkQueue& args, bool rangeMode) {
  CQbxMarkCollect counter;
  ObjectPtr tags = TagCollection("TABLE");
  counter.AddTotal(args.GetCount());
  if (index < 0 || index >= ReadLong(tags, "length")) return counter;
  ObjectPtr table = drassik::ItemAt(tags, index);
  ObjectPtr current;  // a row's cells, a cell, or the rows
  ObjectPtr cell;
  int counted = args.GetCount();
  for (int k = 0; k < args.GetCount(); ++k) {
    CQbxMarkRuleItemValue item;
    item.SetItem(args.GetItem(k));
    const char* name = item.GetNameString();
    const long n = std::atol(item.GetRealValueString());
    bool held = false;
    if (NameIsOneOf(name, "序号")) {
      held = rangeMode && item.Compare(int32_t{index});
    } else if (NameIsOneOf(name, "行")) {
      counter.SetTotal(--counted);
      ObjectPtr rows = ReadObject(table, "rows");
      ObjectPtr row = NumberedItem(rows, n);
      if (!row) {
        counter.AddLost(1);
        return counter;
      }
      current = ReadObject(row, "cells");
    } else if (NameIsOneOf(name, "列")) {
      counter.SetTotal(--counted);
      ObjectPtr found = NumberedItem(current, n);
      if (!found) {
        counter.AddLost(1);
        return counter;
      }
      cell = current = found;
    } else if (NameIsOneOf(name, "合并列数;colspan")) {
      held = cell && item.Compare(ReadLong(cell, "colSpan"));
    } else if (NameIsOneOf(name, "合并行数;rowspan")) {
      held = cell && item.Compare(ReadLong(cell, "rowSpan"));
    } else if (NameIsOneOf(name, "列数")) {
      held = current && item.Compare(ReadLong(current, "length"));
    } else if (NameIsOneOf(name, "行数")) {
      ObjectPtr rows = ReadObject(table, "rows");
      if (!rows) {
        counter.AddLost(1);
        return counter;
      }
      current = rows;
      held = item.Compare(ReadLong(rows, "length"));
    }
    if (held) counter.AddOk(1);
  }
  return counter;
}
