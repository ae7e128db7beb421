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

// Throws VbSyntaxError{line} on a character or literal VBScript refuses.
std::vector<Token> Tokenize(const std::string& text, int line);

}  // namespace calvone::vbs
