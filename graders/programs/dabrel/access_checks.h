// The checks of the Access grader, one per rule word; each returns the
// fraction of its items that passed (access_items.h item loop).
//
// Data side: a field's definition, a table's or query's datasheet format,
// a table's record count and one fetched record's values, a field's place
// in a query's SQL text. Design side: the properties of a form, a report, a
// section and a control, and a report's record source with the fields a
// section binds.
#pragma once

#include <string>
#include <vector>

#include "foundation/rules/rule_script_line.h"
#include "platform/automation/object.h"

namespace dabrel {

using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;
using platform::automation::ObjectPtr;
using platform::automation::Variant;

// field: the field; table: its table definition (null for a query's field).
double MarkTableField(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& field,
                      const ObjectPtr& table);
// properties: the table's or query's definition properties.
double MarkDatasheetFormat(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties);
double MarkRecordCount(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& table);
// rows: fields × rows, field index fastest; fetched: whether rows were read.
double MarkRecordValues(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& table,
                        const std::vector<Variant>& rows, bool fetched, const std::string& recordNumber);
double MarkSourceField(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& queryProperties,
                       const std::string& fieldName);

double MarkForm(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties);
double MarkReport(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties);
double MarkSection(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties);
double MarkControl(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& properties);
// report: null when the section belongs to a form.
double MarkSource(const CRuleScriptLine& line, const CRuleScriptToken* word, const ObjectPtr& section,
                  const ObjectPtr& report);

}  // namespace dabrel
