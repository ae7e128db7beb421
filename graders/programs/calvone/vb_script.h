// Calvone's VBScript interpreter, run on the candidate's event code: the
// language as VBScript defines it (Dim/ReDim/Const/Option Explicit, arrays,
// If, Select Case, For, For Each, Do, While, Function and Sub with ByRef and
// ByVal, Exit, On Error Resume Next and Err, the Variant subtypes and the
// function library), with the host object MyObject (PRINT and MsgBox).
// Two things of the form's own language are read too: "As type" clauses
// (ignored) and the counter after Next; nothing else of it (Select Case
// takes a list of expressions, as VBScript's does, not "a To b" or "Is > x").
//
// A syntax error stops the run before anything runs; a run-time error not
// trapped by On Error Resume Next stops it where it happens. Both make the
// result false with errorLine holding the source line (and errorNumber,
// when asked for, VBScript's error number; 1002 for a syntax error). So do:
// - running longer than timeLimit (wall clock, the work inside built-in
//   functions included: vb_deadline.h): kTimeLimitNumber, the line being
//   run; On Error does not trap it;
// - memory past kMaxScriptBytes for everything the run holds (the parsed
//   program, variables, texts with their overhead, arrays, output):
//   run-time error 7, "Out of memory", raised before the memory is taken;
//   code longer than kMaxCodeBytes is refused so, before it is read;
// - one text longer than kMaxStringBytes: error 14, "Out of string space";
// - a call whose stack (the interpreter's own, charged to the budget) does
//   not fit: error 28, "Out of stack space", so recursion goes as deep as
//   the budget allows (vb_stack.h).
// Beside the budget a run holds only the working copies of a built-in
// function's texts (a few times kMaxStringBytes) and the stack of the
// innermost call.
//
// An argument left out between commas takes its default where the
// function has one ("MsgBox x, , t"); elsewhere (the script's own Sub and
// Function, which have no optional parameters) it is error 449, "Argument
// not optional". The run goes on a thread of its own (vb_stack.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "graders/programs/calvone/script_host.h"

namespace calvone {

// Ample time for an exam exercise that a real engine finishes in a second
// or two (this interpreter runs such exercises in about 0.2 s on a PC), also
// on a slow exam PC; short enough that a candidate at the hand-in waits
// little for a script that never ends. The grader settings can change it
// (script_host.h).
constexpr std::chrono::seconds kRunTime{10};
constexpr size_t kMaxStringBytes = size_t{4} << 20;
constexpr size_t kMaxScriptBytes = size_t{64} << 20;
constexpr size_t kMaxCodeBytes = size_t{1} << 20;
constexpr int kSyntaxErrorNumber = 1002;
// Not a VBScript number: the host ended the run.
constexpr int kTimeLimitNumber = -1;

bool RunVbScript(const std::string& code, VBScriptObject& host, std::string& errorLine,
                 std::chrono::milliseconds timeLimit = kRunTime, int* errorNumber = nullptr);

}  // namespace calvone
