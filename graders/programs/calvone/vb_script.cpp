// The scripting-subset interpreter: lines are tokenized and parsed into a
// tree of statements, which then runs with a step budget. Errors travel
// inside as a ScriptFailure carrying the source line; RunVbScript turns
// them into its result.
#include "graders/programs/calvone/vb_script.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text/text.h"

namespace calvone {

namespace {

constexpr int kMaxNesting = 200;  // expression and block depth

struct ScriptFailure {
  int line;  // 0-based physical line
};

// --- Values -----------------------------------------------------------------

struct Value {
  enum Type { kEmpty, kNumber, kString, kBoolean } type = kEmpty;
  double number = 0;
  std::string text;

  static Value Number(double n) { return {kNumber, n, {}}; }
  static Value String(std::string s) { return {kString, 0, std::move(s)}; }
  static Value Boolean(bool b) { return {kBoolean, b ? -1.0 : 0.0, {}}; }
};

std::string Upper(std::string_view s) { return platform::text::UpperAscii(s); }

// --- Tokens -------------------------------------------------------------------

struct Token {
  enum Kind { kNumber, kString, kName, kOperator } kind;
  std::string text;  // names upper-cased
  double number = 0;
};

struct Statement;
using Block = std::vector<std::unique_ptr<Statement>>;

struct Expr {
  enum Kind { kConstant, kVariable, kCall, kUnary, kBinary } kind = kConstant;
  Value constant;
  std::string name;  // variable, function or operator
  std::vector<std::unique_ptr<Expr>> args;
  int height = 1;
};
using ExprPtr = std::unique_ptr<Expr>;

struct Statement {
  enum Kind { kAssign, kPrint, kMsgBox, kDim, kIf, kFor, kDo, kExitFor, kExitDo, kNothing } kind = kNothing;
  int line = 0;
  std::string name;
  std::vector<ExprPtr> exprs;    // If: conditions; For: from, to, step; Do: condition
  std::vector<Block> blocks;     // If: one per condition, then Else; For/Do: the body
  bool until = false;            // Do: Until instead of While
  bool testAfter = false;        // Do: condition after the body
  bool wend = false;             // Do: While...Wend, which Exit Do does not leave
};

// --- Lexer and statement splitter ------------------------------------------------

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// The digits of a "&H" (hexadecimal) or "&O" (octal) number at text[at],
// which stands after the "&H" or "&O": its
// value as VBScript gives it (up to 16 bits an Integer, so &HFFFF is -1;
// up to 32 bits a Long; a final "&" makes it a Long). Sets *end past it;
// nullopt when there are no digits or too many.
std::optional<double> RadixNumber(std::string_view text, size_t at, int radix, size_t* end) {
  uint64_t value = 0;
  size_t i = at;
  while (i < text.size() && (radix == 16 ? IsHexDigit(text[i]) : text[i] >= '0' && text[i] <= '7')) {
    const int digit = IsDigit(text[i]) ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10;
    value = value * radix + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
    ++i;
  }
  if (i == at) return std::nullopt;
  const bool asLong = i < text.size() && text[i] == '&';
  if (asLong) ++i;
  *end = i;
  if (!asLong && value <= 0xFFFF) return static_cast<double>(static_cast<int16_t>(value));
  return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// Where a "&H…" or "&O…" number starts at text[i] (its radix), else 0.
int RadixAt(std::string_view text, size_t i) {
  if (i + 2 >= text.size() || text[i] != '&') return 0;
  const char kind = static_cast<char>(text[i + 1] | 0x20);
  if (kind == 'h' && IsHexDigit(text[i + 2])) return 16;
  if (kind == 'o' && text[i + 2] >= '0' && text[i + 2] <= '7') return 8;
  return 0;
}

// The tokens of one logical line (continuations joined); a comment ends it.
std::vector<Token> Tokenize(const std::string& text, int line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '\'') {
      break;
    } else if (c == '"') {
      std::string s;
      ++i;
      for (;;) {
        if (i >= text.size()) throw ScriptFailure{line};  // unterminated string
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            s += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        s += text[i++];
      }
      tokens.push_back({Token::kString, s, 0});
    } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      size_t j = i;
      while (j < text.size() && IsDigit(text[j])) ++j;
      if (j < text.size() && text[j] == '.') ++j;
      while (j < text.size() && IsDigit(text[j])) ++j;
      if (j < text.size() && (text[j] == 'E' || text[j] == 'e')) {
        size_t k = j + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < text.size() && IsDigit(text[k])) {
          while (k < text.size() && IsDigit(text[k])) ++k;
          j = k;
        }
      }
      const std::string number = text.substr(i, j - i);
      i = j;
      tokens.push_back({Token::kNumber, number, std::strtod(number.c_str(), nullptr)});
    } else if (const int radix = RadixAt(text, i)) {
      size_t end = 0;
      const std::optional<double> n = RadixNumber(text, i + 2, radix, &end);
      if (!n) throw ScriptFailure{line};  // overflow
      tokens.push_back({Token::kNumber, text.substr(i, end - i), *n});
      i = end;
    } else if (IsNameStart(c)) {
      size_t j = i;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      std::string name = Upper(text.substr(i, j - i));
      i = j;
      if (name == "REM" && (tokens.empty() || tokens.back().text == ":")) break;
      tokens.push_back({Token::kName, name, 0});
    } else {
      static const char* const kTwo[] = {"<>", "<=", ">="};
      std::string op(1, c);
      for (const char* two : kTwo) {
        if (text.compare(i, 2, two) == 0) op = two;
      }
      if (std::string("+-*/\\^&=<>(),.:").find(c) == std::string::npos) throw ScriptFailure{line};
      i += op.size();
      tokens.push_back({Token::kOperator, op, 0});
    }
  }
  return tokens;
}

struct LogicalLine {
  std::vector<Token> tokens;
  int line;
};

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& physical) {
    for (size_t i = 0; i < physical.size(); ++i) {
      const int first = static_cast<int>(i);
      std::string text = physical[i];
      // " _" at the end continues the line.
      auto continues = [](const std::string& t) {
        size_t end = t.find_last_not_of(" \t\r");
        return end != std::string::npos && end >= 1 && t[end] == '_' && (t[end - 1] == ' ' || t[end - 1] == '\t');
      };
      while (continues(text) && i + 1 < physical.size()) {
        text.erase(text.find_last_not_of(" \t\r"));
        text += " " + physical[++i];
      }
      if (continues(text)) throw ScriptFailure{first};
      std::vector<Token> tokens = Tokenize(text, first);
      Split(tokens, first);
    }
  }

  Block Program() {
    Block block = ParseBlock({});
    if (m_Index < m_Lines.size()) throw ScriptFailure{m_Lines[m_Index].line};
    return block;
  }

 private:
  // Statements end at ":" except a one-line If, which keeps the rest.
  void Split(const std::vector<Token>& tokens, int line) {
    LogicalLine current{{}, line};
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& t = tokens[i];
      if (t.kind == Token::kOperator && t.text == ":" && !IsOneLineIf(current.tokens)) {
        if (!current.tokens.empty()) m_Lines.push_back(std::move(current));
        current = {{}, line};
        continue;
      }
      current.tokens.push_back(t);
    }
    if (!current.tokens.empty()) m_Lines.push_back(std::move(current));
  }
  static bool IsOneLineIf(const std::vector<Token>& tokens) {
    if (tokens.empty() || tokens[0].kind != Token::kName || tokens[0].text != "IF") return false;
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].kind == Token::kName && tokens[i].text == "THEN") return true;
    }
    return false;
  }

  // Whether the line starts with the given words.
  bool Starts(const LogicalLine& l, std::initializer_list<const char*> words) const {
    size_t k = 0;
    for (const char* w : words) {
      if (k >= l.tokens.size() || l.tokens[k].kind != Token::kName || l.tokens[k].text != w) return false;
      ++k;
    }
    return true;
  }

  using Terminators = std::vector<std::vector<const char*>>;

  Block ParseBlock(const Terminators& ends) {
    Guard guard(m_Depth, m_Index < m_Lines.size() ? m_Lines[m_Index].line : 0);
    Block block;
    while (m_Index < m_Lines.size()) {
      const LogicalLine& l = m_Lines[m_Index];
      for (const auto& end : ends) {
        bool match = true;
        for (size_t k = 0; k < end.size(); ++k) {
          if (k >= l.tokens.size() || l.tokens[k].kind != Token::kName || l.tokens[k].text != end[k]) match = false;
        }
        if (match) return block;
      }
      block.push_back(ParseStatement());
    }
    return block;
  }

  struct Guard {
    Guard(int& depth, int line) : depth_(depth) {
      if (++depth_ > kMaxNesting) throw ScriptFailure{line};
    }
    ~Guard() { --depth_; }
    int& depth_;
  };

  // A cursor over one logical line's tokens.
  struct Cursor {
    const std::vector<Token>& tokens;
    size_t pos;
    int line;
    const Token* Peek() const { return pos < tokens.size() ? &tokens[pos] : nullptr; }
    bool IsWord(const char* w) const {
      const Token* t = Peek();
      return t && t->kind == Token::kName && t->text == w;
    }
    bool IsOp(const char* op) const {
      const Token* t = Peek();
      return t && t->kind == Token::kOperator && t->text == op;
    }
    void Expect(bool ok) const {
      if (!ok) throw ScriptFailure{line};
    }
    void Word(const char* w) {
      Expect(IsWord(w));
      ++pos;
    }
    void Op(const char* op) {
      Expect(IsOp(op));
      ++pos;
    }
    std::string Name() {
      const Token* t = Peek();
      Expect(t && t->kind == Token::kName);
      ++pos;
      return t->text;
    }
    bool AtEnd() const { return pos >= tokens.size(); }
  };

  std::unique_ptr<Statement> ParseStatement() {
    const LogicalLine& l = m_Lines[m_Index++];
    Cursor c{l.tokens, 0, l.line};
    auto s = std::make_unique<Statement>();
    s->line = l.line;
    if (c.IsWord("IF")) return ParseIf(c, std::move(s));
    if (c.IsWord("FOR")) {
      c.Word("FOR");
      s->kind = Statement::kFor;
      s->name = c.Name();
      c.Op("=");
      s->exprs.push_back(ParseExpr(c));
      c.Word("TO");
      s->exprs.push_back(ParseExpr(c));
      if (c.IsWord("STEP")) {
        c.Word("STEP");
        s->exprs.push_back(ParseExpr(c));
      }
      c.Expect(c.AtEnd());
      ++m_ForDepth;
      s->blocks.push_back(ParseBlock({{"NEXT"}}));
      --m_ForDepth;
      Close({"NEXT"}, l.line, true);
      return s;
    }
    if (c.IsWord("DO") || c.IsWord("WHILE")) {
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
      m_DoDepth += !wend;
      s->blocks.push_back(ParseBlock({{wend ? "WEND" : "LOOP"}}));
      m_DoDepth -= !wend;
      if (m_Index >= m_Lines.size()) throw ScriptFailure{l.line};
      const LogicalLine& end = m_Lines[m_Index++];
      Cursor e{end.tokens, 1, end.line};
      if (!wend && (e.IsWord("WHILE") || e.IsWord("UNTIL"))) {
        if (!s->exprs.empty()) throw ScriptFailure{end.line};
        s->until = e.IsWord("UNTIL");
        ++e.pos;
        s->testAfter = true;
        s->exprs.push_back(ParseExpr(e));
      }
      e.Expect(e.AtEnd());
      return s;
    }
    if (c.IsWord("EXIT")) {
      ParseExit(c, *s);
      c.Expect(c.AtEnd());
      return s;
    }
    ParseSimple(c, *s);
    c.Expect(c.AtEnd());
    return s;
  }

  // "Exit For" inside a For loop, "Exit Do" inside a Do loop; anywhere else
  // VBScript refuses the script before it runs.
  void ParseExit(Cursor& c, Statement& s) {
    c.Word("EXIT");
    if (c.IsWord("FOR")) s.kind = Statement::kExitFor;
    else if (c.IsWord("DO")) s.kind = Statement::kExitDo;
    else c.Expect(false);
    c.Expect(s.kind == Statement::kExitFor ? m_ForDepth > 0 : m_DoDepth > 0);
    ++c.pos;
  }

  // Dim, Const, assignment, MyObject.PRINT, MsgBox, Call, Option Explicit.
  void ParseSimple(Cursor& c, Statement& s) {
    if (c.IsWord("OPTION")) {
      c.Word("OPTION");
      c.Word("EXPLICIT");
      return;
    }
    if (c.IsWord("DIM") || c.IsWord("CONST")) {
      const bool constant = c.IsWord("CONST");
      ++c.pos;
      s.kind = constant ? Statement::kAssign : Statement::kDim;
      for (;;) {
        const std::string name = c.Name();
        if (constant) {
          s.name = name;
          c.Op("=");
          s.exprs.push_back(ParseExpr(c));
          return;
        }
        s.exprs.push_back(Variable(name));
        if (c.IsWord("AS")) {
          ++c.pos;
          c.Name();
        }
        if (!c.IsOp(",")) return;
        ++c.pos;
      }
    }
    if (c.IsWord("CALL")) ++c.pos;
    if (c.IsWord("LET")) ++c.pos;
    const std::string name = c.Name();
    if (name == "MYOBJECT") {
      c.Op(".");
      const std::string method = c.Name();
      s.kind = method == "PRINT" ? Statement::kPrint : method == "MSGBOX" ? Statement::kMsgBox : Statement::kNothing;
      c.Expect(s.kind != Statement::kNothing);
      Arguments(c, s);
      return;
    }
    if (name == "MSGBOX") {
      s.kind = Statement::kMsgBox;
      Arguments(c, s);
      return;
    }
    c.Op("=");
    s.kind = Statement::kAssign;
    s.name = name;
    s.exprs.push_back(ParseExpr(c));
  }

  // "f a, b" or "f(a, b)": the arguments of a called procedure.
  void Arguments(Cursor& c, Statement& s) {
    while (!c.AtEnd() && !c.IsWord("ELSE")) {
      s.exprs.push_back(ParseExpr(c));
      if (!c.IsOp(",")) break;
      ++c.pos;
    }
  }

  std::unique_ptr<Statement> ParseIf(Cursor& c, std::unique_ptr<Statement> s) {
    s->kind = Statement::kIf;
    c.Word("IF");
    s->exprs.push_back(ParseExpr(c));
    c.Word("THEN");
    if (!c.AtEnd()) {
      // One line: statements separated by ":", then Else and more.
      s->blocks.emplace_back();
      Block* target = &s->blocks.back();
      while (!c.AtEnd()) {
        if (c.IsWord("ELSE")) {
          ++c.pos;
          s->blocks.emplace_back();
          target = &s->blocks.back();
          continue;
        }
        if (c.IsOp(":")) {
          ++c.pos;
          continue;
        }
        auto inner = std::make_unique<Statement>();
        inner->line = s->line;
        if (c.IsWord("EXIT")) {
          ParseExit(c, *inner);
        } else {
          ParseSimple(c, *inner);
        }
        target->push_back(std::move(inner));
        c.Expect(c.AtEnd() || c.IsOp(":") || c.IsWord("ELSE"));
      }
      return s;
    }
    const Terminators ends = {{"ELSEIF"}, {"ELSE"}, {"END", "IF"}};
    s->blocks.push_back(ParseBlock(ends));
    for (;;) {
      if (m_Index >= m_Lines.size()) throw ScriptFailure{s->line};
      const LogicalLine& l = m_Lines[m_Index++];
      Cursor e{l.tokens, 0, l.line};
      if (e.IsWord("ELSEIF")) {
        ++e.pos;
        s->exprs.push_back(ParseExpr(e));
        e.Word("THEN");
        e.Expect(e.AtEnd());
        s->blocks.push_back(ParseBlock(ends));
      } else if (e.IsWord("ELSE")) {
        ++e.pos;
        e.Expect(e.AtEnd());
        s->blocks.push_back(ParseBlock({{"END", "IF"}}));
      } else {
        e.Word("END");
        e.Word("IF");
        e.Expect(e.AtEnd());
        return s;
      }
    }
  }

  // Consumes the closing line ("Next" with an optional variable).
  void Close(std::initializer_list<const char*> words, int openLine, bool optionalName) {
    if (m_Index >= m_Lines.size()) throw ScriptFailure{openLine};
    const LogicalLine& l = m_Lines[m_Index++];
    Cursor c{l.tokens, words.size(), l.line};
    if (optionalName && !c.AtEnd()) c.Name();
    c.Expect(c.AtEnd());
  }

  // --- Expressions, loosest first ------------------------------------------------

  static ExprPtr Variable(const std::string& name) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::kVariable;
    e->name = name;
    return e;
  }
  // Operator chains are bounded like nesting, so that evaluating and
  // freeing the tree stays shallow.
  ExprPtr Binary(const std::string& op, ExprPtr l, ExprPtr r) {
    if (std::max(l->height, r->height) >= kMaxNesting * 5) throw ScriptFailure{m_ExprLine};
    auto e = std::make_unique<Expr>();
    e->height = std::max(l->height, r->height) + 1;
    e->kind = Expr::kBinary;
    e->name = op;
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return e;
  }
  ExprPtr Unary(const std::string& op, ExprPtr operand) {
    if (operand->height >= kMaxNesting * 5) throw ScriptFailure{m_ExprLine};
    auto e = std::make_unique<Expr>();
    e->height = operand->height + 1;
    e->kind = Expr::kUnary;
    e->name = op;
    e->args.push_back(std::move(operand));
    return e;
  }

  // One level of left-associative operators: operands from `next`, joined
  // while the cursor stands on one of `ops` (words or operator tokens).
  using Level = ExprPtr (Parser::*)(Cursor&);
  ExprPtr ParseChain(Cursor& c, Level next, std::initializer_list<const char*> ops, bool words) {
    ExprPtr left = (this->*next)(c);
    for (;;) {
      const char* op = nullptr;
      for (const char* candidate : ops) {
        if (words ? c.IsWord(candidate) : c.IsOp(candidate)) op = candidate;
      }
      if (!op) return left;
      ++c.pos;
      left = Binary(op, std::move(left), (this->*next)(c));
    }
  }

  ExprPtr ParseExpr(Cursor& c) {
    Guard guard(m_Depth, c.line);
    m_ExprLine = c.line;
    return ParseChain(c, &Parser::ParseOr, {"XOR"}, true);
  }
  // Xor binds more loosely than Or, as in VBScript: 1 Xor 1 Or 1 is 0.
  ExprPtr ParseOr(Cursor& c) { return ParseChain(c, &Parser::ParseAnd, {"OR"}, true); }
  ExprPtr ParseAnd(Cursor& c) { return ParseChain(c, &Parser::ParseNot, {"AND"}, true); }
  ExprPtr ParseNot(Cursor& c) {
    if (!c.IsWord("NOT")) return ParseCompare(c);
    Guard guard(m_Depth, c.line);
    ++c.pos;
    return Unary("NOT", ParseNot(c));
  }
  ExprPtr ParseCompare(Cursor& c) {
    return ParseChain(c, &Parser::ParseConcat, {"=", "<>", "<", ">", "<=", ">="}, false);
  }
  ExprPtr ParseConcat(Cursor& c) { return ParseChain(c, &Parser::ParseAdd, {"&"}, false); }
  ExprPtr ParseAdd(Cursor& c) { return ParseChain(c, &Parser::ParseMod, {"+", "-"}, false); }
  ExprPtr ParseMod(Cursor& c) { return ParseChain(c, &Parser::ParseIntDiv, {"MOD"}, true); }
  ExprPtr ParseIntDiv(Cursor& c) { return ParseChain(c, &Parser::ParseMul, {"\\"}, false); }
  ExprPtr ParseMul(Cursor& c) { return ParseChain(c, &Parser::ParseNegate, {"*", "/"}, false); }
  ExprPtr ParseNegate(Cursor& c) {
    if (!c.IsOp("-") && !c.IsOp("+")) return ParsePower(c);
    Guard guard(m_Depth, c.line);
    const std::string op = c.Peek()->text;
    ++c.pos;
    ExprPtr operand = ParseNegate(c);
    return op == "-" ? Unary("-", std::move(operand)) : std::move(operand);
  }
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
      left = Binary("^", std::move(left), std::move(right));
    }
    return left;
  }
  ExprPtr ParsePrimary(Cursor& c) {
    Guard guard(m_Depth, c.line);
    const Token* t = c.Peek();
    c.Expect(t != nullptr);
    auto e = std::make_unique<Expr>();
    if (t->kind == Token::kNumber) {
      ++c.pos;
      e->constant = Value::Number(t->number);
      return e;
    }
    if (t->kind == Token::kString) {
      ++c.pos;
      e->constant = Value::String(t->text);
      return e;
    }
    if (c.IsOp("(")) {
      ++c.pos;
      ExprPtr inner = ParseExpr(c);
      c.Op(")");
      return inner;
    }
    const std::string name = c.Name();
    if (name == "TRUE" || name == "FALSE") {
      e->constant = Value::Boolean(name == "TRUE");
      return e;
    }
    if (name == "EMPTY") return e;
    if (kReserved.count(name)) c.Expect(false);
    if (!c.IsOp("(")) return Variable(name);
    ++c.pos;
    e->kind = Expr::kCall;
    e->name = name;
    if (!c.IsOp(")")) {
      for (;;) {
        e->args.push_back(ParseExpr(c));
        if (!c.IsOp(",")) break;
        ++c.pos;
      }
    }
    c.Op(")");
    for (const auto& a : e->args) e->height = std::max(e->height, a->height + 1);
    if (e->height >= kMaxNesting * 5) throw ScriptFailure{c.line};
    return e;
  }

  static inline const std::map<std::string, int> kReserved = {
      {"IF", 0},  {"THEN", 0}, {"ELSE", 0}, {"ELSEIF", 0}, {"END", 0},  {"FOR", 0},  {"TO", 0},
      {"STEP", 0}, {"NEXT", 0}, {"DO", 0},   {"LOOP", 0},   {"WHILE", 0}, {"WEND", 0}, {"UNTIL", 0},
      {"DIM", 0}, {"AND", 0},  {"OR", 0},   {"NOT", 0},    {"MOD", 0},  {"XOR", 0},  {"EXIT", 0},
  };

  std::vector<LogicalLine> m_Lines;
  size_t m_Index = 0;
  int m_Depth = 0;
  int m_ExprLine = 0;
  int m_ForDepth = 0;  // enclosing For loops of the statement being parsed
  int m_DoDepth = 0;   // enclosing Do loops
};

// --- Execution -------------------------------------------------------------------

enum class Flow { kNormal, kExitFor, kExitDo };

class Machine {
 public:
  Machine(VBScriptObject& host, long maxSteps) : m_Host(host), m_StepsLeft(maxSteps) {}

  Flow Run(const Block& block) {
    for (const auto& s : block) {
      Flow flow = Execute(*s);
      if (flow != Flow::kNormal) return flow;
    }
    return Flow::kNormal;
  }

 private:
  void Step(int line) {
    if (--m_StepsLeft < 0) throw ScriptFailure{line};
  }

  Flow Execute(const Statement& s) {
    m_Line = s.line;
    Step(s.line);
    switch (s.kind) {
      case Statement::kNothing: return Flow::kNormal;
      case Statement::kDim:
        for (const auto& e : s.exprs) Assign(e->name, Value());
        return Flow::kNormal;
      case Statement::kAssign: Assign(s.name, Eval(*s.exprs[0])); return Flow::kNormal;
      case Statement::kPrint: {
        Fail(s.exprs.size() != 1);
        const double n = std::nearbyint(ToNumber(Eval(*s.exprs[0])));
        Fail(!(n >= INT32_MIN && n <= INT32_MAX));
        m_Host.Print(static_cast<int32_t>(n));
        return Flow::kNormal;
      }
      case Statement::kMsgBox:
        Fail(s.exprs.empty());
        for (const auto& e : s.exprs) Eval(*e);
        m_Host.MsgBox(ToText(Eval(*s.exprs[0])));
        return Flow::kNormal;
      case Statement::kIf:
        for (size_t k = 0; k < s.exprs.size(); ++k) {
          if (Truth(Eval(*s.exprs[k]))) return k < s.blocks.size() ? Run(s.blocks[k]) : Flow::kNormal;
        }
        return s.blocks.size() > s.exprs.size() ? Run(s.blocks.back()) : Flow::kNormal;
      case Statement::kFor: return ExecuteFor(s);
      case Statement::kDo: return ExecuteDo(s);
      case Statement::kExitFor: return Flow::kExitFor;
      case Statement::kExitDo: return Flow::kExitDo;
    }
    return Flow::kNormal;
  }

  // Every variable's value goes through here, so that the text they hold
  // together stays bounded.
  void Assign(const std::string& name, Value value) {
    Value& slot = m_Variables[name];
    const size_t held = m_VariableBytes - slot.text.size() + value.text.size();
    Fail(held > kMaxVariableBytes);
    m_VariableBytes = held;
    slot = std::move(value);
  }

  // A joined text: one longer than the bound is VBScript's "Out of string
  // space", raised before the text is made.
  Value Joined(const std::string& a, const std::string& b) const {
    Fail(a.size() + b.size() > kMaxStringBytes);
    return Value::String(a + b);
  }

  Flow ExecuteFor(const Statement& s) {
    const double from = ToNumber(Eval(*s.exprs[0]));
    const double to = ToNumber(Eval(*s.exprs[1]));
    const double step = s.exprs.size() > 2 ? ToNumber(Eval(*s.exprs[2])) : 1.0;
    Assign(s.name, Value::Number(from));
    for (;;) {
      const double v = ToNumber(m_Variables[s.name]);
      if (step >= 0 ? v > to : v < to) break;
      Step(s.line);
      Flow flow = Run(s.blocks[0]);
      if (flow == Flow::kExitFor) break;
      if (flow == Flow::kExitDo) return flow;
      m_Line = s.line;
      Assign(s.name, Value::Number(ToNumber(m_Variables[s.name]) + step));
    }
    return Flow::kNormal;
  }

  Flow ExecuteDo(const Statement& s) {
    auto goOn = [&]() {
      m_Line = s.line;
      if (s.exprs.empty()) return true;
      const bool truth = Truth(Eval(*s.exprs[0]));
      return s.until ? !truth : truth;
    };
    if (!s.testAfter && !goOn()) return Flow::kNormal;
    for (;;) {
      Step(s.line);
      Flow flow = Run(s.blocks[0]);
      if (flow == Flow::kExitDo && !s.wend) break;
      if (flow != Flow::kNormal) return flow;
      if (!goOn()) break;
    }
    return Flow::kNormal;
  }

  void Fail(bool failed) const {
    if (failed) throw ScriptFailure{m_Line};
  }

  double ToNumber(const Value& v) const {
    switch (v.type) {
      case Value::kEmpty: return 0;
      case Value::kNumber:
      case Value::kBoolean: return v.number;
      case Value::kString: {
        const std::optional<double> n = TextNumber(v.text);
        Fail(!n);
        return *n;
      }
    }
    return 0;
  }

  // A text as VBScript reads it as a number: blanks around a decimal
  // number ([sign] digits [. digits] [E|D [sign] digits]) or a "&H" / "&O"
  // number. Anything else ("0x10", "inf", "1e", "") is a type mismatch.
  static std::optional<double> TextNumber(std::string_view t) {
    const size_t first = t.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::nullopt;
    t = t.substr(first, t.find_last_not_of(" \t") - first + 1);
    if (const int radix = RadixAt(t, 0)) {
      size_t end = 0;
      const std::optional<double> n = RadixNumber(t, 2, radix, &end);
      return n && end == t.size() ? n : std::nullopt;
    }
    std::string plain;
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
    size_t digits = 0;
    while (i < t.size() && IsDigit(t[i])) plain += t[i++], ++digits;
    if (i < t.size() && t[i] == '.') {
      plain += t[i++];
      while (i < t.size() && IsDigit(t[i])) plain += t[i++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
      plain += 'E';
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) plain += t[i++];
      if (i >= t.size() || !IsDigit(t[i])) return std::nullopt;
      while (i < t.size() && IsDigit(t[i])) plain += t[i++];
    }
    if (i != t.size()) return std::nullopt;
    const double n = std::strtod(plain.c_str(), nullptr);
    if (!std::isfinite(n)) return std::nullopt;
    return n;
  }

  static std::string NumberText(double n) {
    if (n == 0) return "0";
    char buffer[64];
    if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
      std::snprintf(buffer, sizeof buffer, "%.0f", n);
    } else {
      std::snprintf(buffer, sizeof buffer, "%.15G", n);
    }
    return buffer;
  }

  static std::string ToText(const Value& v) {
    switch (v.type) {
      case Value::kEmpty: return "";
      case Value::kNumber: return NumberText(v.number);
      case Value::kString: return v.text;
      case Value::kBoolean: return v.number != 0 ? "True" : "False";
    }
    return "";
  }

  bool Truth(const Value& v) const { return ToNumber(v) != 0; }

  // The byte where character `chars` of a GBK text starts (its size when
  // the text is shorter), and the characters it has.
  static size_t CharOffset(const std::string& s, int64_t chars) {
    size_t i = 0;
    for (; i < s.size() && chars > 0; --chars)
      i += platform::text::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    return i;
  }
  static int64_t CharCount(const std::string& s) {
    int64_t n = 0;
    for (size_t i = 0; i < s.size(); ++n)
      i += platform::text::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    return n;
  }

  // A whole number for \, Mod and the bit operators (rounded half to even).
  int64_t ToWhole(const Value& v) const {
    const double n = std::nearbyint(ToNumber(v));
    Fail(!(n >= INT32_MIN && n <= INT32_MAX));
    return static_cast<int64_t>(n);
  }

  Value Checked(double n) const {
    Fail(!std::isfinite(n));
    return Value::Number(n);
  }

  Value Eval(const Expr& e) {
    if (--m_StepsLeft < 0) throw ScriptFailure{m_Line};
    switch (e.kind) {
      case Expr::kConstant: return e.constant;
      case Expr::kVariable: {
        auto it = m_Variables.find(e.name);
        return it == m_Variables.end() ? Value() : it->second;
      }
      case Expr::kUnary: {
        const Value v = Eval(*e.args[0]);
        if (e.name == "-") return Checked(-ToNumber(v));
        if (v.type == Value::kBoolean) return Value::Boolean(v.number == 0);
        return Value::Number(static_cast<double>(~ToWhole(v)));
      }
      case Expr::kBinary: return Binary(e.name, Eval(*e.args[0]), Eval(*e.args[1]));
      case Expr::kCall: return Call(e);
    }
    return Value();
  }

  Value Binary(const std::string& op, const Value& a, const Value& b) {
    if (op == "&") return Joined(ToText(a), ToText(b));
    if (op == "+" && a.type == Value::kString && b.type == Value::kString) return Joined(a.text, b.text);
    if (op == "+") return Checked(ToNumber(a) + ToNumber(b));
    if (op == "-") return Checked(ToNumber(a) - ToNumber(b));
    if (op == "*") return Checked(ToNumber(a) * ToNumber(b));
    if (op == "/") {
      const double d = ToNumber(b);
      Fail(d == 0);
      return Checked(ToNumber(a) / d);
    }
    if (op == "^") return Checked(std::pow(ToNumber(a), ToNumber(b)));
    if (op == "\\" || op == "MOD") {
      const int64_t x = ToWhole(a), y = ToWhole(b);
      Fail(y == 0);
      return Value::Number(static_cast<double>(op == "\\" ? x / y : x % y));
    }
    if (op == "AND" || op == "OR" || op == "XOR") {
      if (a.type == Value::kBoolean && b.type == Value::kBoolean) {
        const bool x = a.number != 0, y = b.number != 0;
        return Value::Boolean(op == "AND" ? x && y : op == "OR" ? x || y : x != y);
      }
      const int64_t x = ToWhole(a), y = ToWhole(b);
      return Value::Number(static_cast<double>(op == "AND" ? x & y : op == "OR" ? x | y : x ^ y));
    }
    // Comparisons: two texts, or a text and Empty (which is ""), compare
    // as texts; anything else as numbers.
    int order = 0;
    const auto textual = [](const Value& v) { return v.type == Value::kString || v.type == Value::kEmpty; };
    if (textual(a) && textual(b) && (a.type == Value::kString || b.type == Value::kString)) {
      order = a.text.compare(b.text);
    } else {
      const double x = ToNumber(a), y = ToNumber(b);
      order = x < y ? -1 : x > y ? 1 : 0;
    }
    if (op == "=") return Value::Boolean(order == 0);
    if (op == "<>") return Value::Boolean(order != 0);
    if (op == "<") return Value::Boolean(order < 0);
    if (op == ">") return Value::Boolean(order > 0);
    if (op == "<=") return Value::Boolean(order <= 0);
    return Value::Boolean(order >= 0);
  }

  Value Call(const Expr& e) {
    std::vector<Value> args;
    for (const auto& a : e.args) args.push_back(Eval(*a));
    const std::string& f = e.name;
    auto count = [&](size_t low, size_t high) { Fail(args.size() < low || args.size() > high); };
    auto whole = [&](size_t i) { return ToWhole(args[i]); };
    if (f == "MSGBOX") {
      count(1, 5);
      m_Host.MsgBox(ToText(args[0]));
      return Value::Number(1);
    }
    if (f == "INT" || f == "FIX" || f == "ABS" || f == "SQR" || f == "CDBL") {
      count(1, 1);
      const double x = ToNumber(args[0]);
      if (f == "INT") return Value::Number(std::floor(x));
      if (f == "FIX") return Value::Number(std::trunc(x));
      if (f == "ABS") return Value::Number(std::fabs(x));
      if (f == "CDBL") return Value::Number(x);
      Fail(x < 0);
      return Value::Number(std::sqrt(x));
    }
    if (f == "CINT" || f == "CLNG") {
      count(1, 1);
      const double n = std::nearbyint(ToNumber(args[0]));
      const double limit = f == "CINT" ? 32767 : 2147483647;
      Fail(!(n >= -limit - 1 && n <= limit));
      return Value::Number(n);
    }
    if (f == "CSTR" || f == "UCASE" || f == "LCASE" || f == "TRIM" || f == "LEN") {
      count(1, 1);
      const std::string s = ToText(args[0]);
      if (f == "LEN") return Value::Number(static_cast<double>(CharCount(s)));
      if (f == "UCASE") return Value::String(platform::text::UpperAscii(s));
      if (f == "LCASE") return Value::String(platform::text::LowerAscii(s));
      if (f == "TRIM") {
        const size_t b = s.find_first_not_of(' ');
        return Value::String(b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(' ') - b + 1));
      }
      return Value::String(s);
    }
    if (f == "MID" || f == "LEFT" || f == "RIGHT") {
      // Positions and lengths count characters (a GBK pair is one).
      count(2, f == "MID" ? 3 : 2);
      const std::string s = ToText(args[0]);
      const int64_t chars = CharCount(s);
      const int64_t n = whole(1);
      int64_t from = 0, to = 0;  // characters [from, to)
      if (f == "MID") {
        Fail(n < 1);
        const int64_t length = args.size() > 2 ? whole(2) : chars;
        Fail(length < 0);
        from = std::min(n - 1, chars);
        to = std::min(from + length, chars);
      } else {
        Fail(n < 0);
        const int64_t k = std::min(n, chars);
        from = f == "LEFT" ? 0 : chars - k;
        to = f == "LEFT" ? k : chars;
      }
      const size_t begin = CharOffset(s, from);
      return Value::String(s.substr(begin, CharOffset(s, to) - begin));
    }
    if (f == "CHR") {
      count(1, 1);
      const int64_t n = whole(0);
      Fail(n < 0 || n > 255);
      return Value::String(std::string(1, static_cast<char>(n)));
    }
    if (f == "ASC") {
      // A double-byte character gives its GBK code as a signed 16-bit
      // number, as on a Chinese system (Asc("中") is -10544).
      count(1, 1);
      const std::string s = ToText(args[0]);
      Fail(s.empty());
      if (CharOffset(s, 1) == 2)
        return Value::Number(static_cast<int16_t>((static_cast<unsigned char>(s[0]) << 8) |
                                                  static_cast<unsigned char>(s[1])));
      return Value::Number(static_cast<unsigned char>(s[0]));
    }
    Fail(true);  // a function outside the subset
    return Value();
  }

  VBScriptObject& m_Host;
  long m_StepsLeft;
  int m_Line = 0;
  std::map<std::string, Value> m_Variables;
  size_t m_VariableBytes = 0;  // text held by m_Variables
};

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

}  // namespace

bool RunVbScript(const std::string& code, VBScriptObject& host, std::string& errorLine, long maxSteps) {
  const std::vector<std::string> lines = PhysicalLines(code);
  const int rounding = std::fegetround();
  std::fesetround(FE_TONEAREST);
  bool ok = true;
  try {
    Block program = Parser(lines).Program();
    Machine(host, maxSteps).Run(program);
  } catch (const ScriptFailure& failure) {
    errorLine = failure.line >= 0 && static_cast<size_t>(failure.line) < lines.size() ? lines[failure.line] : "";
    ok = false;
  }
  std::fesetround(rounding);
  return ok;
}

}  // namespace calvone
