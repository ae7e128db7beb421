// The automation objects of the simulated spreadsheet application (internal
// to the server; clients reach them through "Excel.Application").
#pragma once

#include <memory>

#include "platform/automation/excel_model.h"
#include "platform/automation/office_object.h"

namespace platform::automation::excel {

// Every object of the application: raises the model's injected faults.
class XlObject : public office::OfficeObject {
 public:
  explicit XlObject(std::string className) : OfficeObject(std::move(className), &RunningSpreadsheet().failingMembers) {}
};

struct SheetRef {
  std::shared_ptr<WorkbookModel> book;
  std::shared_ptr<SheetModel> sheet;
};

// How a range is indexed: by cell, by column (Columns) or by row (Rows).
enum class RangeView { kCells, kColumns, kRows };

ObjectPtr MakeWorksheet(SheetRef sheet);
ObjectPtr MakeRange(SheetRef sheet, RangeRef range, RangeView view = RangeView::kCells);
ObjectPtr MakeFont(std::shared_ptr<FontModel> font);  // a font of its own (chart texts)
ObjectPtr MakeChartObject(SheetRef sheet, size_t index);
// The range a Range(cell1, cell2) call names on the sheet: A1 texts, names
// or range objects; kErrorException when it names none.
RangeRef ResolveRange(const SheetRef& sheet, const Variant& cell1, const Variant& cell2);
// The range of a range object this server made; null for any other object.
const RangeRef* RangeOf(const ObjectPtr& object);

}  // namespace platform::automation::excel
