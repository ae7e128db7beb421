// The pieces of the xlsx reader (internal to excel_xlsx_loader.cpp and its
// helpers): colour, font, fill and border records of styles.xml, and the
// chart reader of a sheet's drawing.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/excel_model.h"
#include "platform/automation/ooxml_colors.h"
#include "platform/automation/ooxml_package.h"
#include "platform/automation/ooxml_xml.h"

namespace platform::automation::excel::xlsx {

struct Styles {
  std::vector<CellFormat> cellFormats;  // by cellXfs index
  std::vector<FormatConditionModel> dxfs;  // only font and interior used
};

// A <color> element (rgb, theme + tint, indexed, auto); fallback when absent.
int32_t ColorOf(const ooxml::Node* color, const ooxml::Theme& theme, int32_t fallback);
FontModel ReadFont(const ooxml::Node* font, const ooxml::Theme& theme, const FontModel& base);
// dxf: a differential fill uses bgColor as the cell colour.
InteriorModel ReadFill(const ooxml::Node* fill, const ooxml::Theme& theme, bool differential);
Styles ReadStyles(const ooxml::Node* styleSheet, const ooxml::Theme& theme);

// The charts of a drawing part (anchors in order).
std::vector<ChartModel> ReadCharts(const ooxml::Package& package, const std::string& drawingPart,
                                   const ooxml::Theme& theme);

}  // namespace platform::automation::excel::xlsx
