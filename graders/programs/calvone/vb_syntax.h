// The script interpreter's syntax tree: expressions, statements,
// procedures and the program, as the parser builds them and the runtime
// walks them. Names are upper-cased (VBScript ignores case). The parser
// charges what it holds to the current MemoryBudget: the tokens while it
// parses, the tree while the program lives.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graders/programs/calvone/vb_value.h"

namespace calvone::vbs {

// The script cannot be compiled, so nothing of it runs: line is the
// 0-based physical line, number VBScript's error number (1002 syntax
// error; 7 when the program is too big for the budget).
struct VbSyntaxError {
  int line;
  int number = 1002;
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
  enum Kind {
    kConstant,  // constant (a literal when literal is set)
    kName,      // name, with args when hasArgs: a variable, array element or call
    kMember,    // object.member, with args when hasArgs (object in name)
    kUnary,     // "-" or "NOT" on args[0]
    kBinary,    // op on args[0], args[1]
    kMissing,   // an argument left out between commas ("MsgBox x, , t")
    kIndex,     // args[0]'s value (an array) indexed by args[1..]: f(x)(0), m(1)(2)
  } kind = kConstant;
  Value constant;
  bool literal = false;
  std::string name;
  std::string member;
  Op op = Op::kAdd;
  bool hasArgs = false;
  bool parenthesized = false;  // (x): passed by value
  std::vector<ExprPtr> args;
  int height = 1;
};

struct Statement;
using Block = std::vector<std::unique_ptr<Statement>>;

// One "Case" of a Select Case: the expressions compared with the subject
// (VBScript has neither Visual Basic's ranges "a To b" nor "Is op x"), none
// for Case Else.
struct CaseClause {
  std::vector<ExprPtr> tests;
  bool isElse = false;
  Block body;
};

struct Statement {
  enum Kind {
    kNothing, kAssign, kSet, kCall, kConst, kReDim, kIf, kSelect, kFor, kForEach, kDo,
    kExitFor, kExitDo, kExitProcedure, kOnErrorResumeNext, kOnErrorGoto0, kErase, kRandomize,
  } kind = kNothing;
  int line = 0;
  std::string name;             // For/For Each: the counter; Const: the name
  std::vector<ExprPtr> exprs;   // targets, values, conditions, bounds, arguments
  std::vector<Block> blocks;    // If: one per condition, then Else; loops: the body
  std::vector<CaseClause> cases;
  std::vector<std::vector<ExprPtr>> bounds;  // ReDim: each target's upper bounds
  bool until = false;       // Do: Until instead of While
  bool testAfter = false;   // Do: condition after the body
  bool wend = false;        // While...Wend, which Exit Do does not leave
  bool preserve = false;    // ReDim Preserve
};

// A name declared with Dim (Private, Public) in a scope: created when the
// scope starts; with dims, a fixed array of those upper bounds; with
// dynamic, an array with no size yet ("Dim a()").
struct Declaration {
  std::string name;
  std::vector<int64_t> dims;
  bool dynamic = false;
};

struct Parameter {
  std::string name;
  bool byRef = true;
};

struct Procedure {
  std::string name;
  bool isFunction = false;
  int line = 0;
  std::vector<Parameter> params;
  std::vector<Declaration> locals;
  Block body;
  bool resumesNext = false;  // has an "On Error Resume Next"
};

struct Program {
  bool optionExplicit = false;
  bool resumesNext = false;  // the script level has an "On Error Resume Next"
  std::vector<Declaration> globals;
  std::map<std::string, std::unique_ptr<Procedure>> procedures;
  Block body;
  std::unique_ptr<BudgetCharge> charge = std::make_unique<BudgetCharge>();  // the tree
};

// Parses the code (lines split at LF, a CR before it dropped); throws
// VbSyntaxError, and TimeLimit past the run's deadline.
Program ParseProgram(const std::vector<std::string>& physicalLines);
std::vector<std::string> PhysicalLines(const std::string& code);

}  // namespace calvone::vbs
