// The expression parser, evaluator and equivalence test.
#include "graders/programs/expression/expression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace grading::expression {

namespace {

// Seven decimals only, so SIN(180) comes out near 5.4e-8. Results are compared exactly, and
// another precision would change them.
constexpr double kPi = 3.1415926;

// An operator node uses its own character as kind, so the named codes must stay clear of '+', '<',
// '!' and the like.
enum NodeKind : int {
  kNumber = 1,
  kVariable = 2,
  kAbsolute = '|',
  kFunctionSin = 150,
  kFunctionCos = 151,
  kFunctionExp = 152,
  kFunctionSqrt = 153,
  kFunctionLog = 154,
  kFunctionTg = 155,
  kFunctionCtg = 156,
  kFunctionAsin = 157,
  kFunctionAcos = 158,
  kFunctionAtg = 159,
  kFunctionRound = 160,
  kFunctionAbs = 161,
  kFunctionInt = 162,
  kFunctionSqr = 163,
};

struct FunctionName {
  const char* name;
  int code;
};
// Matched whole against the upper-cased name, so the order of the entries does not matter.
constexpr FunctionName kFunctions[] = {
    {"SIN", kFunctionSin},   {"COS", kFunctionCos},     {"EXP", kFunctionExp},   {"SQRT", kFunctionSqrt},
    {"SQR", kFunctionSqr},   {"LOG", kFunctionLog},     {"TG", kFunctionTg},     {"CTG", kFunctionCtg},
    {"ASIN", kFunctionAsin}, {"ACOS", kFunctionAcos},   {"ATG", kFunctionAtg},   {"ROUND", kFunctionRound},
    {"ABS", kFunctionAbs},   {"INT", kFunctionInt},
};

// The evaluation's error code, shared by nested evaluations of variables.
thread_local int g_Error = 0;
// Variables whose expressions are being evaluated right now.
thread_local int g_VariableDepth = 0;
constexpr int kMaxVariableDepth = 64;

bool IsBlank(char c) { return c == ' '; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// height counts nesting only: a binary operator's left operand is on the
// same level (a chain a+b+c+... is walked in a loop), its right operand and
// every other operand one level down.
struct ExpressionNode {
  ExpressionNode() = default;
  ExpressionNode(const ExpressionNode&) = delete;
  ExpressionNode& operator=(const ExpressionNode&) = delete;
  // The left spine of a long chain is freed in a loop, not by recursion.
  ~ExpressionNode() {
    // The move assignment detaches next->left before it deletes the old node, so each node dies
    // with an empty left. Only right operands recurse, and their height is bounded.
    std::unique_ptr<ExpressionNode> next = std::move(left);
    while (next) next = std::move(next->left);
  }
  // One-operand nodes fill a single side: '!' the right, functions and |x| the left.
  bool IsBinary() const { return left && right; }

  int kind = 0;
  int height = 1;
  std::unique_ptr<ExpressionNode> left;
  std::unique_ptr<ExpressionNode> right;
  double number = 0;
  std::string name;
};

namespace {

using NodePtr = std::unique_ptr<ExpressionNode>;

// One cursor, m_Pos, is shared by all levels. A null result passes straight up and leaves the
// cursor where parsing stopped, which Run reports. The text is held by reference and must outlive
// the parser.
class Parser {
 public:
  Parser(const std::string& text, VariableTable* table) : m_Text(text), m_Table(table) {}

  // The tree, or null with the stop position in *stop.
  NodePtr Run(int* stop) {
    NodePtr root = Expression();
    if (root && m_Pos == m_Text.size()) return root;
    *stop = static_cast<int>(m_Pos);
    return nullptr;
  }

 private:
  char Peek() const { return m_Pos < m_Text.size() ? m_Text[m_Pos] : '\0'; }
  void SkipBlanks() {
    while (m_Pos < m_Text.size() && IsBlank(m_Text[m_Pos])) ++m_Pos;
  }

  // A node over its operands; null when the tree would grow too high.
  NodePtr Make(int kind, NodePtr left, NodePtr right) {
    auto node = std::make_unique<ExpressionNode>();
    node->kind = kind;
    // For a+b+c the heights are max(1, 1+1) = 2 and then max(2, 1+1) = 2, so a chain does not
    // grow, while each nesting on the right adds one.
    if (left && right) {
      node->height = std::max(left->height, right->height + 1);
    } else {
      node->height = (left ? left->height : right ? right->height : 0) + 1;
    }
    if (node->height > CExpression::kMaxDepth) return nullptr;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  template <class Next>
  NodePtr Binary(const char* operators, Next next) {
    NodePtr left = (this->*next)();
    // strchr also finds the terminating zero, so the end of the text has to be ruled out first. A
    // null from Make ends the loop as well.
    while (left && Peek() != '\0' && std::strchr(operators, Peek())) {
      const int op = Peek();
      ++m_Pos;
      NodePtr right = (this->*next)();
      if (!right) return nullptr;
      left = Make(op, std::move(left), std::move(right));
    }
    return left;
  }

  // Each level takes its operands from the next tighter one, so 1+2<3 is 1+(2<3), which gives 2.
  NodePtr Expression() { return Binary("+-", &Parser::Term); }
  NodePtr Term() { return Binary("*/", &Parser::Power); }
  NodePtr Power() { return Binary("^", &Parser::Comparison); }
  NodePtr Comparison() { return Binary("<>", &Parser::Negation); }

  // Restores the depth on every return path, including the early null ones.
  struct DepthGuard {
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    int& depth_;
  };

  NodePtr Negation() {
    // No blanks are skipped here. In "A+ !B" the blank leads to Primary, which knows no '!', and
    // parsing stops at 3.
    if (Peek() != '!') return Primary();
    DepthGuard guard(m_Depth);
    // Checked before descending: Make sees a height only after the recursion has returned, too
    // late to protect the stack.
    if (m_Depth > CExpression::kMaxDepth) return nullptr;
    ++m_Pos;
    NodePtr operand = Negation();
    if (!operand) return nullptr;
    return Make('!', nullptr, std::move(operand));
  }

  NodePtr Primary() {
    DepthGuard guard(m_Depth);
    // Parentheses add no node and so no height; this counter is all that bounds them.
    if (m_Depth > CExpression::kMaxDepth) return nullptr;
    SkipBlanks();
    const char c = Peek();
    if (c == '-') {
      ++m_Pos;
      // Takes everything up to a closing sign or the end, so 2*-3+4 is 2*(-1*(3+4)) = -14.
      NodePtr rest = Expression();
      if (!rest) return nullptr;
      auto minusOne = std::make_unique<ExpressionNode>();
      minusOne->kind = kNumber;
      minusOne->number = -1;
      return Make('*', std::move(minusOne), std::move(rest));
    }
    if (c == '(' || c == '|') {
      // A '|' opens only where an operand is expected. After an operand it is no operator, so the
      // inner expression stops there and it closes.
      const char close = c == '(' ? ')' : '|';
      ++m_Pos;
      NodePtr inner = Expression();
      if (!inner || Peek() != close) return nullptr;
      // Blanks after the closing sign are not skipped here, so "(A) *2" stops at 3.
      ++m_Pos;
      return c == '(' ? std::move(inner) : Make(kAbsolute, std::move(inner), nullptr);
    }
    return Operand();
  }

  NodePtr Operand() {
    const size_t start = m_Pos;
    if (IsDigit(Peek())) {
      while (IsDigit(Peek()) || Peek() == '.') ++m_Pos;
      // With a letter next, the digits become the start of a name: "1e5" is looked up as a
      // variable, not read as a number.
      if (!IsLetter(Peek())) {
        auto node = std::make_unique<ExpressionNode>();
        node->kind = kNumber;
        // strtod ends at a second point while the cursor has passed all of it, so "1.2.3" counts
        // as 1.2.
        node->number = std::strtod(m_Text.substr(start, m_Pos - start).c_str(), nullptr);
        SkipBlanks();
        return node;
      }
    } else if (!IsLetter(Peek())) {
      return nullptr;
    }
    while (IsLetter(Peek()) || IsDigit(Peek())) ++m_Pos;
    std::string name = m_Text.substr(start, m_Pos - start);
    // Only the function lookup ignores case; the table is searched with the name as written.
    // Functions come first, so a variable named Exp cannot be reached.
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const FunctionName& f : kFunctions) {
      if (upper != f.name) continue;
      SkipBlanks();
      // The argument is a single primary: SIN A*2 is SIN(A)*2, but in SIN -A+1 the minus takes the
      // whole rest into the argument.
      NodePtr argument = Primary();
      if (!argument) return nullptr;
      SkipBlanks();
      return Make(f.code, std::move(argument), nullptr);
    }
    if (!m_Table || m_Table->find(name) == m_Table->end()) {
      // Goes back so that the reported position is the start of the unknown name.
      m_Pos = start;
      return nullptr;
    }
    auto node = std::make_unique<ExpressionNode>();
    node->kind = kVariable;
    // The node keeps the name, not the value, so an entry replaced or erased after parsing takes
    // effect at the next evaluation.
    node->name = std::move(name);
    SkipBlanks();
    return node;
  }

  const std::string& m_Text;
  VariableTable* m_Table;
  size_t m_Pos = 0;
  int m_Depth = 0;
};

double RoundBy(double value, double factor) {
  double d = value * factor;
  // Rounds halves away from zero: -2.5 becomes -3.0 and then -3. With factor 100, the root of 2
  // goes 141.42, 141.92, 141 and ends as 1.41.
  d = d >= 0 ? d + 0.5 : d - 0.5;
  return WrapToInt32(d) / factor;
}

double Evaluate(const ExpressionNode& node, const VariableTable* table);

// One operator on its operands' values.
double Apply(int kind, double l, double r) {
  switch (kind) {
    case '+': return l + r;
    case '-': return l - r;
    case '*': return l * r;
    case '^': return std::pow(l, r);
    case '/':
      if (r == 0) {
        // Evaluation goes on, so a later error in the same evaluation overwrites this code.
        g_Error = kDivisionByZero;
        return l * -1000;
      }
      return l / r;
    case '<': return l < r ? 1.0 : 0.0;
    case '>': return l > r ? 1.0 : 0.0;
    default: return 0.0;
  }
}

// A chain of binary operators down its left spine: the innermost left
// operand first, then each right operand in turn, left to right.
double EvaluateChain(const ExpressionNode& top, const VariableTable* table) {
  std::vector<const ExpressionNode*> spine;
  const ExpressionNode* n = &top;
  // For 10-4-3 the spine holds both '-' nodes, the top one first. Read backwards from the value 10
  // it gives 6 and then 3, without a stack frame for each operator.
  for (; n->IsBinary(); n = n->left.get()) spine.push_back(n);
  double value = Evaluate(*n, table);
  for (auto it = spine.rbegin(); it != spine.rend(); ++it)
    value = Apply((*it)->kind, value, Evaluate(*(*it)->right, table));
  return value;
}

double Evaluate(const ExpressionNode& node, const VariableTable* table) {
  if (node.IsBinary()) return EvaluateChain(node, table);
  auto operand = [&](const NodePtr& child) { return child ? Evaluate(*child, table) : 0.0; };
  switch (node.kind) {
    case kNumber: return node.number;
    case kVariable: {
      // The empty iterator only gives both branches one type; the test of table below keeps it
      // from being used.
      auto it = table ? table->find(node.name) : VariableTable::const_iterator();
      if (!table || it == table->end() || !it->second) {
        g_Error = kMissingVariable;
        return 0.0;
      }
      // An expression value runs CExpression::Value again, which resets g_Error and so drops a
      // code set earlier in this evaluation.
      return it->second->GetValue();
    }
    case '!': return operand(node.right) == 0 ? 1.0 : 0.0;
    case kAbsolute: return std::fabs(operand(node.left));
    default: break;
  }
  const double x = operand(node.left);
  switch (node.kind) {
    case kFunctionSin: return std::sin(x * kPi / 180);
    case kFunctionCos: return std::cos(x * kPi / 180);
    case kFunctionExp: return std::exp(x);
    case kFunctionSqrt:
    case kFunctionSqr:
      if (x < 0) {
        g_Error = kDomainError;
        return 0.0;
      }
      return RoundBy(std::sqrt(x), 100);
    case kFunctionLog:
      if (x <= 0) {
        g_Error = kDomainError;
        return 0.0;
      }
      return std::log(x);
    case kFunctionTg: return std::tan(x * kPi / 180);
    case kFunctionCtg: return 1 / std::tan(x * kPi / 180);
    // Outside -1..1 the result is not a number and no error code is set; the same holds for ACOS.
    case kFunctionAsin: return std::asin(x) * 180 / kPi;
    case kFunctionAcos: return std::acos(x) * 180 / kPi;
    case kFunctionAtg: return std::atan(x) * 180 / kPi;
    case kFunctionRound: return RoundBy(x, 1);
    case kFunctionAbs: return std::fabs(x);
    case kFunctionInt: return WrapToInt32(x);
    default: return 0.0;
  }
}

}  // namespace

int32_t WrapToInt32(double value) {
  if (!std::isfinite(value)) return INT32_MIN;
  double m = std::fmod(std::trunc(value), 4294967296.0);
  // fmod keeps the sign of its first argument: -2147483649 becomes 2147483647 here, and below
  // 3000000000 becomes -1294967296. The cast needs a value in range, as it is undefined otherwise.
  if (m < 0) m += 4294967296.0;
  if (m >= 2147483648.0) m -= 4294967296.0;
  return static_cast<int32_t>(m);
}

CExpression::CExpression(VariableTable* table) : m_Table(table) {}
CExpression::~CExpression() = default;

int CExpression::SetExpression(const char* text) {
  m_Text = text ? text : "";
  return Parse();
}

int CExpression::Parse() {
  // Dropped first, so a failed parse never leaves the previous tree for Value to use.
  m_Root.reset();
  if (m_Text.empty()) return 0;
  int stop = 0;
  NodePtr root = Parser(m_Text, m_Table).Run(&stop);
  if (!root) return stop;
  m_Root = std::move(root);
  return -1;
}

int CExpression::Value(double& result) const {
  // Leaves result untouched; -1 is distinct from all the error codes.
  if (!m_Root) return -1;
  g_Error = kNoError;
  result = Evaluate(*m_Root, m_Table);
  return g_Error;
}

CExpressionValue::CExpressionValue(VariableTable* table, const std::string& text) : m_Expression(table) {
  // The position is not kept: names must be in the table by now, and a text that does not parse
  // later counts as 0.
  m_Expression.SetExpression(text.c_str());
}

double CExpressionValue::GetValue() const {
  // A variable whose expression reaches itself would recurse for ever.
  if (g_VariableDepth >= kMaxVariableDepth) {
    // With S defined as S+1, 64 nested calls add 1 each and the next one lands here, so S gives 64
    // with error 3.
    g_Error = kMissingVariable;
    return 0.0;
  }
  ++g_VariableDepth;
  double value = 0.0;
  if (m_Expression.Value(value) == -1) value = 0.0;
  --g_VariableDepth;
  return value;
}

void CVariableSetter::SetVariable(const std::string& name, const std::string& text, int kind) {
  m_Name = name;
  m_Text = text;
  std::unique_ptr<CValue> value;
  if (kind == 0) {
    value = std::make_unique<CNumberValue>(std::strtod(text.c_str(), nullptr));
  } else if (kind == 1 || kind == 2) {
    // Parsed while the table still has the old entry, so a text may name its own variable only if
    // that variable exists already.
    value = std::make_unique<CExpressionValue>(m_Table, text);
  } else {
    return;
  }
  (*m_Table)[name] = std::move(value);
}

void CVariableSetter::ClearVariables() { m_Table->clear(); }

// Both members keep the address of m_Table, which is declared before them and so outlives them.
CExpressionCompare::CExpressionCompare() : m_Expression(&m_Table), m_Setter(&m_Table) {}

bool CExpressionCompare::IsEquivalent(const char* expected, const char* actual, const char* variableList) {
  m_Names.clear();
  std::string list;
  for (const char* p = variableList ? variableList : ""; *p; ++p) {
    // Blanks go everywhere, even inside a name: "A B" becomes AB.
    if (*p != ' ') list += *p;
  }
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    // Empty items are skipped, so ",,A," lists only A.
    if (comma > start) m_Names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  for (uint32_t seed = 3; seed <= 153; seed += 3) {
    m_Setter.ClearVariables();
    for (size_t i = 0; i < m_Names.size(); ++i) {
      // Each variable gets a fresh generator, seeded one higher than the one before: at seed 3 the
      // first is 48 and the second 51.
      CrtRandom random(seed + static_cast<uint32_t>(i));
      m_Setter.SetVariable(m_Names[i], std::to_string(random.Next() % 100), 1);
    }
    double first = 0;
    double second = 0;
    if (m_Expression.SetExpression(expected) != -1) return false;
    // The error code is ignored, so only values count. It must run before the next SetExpression,
    // which replaces this tree.
    m_Expression.Value(first);
    if (m_Expression.SetExpression(actual) != -1) return false;
    m_Expression.Value(second);
    if (std::isnan(first) || std::isnan(second)) continue;
    if (first != second) return false;
  }
  return true;
}

}  // namespace grading::expression
