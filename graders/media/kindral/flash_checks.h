// The Flash grader's property, file and script checks. Each takes the
// line's check token (its arguments are rule items name, operator, value)
// and the document cursor, whose child position is the element in scope,
// and returns a fraction; every cursor step a check takes it undoes.
//
// Property values (child element texts, attributes) lose every apostrophe
// and their trailing blanks before they are compared (CleanFlashValue).
// CompareFlashValue: an expected text of digits and "." only compares as a
// number to two decimals (both sides × 100, truncated; an actual text that
// is no number is 0), anything else byte for byte; "=", "==", "!=", "<>",
// ">=", "<=", ">", "<" as written, every other operator (or none) holds.
#pragma once

#include <string>
#include <string_view>

#include "foundation/rules/rule_script_line.h"
#include "foundation/xml/markup.h"

namespace kindral {

using foundation::CMarkup;
using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;

std::string CleanFlashValue(std::string_view text);
bool CompareFlashValue(int compareCode, const std::string& expected, const std::string& actual);
// The operator code of an argument token (kCompareNone without one).
int ArgumentCompareCode(const CRuleScriptToken& argument);

// Child element texts of the element in scope: satisfied / arguments (1.0
// without arguments).
double CheckChildProperties(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc);
// Attributes of the element in scope (an absent one reads as "").
double CheckLayerAttributes(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc);
// The first argument names the Document's child element holding a path;
// 1.0 when the file named by its value exists in that path's folder.
double CheckFileBesideDocument(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc);

// The pieces of a frame script that follow each occurrence of the object
// name, each up to its next "/*"; "" when the name is empty or absent.
std::string ExtractObjectCode(std::string_view script, std::string_view object);
// Argument 1's value names the handler (a hit when a segment after the
// object name holds it); "code" looks inside its braces, "set" before its
// "function": hits / arguments; 0.0 without code or object.
double CheckObjectCode(const CRuleScriptLine& line, const CRuleScriptToken* check, const std::string& code,
                       const std::string& object);

// The text of the element in scope's child named name (enter, find, leave);
// false when there is none.
bool ReadChildText(CMarkup& doc, const char* name, std::string& text);

}  // namespace kindral
