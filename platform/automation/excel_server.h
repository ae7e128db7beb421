// The simulated spreadsheet application as an automation server
// ("Excel.Application") over the running application's workbook model
// (excel_model.h): application, workbooks, workbook, sheets, worksheet,
// range, font, interior, borders, format conditions, comment, name, page
// setup, page breaks, auto filter, chart objects and charts, members
// reached by name.
//
// Workbooks.Open reads the workbook from its file (xlsx; a legacy .xls is
// converted first, office_convert.h); a file it cannot read raises Error
// (kErrorException, "cannot open ..."). Reads over a range whose cells
// differ give the null value; the same over cells that agree give their
// value. createObject fails while the model says the application is not
// installed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation/object.h"

namespace platform::automation::excel {

inline constexpr char kApplicationProgId[] = "Excel.Application";

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers();

}  // namespace platform::automation::excel
