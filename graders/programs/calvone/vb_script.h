// Calvone's interpreter of the scripting subset that program-output
// questions use: Dim/Const (As clauses ignored), assignment, arithmetic
// (+ - * / \ Mod ^), "&", comparisons, And/Or/Xor/Not, If/ElseIf/Else (block
// and one-line), For...Next with Step, Do While/Until...Loop, Do...Loop
// While/Until, While...Wend, Exit For/Do, MyObject.PRINT, MsgBox and the
// built-ins Int, Fix, Abs, Sqr, Len, Mid, Left, Right, UCase, LCase, Trim,
// CStr, CInt, CLng, CDbl, Chr, Asc. Names ignore case; "'" and Rem start
// comments, ":" separates statements, " _" continues a line.
//
// Anything outside the subset, a syntax error, a run-time error (division
// by zero, type mismatch, overflow), more than kMaxSteps executed steps, a
// string longer than kMaxStringBytes (VBScript's "Out of string space") or
// variables holding more than kMaxVariableBytes of text together stops the
// run: the result is false and errorLine holds the source line.
#pragma once

#include <string>

#include "graders/programs/calvone/script_host.h"

namespace calvone {

constexpr long kMaxSteps = 2000000;
constexpr size_t kMaxStringBytes = size_t{4} << 20;
constexpr size_t kMaxVariableBytes = size_t{32} << 20;

bool RunVbScript(const std::string& code, VBScriptObject& host, std::string& errorLine,
                 long maxSteps = kMaxSteps);

}  // namespace calvone
