// The parser: logical lines, statements and expressions into the tree of
// vb_syntax.h.
#include <algorithm>
#include <initializer_list>
#include <set>

#include "graders/programs/calvone/vb_deadline.h"
#include "graders/programs/calvone/vb_lexer.h"
#include "graders/programs/calvone/vb_syntax.h"

namespace calvone::vbs {

namespace {

// Blocks and expressions count against the same limit through m_Depth, because both recurse on the
// call stack. A parenthesis takes two levels, one in ParsePrimary and one in ParseExpr: in a
// top-level assignment 98 nested parentheses reach depth 199, and one more is refused.
constexpr int kMaxNesting = 200;  // expression and block depth

// What a node of the tree takes: the node, its names and its list of
// operands, and the allocator's headers.
constexpr size_t kExprBytes = sizeof(Expr) + 64;
constexpr size_t kStatementBytes = sizeof(Statement) + 64;

// One statement, or the opening or closing line of a block. line is the zero-based index of the
// first physical line it came from, so statements split at a colon share it.
struct LogicalLine {
  std::vector<Token> tokens;
  int line;
};

// A cursor over one logical line's tokens.
struct Cursor {
  // A reference into m_Lines, which is filled before parsing starts and not changed after, so a
  // cursor stays valid while nested blocks are parsed.
  const std::vector<Token>& tokens;
  size_t pos;
  int line;
  const Token* Peek(size_t ahead = 0) const {
    return pos + ahead < tokens.size() ? &tokens[pos + ahead] : nullptr;
  }
  bool IsWord(const char* w, size_t ahead = 0) const {
    const Token* t = Peek(ahead);
    return t && t->kind == Token::kName && t->text == w;
  }
  bool IsOp(const char* op) const {
    const Token* t = Peek();
    return t && t->kind == Token::kOperator && t->text == op;
  }
  void Expect(bool ok) const {
    if (!ok) throw VbSyntaxError{line};
  }
  void Word(const char* w) {
    Expect(IsWord(w));
    ++pos;
  }
  bool Accept(const char* w) {
    if (!IsWord(w)) return false;
    ++pos;
    return true;
  }
  void Op(const char* op) {
    Expect(IsOp(op));
    ++pos;
  }
  // Takes reserved words too; a caller that needs a free name tests kReserved itself, while member
  // and type names go without that test.
  std::string Name() {
    const Token* t = Peek();
    Expect(t && t->kind == Token::kName);
    ++pos;
    return t->text;
  }
  bool AtEnd() const { return pos >= tokens.size(); }
};

// Words refused as names of variables, parameters and procedures. The refusal also catches stray
// closers: a lone End If or Loop reaches ParseTarget as a statement and fails there because its
// first word is in this set.
const std::set<std::string> kReserved = {
    "AND", "BYREF", "BYVAL", "CALL", "CASE", "CONST", "DIM", "DO", "EACH", "ELSE", "ELSEIF", "EMPTY", "END",
    "EQV", "ERASE", "EXIT", "FALSE", "FOR", "FUNCTION", "IF", "IMP", "IN", "IS", "LOOP", "MOD", "NEXT",
    "NOT", "NOTHING", "NULL", "ON", "OPTION", "OR", "PRIVATE", "PUBLIC", "REDIM", "SELECT", "SET", "SUB",
    "THEN", "TO", "TRUE", "UNTIL", "WEND", "WHILE", "XOR", "LET", "STEP",
};

// Works in two passes: the constructor turns the text into m_Lines, then Parse walks them by
// recursive descent, with m_Index as the next unread line and a Cursor inside each line.
// Declarations and procedures go into m_Program as they are met, while statements come back as
// trees for the caller's block. Parse moves m_Program out, so a Parser serves one call.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& physical) {
    try {
      Read(physical);
    } catch (const VbError& e) {
      // A literal the lexer cannot hold, or no room for the tokens.
      throw VbSyntaxError{m_Line, e.number};
    }
  }

  Program Parse() try {
    m_Scope = &m_Program.globals;
    m_Names = &m_GlobalNames;
    m_Program.body = ParseBlock({});
    if (m_Index < m_Lines.size()) throw VbSyntaxError{m_Lines[m_Index].line};
    return std::move(m_Program);
  } catch (const VbError& e) {
    throw VbSyntaxError{m_Line, e.number};  // no room for the tree
  }

 private:
  // The physical lines as logical lines: continuations joined, statements
  // split at ":".
  void Read(const std::vector<std::string>& physical) {
    for (size_t i = 0; i < physical.size(); ++i) {
      const int first = static_cast<int>(i);
      m_Line = first;
      std::string text = physical[i];
      // " _" at the end continues the line.
      auto continues = [](const std::string& t) {
        // The underscore counts only after a blank or tab, so a name such as total_ at the end of
        // a line does not continue it.
        size_t end = t.find_last_not_of(" \t\r");
        return end != std::string::npos && end >= 1 && t[end] == '_' && (t[end - 1] == ' ' || t[end - 1] == '\t');
      };
      while (continues(text) && i + 1 < physical.size()) {
        // Cuts the underscore and what follows it; the loop then tests the joined text again, so
        // that several continued lines become one.
        text.erase(text.find_last_not_of(" \t\r"));
        text += " " + physical[++i];
      }
      if (continues(text)) throw VbSyntaxError{first};
      Work(text.size() + 1);
      Split(Tokenize(text, first, &m_TokenCharge), first);
    }
  }

  // Statements end at ":" except in a one-line If ("If … Then" and more on
  // the line), which keeps the rest.
  void Split(std::vector<Token> tokens, int line) {
    LogicalLine current{{}, line};
    bool afterThen = false, oneLineIf = false;
    const auto keep = [&] {
      m_TokenCharge.Add(2 * sizeof(LogicalLine));
      m_Lines.push_back(std::move(current));
    };
    for (Token& t : tokens) {
      if (t.kind == Token::kOperator && t.text == ":" && !oneLineIf) {
        if (!current.tokens.empty()) keep();
        current = {{}, line};
        afterThen = false;
        continue;
      }
      // The order of these two steps matters: oneLineIf turns true only at a token after Then. If
      // a Then with nothing behind it stays a block If, and If a Then: x = 1 is split at the
      // colon, while If a Then x = 1: y = 2 stays whole.
      oneLineIf = oneLineIf || afterThen;
      afterThen = afterThen || (t.kind == Token::kName && t.text == "THEN" && !current.tokens.empty() &&
                                current.tokens[0].kind == Token::kName && current.tokens[0].text == "IF");
      current.tokens.push_back(std::move(t));
    }
    if (!current.tokens.empty()) keep();
  }

  ExprPtr NewExpr() {
    m_Program.charge->Add(kExprBytes);
    return std::make_unique<Expr>();
  }
  std::unique_ptr<Statement> NewStatement() {
    m_Program.charge->Add(kStatementBytes);
    return std::make_unique<Statement>();
  }

  struct Guard {
    Guard(int& depth, int line) : depth_(depth) {
      if (++depth_ > kMaxNesting) throw VbSyntaxError{line};
    }
    ~Guard() { --depth_; }
    int& depth_;
  };

  using Terminators = std::vector<std::vector<const char*>>;

  // Compares only the leading words, so NEXT also matches Next i; what follows the words is
  // checked by whoever takes the closing line.
  static bool Matches(const LogicalLine& l, const std::vector<const char*>& words) {
    for (size_t k = 0; k < words.size(); ++k) {
      if (k >= l.tokens.size() || l.tokens[k].kind != Token::kName || l.tokens[k].text != words[k]) return false;
    }
    return true;
  }

  // Stops in front of a terminator without taking it, or at the end of the text; the caller then
  // takes the line with Closing, which tells the two apart. Lines that yield no node, such as Dim,
  // add nothing to the block.
  Block ParseBlock(const Terminators& ends) {
    Guard guard(m_Depth, m_Index < m_Lines.size() ? m_Lines[m_Index].line : 0);
    Block block;
    while (m_Index < m_Lines.size()) {
      const LogicalLine& l = m_Lines[m_Index];
      for (const auto& end : ends) {
        if (Matches(l, end)) return block;
      }
      if (auto s = ParseStatement()) block.push_back(std::move(s));
    }
    return block;
  }

  // The next line, which closes the block opened at openLine.
  const LogicalLine& Closing(int openLine) {
    if (m_Index >= m_Lines.size()) throw VbSyntaxError{openLine};
    m_Line = m_Lines[m_Index].line;
    return m_Lines[m_Index++];
  }

  // m_Names holds the names of the current scope only: a local may repeat a global name, but not a
  // parameter of its procedure, since parameters and locals share one set.
  void Declare(const std::string& name, int line) {
    if (kReserved.count(name) || !m_Names->insert(name).second) throw VbSyntaxError{line};
    m_Program.charge->Add(sizeof(Declaration) + 2 * name.size() + 96);  // the declaration and the name's entry
  }

  // Returns null for what leaves no step to run: Option Explicit, Dim and procedures, whose effect
  // is already in m_Program or the current scope. m_Index moves past the line first, so a block
  // opened here starts reading at the next one.
  std::unique_ptr<Statement> ParseStatement() {
    const LogicalLine& l = m_Lines[m_Index++];
    m_Line = l.line;
    Work(1);
    Cursor c{l.tokens, 0, l.line};
    auto s = NewStatement();
    s->line = l.line;
    if (c.IsWord("OPTION")) {
      c.Word("OPTION");
      c.Word("EXPLICIT");
      c.Expect(c.AtEnd() && !m_SeenStatement);
      m_Program.optionExplicit = true;
      return nullptr;
    }
    m_SeenStatement = true;
    if (c.IsWord("PUBLIC") || c.IsWord("PRIVATE")) {
      c.Expect(!m_Procedure && m_BlockDepth == 0);
      ++c.pos;
      if (c.IsWord("FUNCTION") || c.IsWord("SUB")) return ParseProcedure(c);
      if (c.Accept("CONST")) return ParseConst(c, std::move(s));
      ParseDim(c);
      return nullptr;
    }
    if (c.IsWord("FUNCTION") || c.IsWord("SUB")) return ParseProcedure(c);
    if (c.Accept("DIM")) {
      ParseDim(c);
      return nullptr;
    }
    if (c.Accept("CONST")) return ParseConst(c, std::move(s));
    // Raised after declarations have been tried, so they see only the depth of the statements
    // around them. Dim and Const are thus allowed inside a block, while ParseProcedure refuses any
    // depth but 0.
    ++m_BlockDepth;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{m_BlockDepth};
    if (c.IsWord("IF")) return ParseIf(c, std::move(s));
    if (c.IsWord("SELECT")) return ParseSelect(c, std::move(s));
    if (c.IsWord("FOR")) return ParseFor(c, std::move(s));
    if (c.IsWord("DO") || c.IsWord("WHILE")) return ParseDo(c, std::move(s));
    ParseSimple(c, *s);
    c.Expect(c.AtEnd());
    return s;
  }

  // "Dim a, b(3), c(2, 2), d()": names declared in the current scope.
  // An "As type" clause (the form's own language) is read and ignored.
  void ParseDim(Cursor& c) {
    for (;;) {
      Declaration d;
      d.name = c.Name();
      if (c.IsOp("(")) {
        ++c.pos;
        if (c.IsOp(")")) {
          d.dynamic = true;
        } else {
          for (;;) {
            const Token* t = c.Peek();
            // Only a whole, non-negative literal passes: b(n), b(2.5) and b(-1) are refused, the
            // last because the minus is a token of its own. Sizes worked out at run time need
            // ReDim.
            c.Expect(t && t->kind == Token::kConstant &&
                     (t->value.type == VType::kInteger || t->value.type == VType::kLong) && t->value.number >= 0);
            d.dims.push_back(static_cast<int64_t>(t->value.number));
            ++c.pos;
            if (!c.IsOp(",")) break;
            ++c.pos;
          }
        }
        c.Op(")");
      }
      SkipAs(c);
      Declare(d.name, c.line);
      m_Scope->push_back(std::move(d));
      if (c.AtEnd()) return;
      c.Op(",");
    }
  }

  static void SkipAs(Cursor& c) {
    if (!c.Accept("AS")) return;
    c.Name();
    if (c.IsOp(".")) {  // a qualified type: VB.TextBox
      ++c.pos;
      c.Name();
    }
  }

  std::unique_ptr<Statement> ParseConst(Cursor& c, std::unique_ptr<Statement> s) {
    s->kind = Statement::kConst;
    for (;;) {
      const std::string name = c.Name();
      Declare(name, c.line);
      SkipAs(c);
      c.Op("=");
      // Names and values alternate in exprs: Const a = 1, b = 2 gives a, 1, b, 2.
      s->exprs.push_back(NameExpr(name));
      s->exprs.push_back(ParseExpr(c));
      if (c.AtEnd()) return s;
      c.Op(",");
    }
  }

  std::unique_ptr<Statement> ParseProcedure(Cursor& c) {
    c.Expect(!m_Procedure && m_BlockDepth == 0);
    m_Program.charge->Add(sizeof(Procedure) + 64);
    auto p = std::make_unique<Procedure>();
    p->isFunction = c.IsWord("FUNCTION");
    ++c.pos;
    p->line = c.line;
    p->name = c.Name();
    c.Expect(!kReserved.count(p->name) && !m_Program.procedures.count(p->name) && !m_GlobalNames.count(p->name));
    std::set<std::string> names;
    if (c.IsOp("(")) {
      ++c.pos;
      while (!c.IsOp(")")) {
        Parameter param;
        if (c.Accept("BYVAL")) param.byRef = false;
        else c.Accept("BYREF");
        param.name = c.Name();
        c.Expect(!kReserved.count(param.name) && names.insert(param.name).second);
        if (c.IsOp("(")) {  // an array parameter: a()
          ++c.pos;
          c.Op(")");
        }
        SkipAs(c);
        p->params.push_back(param);
        if (!c.IsOp(",")) break;
        ++c.pos;
      }
      c.Op(")");
    }
    SkipAs(c);
    c.Expect(c.AtEnd());
    // From here until it is cleared, Dim fills the procedure's locals, Exit Sub and Exit Function
    // are checked against isFunction, On Error Resume Next marks this procedure, and another
    // procedure is refused.
    m_Procedure = p.get();
    std::vector<Declaration>* outerScope = m_Scope;
    std::set<std::string>* outerNames = m_Names;
    m_Scope = &p->locals;
    m_Names = &names;
    const char* end = p->isFunction ? "FUNCTION" : "SUB";
    p->body = ParseBlock({{"END", end}});
    const LogicalLine& close = Closing(p->line);
    Cursor e{close.tokens, 0, close.line};
    e.Word("END");
    e.Word(end);
    e.Expect(e.AtEnd());
    m_Scope = outerScope;
    m_Names = outerNames;
    m_Procedure = nullptr;
    m_Program.procedures[p->name] = std::move(p);
    return nullptr;
  }

  // exprs[k] is the condition of blocks[k], and a block beyond the last condition is the Else
  // part: If, ElseIf, Else gives two conditions and three blocks. The one-line form fills the same
  // layout.
  std::unique_ptr<Statement> ParseIf(Cursor& c, std::unique_ptr<Statement> s) {
    s->kind = Statement::kIf;
    c.Word("IF");
    s->exprs.push_back(ParseExpr(c));
    c.Word("THEN");
    if (!c.AtEnd()) {
      // One line: statements separated by ":", then Else and more.
      s->blocks.emplace_back();
      Block* target = &s->blocks.back();
      bool inElse = false;
      while (!c.AtEnd()) {
        if (c.IsWord("ELSE")) {
          c.Expect(!inElse);
          inElse = true;
          ++c.pos;
          s->blocks.emplace_back();
          // Taken again because emplace_back may move the blocks and leave the earlier pointer
          // dangling.
          target = &s->blocks.back();
          continue;
        }
        if (c.IsOp(":")) {
          ++c.pos;
          continue;
        }
        auto inner = NewStatement();
        inner->line = s->line;
        if (c.IsWord("IF")) {
          // A nested one-line If takes the rest of the line.
          ParseIf(c, std::move(inner));
          c.Expect(false);
        }
        // Only simple statements fit here; a word such as Dim, For or Select reaches ParseTarget
        // and is refused as reserved.
        ParseSimple(c, *inner);
        target->push_back(std::move(inner));
        c.Expect(c.AtEnd() || c.IsOp(":") || c.IsWord("ELSE"));
      }
      return s;
    }
    const Terminators ends = {{"ELSEIF"}, {"ELSE"}, {"END", "IF"}};
    s->blocks.push_back(ParseBlock(ends));
    for (;;) {
      const LogicalLine& l = Closing(s->line);
      Cursor e{l.tokens, 0, l.line};
      if (e.Accept("ELSEIF")) {
        s->exprs.push_back(ParseExpr(e));
        e.Word("THEN");
        e.Expect(e.AtEnd());
        s->blocks.push_back(ParseBlock(ends));
      } else if (e.Accept("ELSE")) {
        e.Expect(e.AtEnd());
        // With End If as the only terminator, a second Else or a late ElseIf falls to
        // ParseStatement, which refuses it as a reserved word.
        s->blocks.push_back(ParseBlock({{"END", "IF"}}));
      } else {
        e.Word("END");
        e.Word("IF");
        e.Expect(e.AtEnd());
        return s;
      }
    }
  }

  std::unique_ptr<Statement> ParseSelect(Cursor& c, std::unique_ptr<Statement> s) {
    s->kind = Statement::kSelect;
    c.Word("SELECT");
    c.Word("CASE");
    s->exprs.push_back(ParseExpr(c));
    c.Expect(c.AtEnd());
    bool sawElse = false;
    for (;;) {
      // Closing also fetches the Case lines: right after Select Case the next line has to be Case
      // or End Select, as nothing else has a clause to belong to.
      const LogicalLine& l = Closing(s->line);
      Cursor e{l.tokens, 0, l.line};
      if (e.Accept("END")) {
        e.Word("SELECT");
        e.Expect(e.AtEnd());
        return s;
      }
      e.Word("CASE");
      e.Expect(!sawElse);
      CaseClause clause;
      if (e.Accept("ELSE")) {
        clause.isElse = sawElse = true;
      } else {
        for (;;) {
          clause.tests.push_back(ParseExpr(e));
          if (!e.IsOp(",")) break;
          ++e.pos;
        }
      }
      // "Case 1: x = 2" puts a statement on the Case line.
      e.Expect(e.AtEnd());
      // Split has made a statement behind the colon a logical line of its own, so it is simply the
      // first line of this body. Both terminators are left for the top of the loop.
      clause.body = ParseBlock({{"CASE"}, {"END", "SELECT"}});
      s->cases.push_back(std::move(clause));
    }
  }

  std::unique_ptr<Statement> ParseFor(Cursor& c, std::unique_ptr<Statement> s) {
    c.Word("FOR");
    if (c.Accept("EACH")) {
      s->kind = Statement::kForEach;
      s->name = c.Name();
      c.Word("IN");
    } else {
      s->kind = Statement::kFor;
      s->name = c.Name();
      c.Op("=");
      s->exprs.push_back(ParseExpr(c));
      c.Word("TO");
    }
    // exprs holds start, end and the optional step for a For, and only the collection for a For
    // Each.
    s->exprs.push_back(ParseExpr(c));
    if (s->kind == Statement::kFor && c.Accept("STEP")) s->exprs.push_back(ParseExpr(c));
    c.Expect(c.AtEnd() && !kReserved.count(s->name));
    ++m_ForDepth;
    s->blocks.push_back(ParseBlock({{"NEXT"}}));
    --m_ForDepth;
    const LogicalLine& close = Closing(s->line);
    // Starts behind NEXT, which ParseBlock has matched. The name after it is read and not compared
    // with the loop's.
    Cursor e{close.tokens, 1, close.line};
    if (!e.AtEnd()) e.Name();  // "Next i", as the form's own language writes it
    e.Expect(e.AtEnd());
    return s;
  }

  // Covers Do ... Loop in its forms and While ... Wend. exprs stays empty for a loop without a
  // condition, until tells which word introduced the condition, and testAfter marks one that
  // stands after Loop.
  std::unique_ptr<Statement> ParseDo(Cursor& c, std::unique_ptr<Statement> s) {
    const bool wend = c.IsWord("WHILE");
    s->kind = Statement::kDo;
    ++c.pos;
    if (wend || c.IsWord("WHILE") || c.IsWord("UNTIL")) {
      if (!wend) {
        s->until = c.IsWord("UNTIL");
        ++c.pos;
      }
      s->exprs.push_back(ParseExpr(c));
    }
    c.Expect(c.AtEnd());
    s->wend = wend;
    // Wend loops are left out of the count, so Exit Do inside While ... Wend is accepted only when
    // a Do encloses it.
    m_DoDepth += !wend;
    s->blocks.push_back(ParseBlock({{wend ? "WEND" : "LOOP"}}));
    m_DoDepth -= !wend;
    const LogicalLine& end = Closing(s->line);
    Cursor e{end.tokens, 1, end.line};
    if (!wend && (e.IsWord("WHILE") || e.IsWord("UNTIL"))) {
      if (!s->exprs.empty()) throw VbSyntaxError{end.line};
      s->until = e.IsWord("UNTIL");
      ++e.pos;
      s->testAfter = true;
      s->exprs.push_back(ParseExpr(e));
    }
    e.Expect(e.AtEnd());
    return s;
  }

  // Statements that fit on one line (also inside a one-line If).
  void ParseSimple(Cursor& c, Statement& s) {
    if (c.Accept("EXIT")) {
      if (c.Accept("FOR")) {
        s.kind = Statement::kExitFor;
        c.Expect(m_ForDepth > 0);
      } else if (c.Accept("DO")) {
        s.kind = Statement::kExitDo;
        c.Expect(m_DoDepth > 0);
      } else if (c.Accept("FUNCTION")) {
        s.kind = Statement::kExitProcedure;
        c.Expect(m_Procedure && m_Procedure->isFunction);
      } else {
        c.Word("SUB");
        s.kind = Statement::kExitProcedure;
        c.Expect(m_Procedure && !m_Procedure->isFunction);
      }
      return;
    }
    if (c.Accept("ON")) {
      c.Word("ERROR");
      if (c.Accept("RESUME")) {
        c.Word("NEXT");
        // Recorded twice: as a statement at its place, and as a flag on the enclosing procedure
        // or, outside one, on the program.
        s.kind = Statement::kOnErrorResumeNext;
        (m_Procedure ? m_Procedure->resumesNext : m_Program.resumesNext) = true;
      } else {
        c.Word("GOTO");
        const Token* t = c.Peek();
        c.Expect(t && t->kind == Token::kConstant && t->value.number == 0 && t->value.type == VType::kInteger);
        ++c.pos;
        s.kind = Statement::kOnErrorGoto0;
      }
      return;
    }
    if (c.Accept("REDIM")) {
      s.kind = Statement::kReDim;
      s.preserve = c.Accept("PRESERVE");
      for (;;) {
        // Kept in step with bounds: exprs[k] names the array and bounds[k] holds its dimensions,
        // so ReDim a(2), b(n, 3) gives two names and lists of one and two expressions.
        const std::string name = c.Name();
        c.Expect(!kReserved.count(name));
        s.exprs.push_back(NameExpr(name));
        c.Op("(");
        std::vector<ExprPtr> bounds;
        for (;;) {
          bounds.push_back(ParseExpr(c));
          if (!c.IsOp(",")) break;
          ++c.pos;
        }
        c.Op(")");
        SkipAs(c);
        s.bounds.push_back(std::move(bounds));
        if (!c.IsOp(",")) return;
        ++c.pos;
      }
    }
    if (c.Accept("ERASE")) {
      s.kind = Statement::kErase;
      for (;;) {
        s.exprs.push_back(NameExpr(c.Name()));
        if (!c.IsOp(",")) return;
        ++c.pos;
      }
    }
    if (c.Accept("RANDOMIZE")) {
      s.kind = Statement::kRandomize;
      if (!c.AtEnd() && !c.IsOp(":") && !c.IsWord("ELSE")) s.exprs.push_back(ParseExpr(c));
      return;
    }
    if (c.Accept("STOP")) return;
    if (c.Accept("CALL")) {
      s.kind = Statement::kCall;
      ExprPtr target = ParseTarget(c);
      if (c.IsOp("(")) {
        ++c.pos;
        ParseArguments(c, *target, ")");
        c.Op(")");
      }
      target->hasArgs = true;
      s.exprs.push_back(std::move(target));
      return;
    }
    const bool set = c.Accept("SET");
    if (!set) c.Accept("LET");
    ExprPtr target = ParseTarget(c);
    if (c.IsOp("(")) {
      // a(i) = x, f(x) alone, or f (x) + 1, y: try the first.
      const size_t open = c.pos;
      ++c.pos;
      ParseArguments(c, *target, ")");
      c.Op(")");
      target->hasArgs = true;
      if (c.IsOp("=")) return ParseAssignment(c, s, set, std::move(target));
      c.Expect(!set);
      if (c.AtEnd() || c.IsOp(":") || c.IsWord("ELSE")) {
        // f(x) as a statement: one argument, in parentheses, so by value.
        c.Expect(target->args.size() <= 1);
        if (!target->args.empty()) target->args[0]->parenthesized = true;
        s.kind = Statement::kCall;
        s.exprs.push_back(std::move(target));
        return;
      }
      // Neither an assignment nor the end of the statement follows, so the parenthesis was only
      // the start of the first argument. For f (x) + 1, y the cursor goes back to the opening
      // parenthesis, the trial argument is dropped, and the list is read again as x + 1 and y.
      c.pos = open;
      target->args.clear();
    }
    if (c.IsOp("=")) return ParseAssignment(c, s, set, std::move(target));
    c.Expect(!set);
    s.kind = Statement::kCall;
    target->hasArgs = true;
    ParseArguments(c, *target, nullptr);
    s.exprs.push_back(std::move(target));
  }

  // "target = value" (Set: an object) from the "=" on.
  void ParseAssignment(Cursor& c, Statement& s, bool set, ExprPtr target) {
    // Only this first = assigns; a later one is read by ParseCompare, so a = b = c stores the
    // result of comparing b with c.
    c.Op("=");
    s.kind = set ? Statement::kSet : Statement::kAssign;
    s.exprs.push_back(std::move(target));
    s.exprs.push_back(ParseExpr(c));
  }

  // name or name.member at the start of a statement.
  ExprPtr ParseTarget(Cursor& c) {
    const std::string name = c.Name();
    c.Expect(!kReserved.count(name));
    auto e = NameExpr(name);
    if (c.IsOp(".")) {
      ++c.pos;
      e->kind = Expr::kMember;
      e->member = c.Name();
    }
    return e;
  }

  // Arguments up to the closing ")" (or the statement's end when close is
  // null). An argument may be left out: nothing before a comma, or after
  // the last one ("MsgBox x, , t").
  void ParseArguments(Cursor& c, Expr& e, const char* close) {
    const auto ended = [&] {
      return close ? c.IsOp(close) : c.AtEnd() || c.IsOp(":") || c.IsWord("ELSE");
    };
    if (ended()) return;
    for (;;) {
      if (c.IsOp(",") || ended()) {
        auto missing = NewExpr();
        missing->kind = Expr::kMissing;
        e.args.push_back(std::move(missing));
      } else {
        e.args.push_back(ParseExpr(c));
      }
      e.height = std::max(e.height, e.args.back()->height + 1);
      if (!c.IsOp(",")) break;
      ++c.pos;
    }
    if (e.height >= kMaxNesting * 5) throw VbSyntaxError{c.line};
  }

  // --- Expressions, loosest first ------------------------------------------------

  ExprPtr NameExpr(const std::string& name) {
    auto e = NewExpr();
    e->kind = Expr::kName;
    e->name = name;
    return e;
  }
  // Operator chains are bounded like nesting, so that evaluating and
  // freeing the tree stays shallow.
  ExprPtr Binary(Op op, ExprPtr l, ExprPtr r, const char* word = "") {
    // The loop in ParseChain deepens the tree without deepening the recursion, so Guard does not
    // see it; in a + a + a each operator adds one to the height, and an operand of height 1000 is
    // refused.
    if (std::max(l->height, r->height) >= kMaxNesting * 5) throw VbSyntaxError{m_ExprLine};
    auto e = NewExpr();
    e->height = std::max(l->height, r->height) + 1;
    e->kind = Expr::kBinary;
    e->op = op;
    e->name = word;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
  }
  ExprPtr Unary(const char* op, ExprPtr operand) {
    if (operand->height >= kMaxNesting * 5) throw VbSyntaxError{m_ExprLine};
    // A negative literal stays a literal.
    if (std::string(op) == "-" && operand->kind == Expr::kConstant && operand->literal &&
        operand->constant.IsNumeric() && !operand->parenthesized) {
      // Folding needs a bare literal: -5 becomes the constant -5, and - -5 folds twice back to 5,
      // while -(5) and -True keep a unary node.
      operand->constant = Negate(operand->constant);
      return operand;
    }
    auto e = NewExpr();
    e->height = operand->height + 1;
    e->kind = Expr::kUnary;
    e->name = op;
    e->args.push_back(std::move(operand));
    return e;
  }

  struct OpName {
    const char* text;
    Op op;
  };
  // One level of left-associative operators: operands from `next`, joined
  // while the cursor stands on one of `ops` (words or operator tokens).
  using Level = ExprPtr (Parser::*)(Cursor&);
  // Reads one operand, then folds each further one into left: 10 - 4 - 3 becomes (10 - 4) - 3. The
  // operands come from the next tighter level, which is how the order of these methods sets
  // precedence.
  ExprPtr ParseChain(Cursor& c, Level next, std::initializer_list<OpName> ops, bool words) {
    ExprPtr left = (this->*next)(c);
    for (;;) {
      const OpName* found = nullptr;
      for (const OpName& candidate : ops) {
        if (words ? c.IsWord(candidate.text) : c.IsOp(candidate.text)) found = &candidate;
      }
      if (!found) return left;
      ++c.pos;
      left = Binary(found->op, std::move(left), (this->*next)(c));
    }
  }

  // The entry for a full expression, also inside parentheses and argument lists, so the nesting is
  // counted here and m_ExprLine is set for Binary and Unary, which have no cursor.
  ExprPtr ParseExpr(Cursor& c) {
    Guard guard(m_Depth, c.line);
    m_ExprLine = c.line;
    return ParseChain(c, &Parser::ParseEqv, {{"IMP", Op::kImp}}, true);
  }
  ExprPtr ParseEqv(Cursor& c) { return ParseChain(c, &Parser::ParseXor, {{"EQV", Op::kEqv}}, true); }
  // Xor binds more loosely than Or: 1 Xor 1 Or 1 is 0.
  ExprPtr ParseXor(Cursor& c) { return ParseChain(c, &Parser::ParseOr, {{"XOR", Op::kXor}}, true); }
  ExprPtr ParseOr(Cursor& c) { return ParseChain(c, &Parser::ParseAnd, {{"OR", Op::kOr}}, true); }
  ExprPtr ParseAnd(Cursor& c) { return ParseChain(c, &Parser::ParseNot, {{"AND", Op::kAnd}}, true); }
  // Not is looser than the comparisons, so Not a = b negates the whole comparison. It calls itself
  // for Not Not a, which needs a Guard of its own.
  ExprPtr ParseNot(Cursor& c) {
    if (!c.IsWord("NOT")) return ParseCompare(c);
    Guard guard(m_Depth, c.line);
    ++c.pos;
    return Unary("NOT", ParseNot(c));
  }
  // Not a ParseChain, because Is is a word while the others are operator tokens. Is shares kEq and
  // is told apart by the name IS on the node. Comparisons chain to the left: 3 > 2 > 1 compares
  // the result of 3 > 2 with 1.
  ExprPtr ParseCompare(Cursor& c) {
    ExprPtr left = ParseConcat(c);
    for (;;) {
      if (c.Accept("IS")) {
        left = Binary(Op::kEq, std::move(left), ParseConcat(c), "IS");
        continue;
      }
      static const OpName kOps[] = {{"=", Op::kEq},  {"<>", Op::kNe}, {"<", Op::kLt},
                                    {">", Op::kGt}, {"<=", Op::kLe}, {">=", Op::kGe}};
      const OpName* found = nullptr;
      for (const OpName& candidate : kOps) {
        if (c.IsOp(candidate.text)) found = &candidate;
      }
      if (!found) return left;
      ++c.pos;
      left = Binary(found->op, std::move(left), ParseConcat(c));
    }
  }
  // Looser than + and -, so 1 & 2 + 3 joins 1 with 5.
  ExprPtr ParseConcat(Cursor& c) { return ParseChain(c, &Parser::ParseAdd, {{"&", Op::kConcat}}, false); }
  ExprPtr ParseAdd(Cursor& c) { return ParseChain(c, &Parser::ParseMod, {{"+", Op::kAdd}, {"-", Op::kSub}}, false); }
  // 7 Mod 2 * 3 is 7 Mod 6, which is 1, because the operands come from the tighter levels below.
  ExprPtr ParseMod(Cursor& c) { return ParseChain(c, &Parser::ParseIntDiv, {{"MOD", Op::kMod}}, true); }
  ExprPtr ParseIntDiv(Cursor& c) { return ParseChain(c, &Parser::ParseMul, {{"\\", Op::kIntDiv}}, false); }
  ExprPtr ParseMul(Cursor& c) {
    return ParseChain(c, &Parser::ParseNegate, {{"*", Op::kMul}, {"/", Op::kDiv}}, false);
  }
  // Looser than ^, so -2 ^ 2 is -(2 ^ 2), or -4. A leading plus leaves no node.
  ExprPtr ParseNegate(Cursor& c) {
    if (!c.IsOp("-") && !c.IsOp("+")) return ParsePower(c);
    Guard guard(m_Depth, c.line);
    const bool minus = c.IsOp("-");
    ++c.pos;
    ExprPtr operand = ParseNegate(c);
    return minus ? Unary("-", std::move(operand)) : std::move(operand);
  }
  // Chains to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64.
  ExprPtr ParsePower(Cursor& c) {
    ExprPtr left = ParsePrimary(c);
    while (c.IsOp("^")) {
      ++c.pos;
      // The exponent may carry its own sign: 2^-1.
      ExprPtr right;
      if (c.IsOp("-")) {
        ++c.pos;
        right = Unary("-", ParsePrimary(c));
      } else {
        right = ParsePrimary(c);
      }
      left = Binary(Op::kPower, std::move(left), std::move(right));
    }
    return left;
  }
  ExprPtr ParsePrimary(Cursor& c) {
    Guard guard(m_Depth, c.line);
    const Token* t = c.Peek();
    c.Expect(t != nullptr);
    if (t->kind == Token::kConstant) {
      ++c.pos;
      auto e = NewExpr();
      e->constant = t->value;
      e->literal = true;
      return e;
    }
    if (c.IsOp("(")) {
      ++c.pos;
      ExprPtr inner = ParseExpr(c);
      c.Op(")");
      // The mark sits on the node itself: it stops Unary from folding a minus into a literal, and
      // it is the same mark ParseSimple puts on the argument of a bare f(x) to pass it by value.
      inner->parenthesized = true;
      return inner;
    }
    const std::string name = c.Name();
    auto e = NewExpr();
    if (name == "TRUE" || name == "FALSE") {
      e->constant = Value::Boolean(name == "TRUE");
      return e;
    }
    if (name == "EMPTY") return e;
    if (name == "NULL") {
      e->constant = Value::Null();
      return e;
    }
    if (name == "NOTHING") {
      e->constant = Value::Object(VObject::kNothing);
      return e;
    }
    c.Expect(!kReserved.count(name));
    e->kind = Expr::kName;
    e->name = name;
    if (c.IsOp(".")) {
      ++c.pos;
      e->kind = Expr::kMember;
      e->member = c.Name();
    }
    if (c.IsOp("(")) {
      ++c.pos;
      e->hasArgs = true;
      ParseArguments(c, *e, ")");
      c.Op(")");
    }
    // What a call or an element gives may be indexed in turn:
    // Split(s, ",")(2), m(1)(2).
    while (e->hasArgs && c.IsOp("(")) {
      if (e->height >= kMaxNesting * 5) throw VbSyntaxError{c.line};
      ++c.pos;
      auto index = NewExpr();
      index->kind = Expr::kIndex;
      index->hasArgs = true;
      index->height = e->height + 1;
      // The indexed expression comes first and its indexes after it: for m(1)(2) the outer node
      // holds m(1) and then 2.
      index->args.push_back(std::move(e));
      ParseArguments(c, *index, ")");
      c.Op(")");
      e = std::move(index);
    }
    return e;
  }

  BudgetCharge m_TokenCharge;  // the tokens, while they are parsed
  std::vector<LogicalLine> m_Lines;
  size_t m_Index = 0;
  int m_Line = 0;  // the physical line being read
  int m_Depth = 0;
  int m_ExprLine = 0;
  int m_ForDepth = 0;    // enclosing For loops of the statement being parsed
  int m_DoDepth = 0;     // enclosing Do loops
  int m_BlockDepth = 0;  // enclosing blocks: procedures only at depth 0
  bool m_SeenStatement = false;
  Procedure* m_Procedure = nullptr;
  Program m_Program;
  std::vector<Declaration>* m_Scope = nullptr;
  std::set<std::string> m_GlobalNames;
  std::set<std::string>* m_Names = nullptr;
};

}  // namespace

Program ParseProgram(const std::vector<std::string>& physicalLines) { return Parser(physicalLines).Parse(); }

std::vector<std::string> PhysicalLines(const std::string& code) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = code.find('\n', start);
    std::string line = code.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace calvone::vbs
