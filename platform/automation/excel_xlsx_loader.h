// Reads an xlsx workbook (Office Open XML spreadsheet) into the workbook
// model: sheets in order, cell values and formulas, number formats and the
// cell formats of styles.xml (fonts, fills, borders, alignment,
// protection), column widths and row heights, merged cells, page setup,
// margins and print options, header and footer sections, print area and
// titles, row and column breaks, the auto filter and its criteria,
// conditional formats with their formats, comments, defined names, and the
// charts of each sheet's drawing (type, title, legend, axes, series, data
// labels).
//
// Theme and indexed colours are turned into RGB numbers as the application
// reports them; widths from the file's width (which includes the cell
// padding) into characters of the standard font. Files are read with the
// limits of ooxml_package.h; a file that is no xlsx, lacks a part the
// workbook names, or has unsafe XML gives nullopt and a reason.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/excel_model.h"

namespace platform::automation::excel {

std::optional<WorkbookModel> LoadXlsx(std::string_view bytes, std::string* error = nullptr);

}  // namespace platform::automation::excel
