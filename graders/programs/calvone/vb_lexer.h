// The script interpreter's lexer: the tokens of one logical line (a line
// with its " _" continuations joined). Names are upper-cased; "'" and Rem
// start a comment; numbers, "&H"/"&O" numbers, "…" texts and #…# dates
// become constants.
#pragma once

#include <string>
#include <vector>

#include "graders/programs/calvone/vb_value.h"

namespace calvone::vbs {

struct Token {
  enum Kind { kConstant, kName, kOperator } kind;
  std::string text;  // names upper-cased; operators as written
  Value value;       // constants
};

// What a token takes while the program is parsed: the token in its line's
// list and in the list it is moved to, with their spare room.
constexpr size_t kTokenBytes = 4 * sizeof(Token);

// Throws VbSyntaxError{line} on a character or literal VBScript refuses.
// Each token is charged to charge (when given) as it is made, kTokenBytes
// and its text; error 7 when that is past the budget.
std::vector<Token> Tokenize(const std::string& text, int line, BudgetCharge* charge = nullptr);

}  // namespace calvone::vbs
