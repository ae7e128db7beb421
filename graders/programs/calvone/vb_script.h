// Calvone's VBScript interpreter, run on the candidate's event code: the
// language as VBScript defines it (Dim/ReDim/Const/Option Explicit, arrays,
// If, Select Case, For, For Each, Do, While, Function and Sub with ByRef and
// ByVal, Exit, On Error Resume Next and Err, the Variant subtypes and the
// function library), with the host object MyObject (PRINT and MsgBox).
// Two things of the form's own language are read too: "As type" clauses
// (ignored) and the counter after Next.
//
// A syntax error stops the run before anything runs; a run-time error not
// trapped by On Error Resume Next stops it where it happens. Both make the
// result false with errorLine holding the source line (and errorNumber,
// when asked for, VBScript's error number; 1002 for a syntax error). So do
// more than maxSteps executed steps, and memory past kMaxScriptBytes of
// texts, arrays and output together (run-time error 7, "Out of memory");
// one text longer than kMaxStringBytes is error 14, "Out of string space".
#pragma once

#include <cstddef>
#include <string>

#include "graders/programs/calvone/script_host.h"

namespace calvone {

constexpr long kMaxSteps = 2000000;
constexpr size_t kMaxStringBytes = size_t{4} << 20;
constexpr size_t kMaxScriptBytes = size_t{64} << 20;
constexpr int kSyntaxErrorNumber = 1002;

bool RunVbScript(const std::string& code, VBScriptObject& host, std::string& errorLine,
                 long maxSteps = kMaxSteps, int* errorNumber = nullptr);

}  // namespace calvone
