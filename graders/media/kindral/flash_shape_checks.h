// The Flash grader's position, path and shape checks (names of their
// arguments compared exactly). Positions are the "left" and "top" child
// texts of an element (cleaned, read as numbers); a difference below 0.001
// is no change.
//
//  CheckElementLocation "elementloc": arguments layer, two element
//    attributes, then loc_x/loc_y = 大于/小于/等于 for the found element
//    against the element in scope; 1.0 when all hold (1.0 below 4 arguments).
//  CheckShapePath "shapepath": two element attributes (in the same layer),
//    then path_x/path_y = 增大/减小/不变; 1.0 when all hold.
//  CheckMatrixValues "centerloc": tx/ty of the element's "matrix";
//    satisfied / arguments (1.0 below 2 arguments).
//  CheckMotionGuide "guided": the guided object's two positions against the
//    end points of the guide layer's ShapePoint path, in either direction,
//    within 5 units on each axis; 1.0 or 0.0.
//  CheckShapeKind "shapetype": 三角型, 四边型, 椭圆 or 直线 by the ShapePoint's
//    counts; 1 / arguments or 0.0.
#pragma once

#include "foundation/rules/rule_script_line.h"
#include "foundation/xml/markup.h"

namespace kindral {

double CheckElementLocation(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* check,
                            foundation::CMarkup& doc);
double CheckShapePath(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* check,
                      foundation::CMarkup& doc);
double CheckMatrixValues(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* check,
                         foundation::CMarkup& doc);
double CheckMotionGuide(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* check,
                        foundation::CMarkup& doc);
double CheckShapeKind(const foundation::CRuleScriptLine& line, const foundation::CRuleScriptToken* check,
                      foundation::CMarkup& doc);

}  // namespace kindral
