// The arithmetic expression evaluator of the programming graders and the
// equivalence test built on it.
//
// CExpression parses one expression over a table of named variables
// (recursive descent; loosest to tightest: + -, * /, ^, < >, prefix !,
// primary) and evaluates it in double precision. Quirks the graders rely
// on: a prefix "-" negates the whole rest of the expression (-2+3 is -5),
// comparison binds tighter than power and product, 2^3^2 is 64, a number
// directly followed by letters is one name (2X), blanks are skipped only
// after operands, and a name that is neither one of the 14 functions nor in
// the table is a parse failure. Angles are degrees with pi as 3.1415926.
//
// Evaluation never stops: division by zero gives left × -1000 (error 1), a
// missing variable 0 (error 3), SQRT/SQR/LOG outside their domain 0 (error
// 4). Nesting deeper than kMaxDepth does not parse (and a variable whose
// expression reaches itself evaluates to 0 with error 3) instead of
// exhausting the stack; chains of operators (a+b+c+...) are no nesting and
// have no bound.
//
// CExpressionCompare::IsEquivalent gives the listed variables integer
// values 0..99 from the C run time's linear congruential generator at the
// seeds 3, 6, ..., 153 and compares both expressions' values exactly (a
// sample where either is not a number counts as agreeing).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace grading::expression {

class CValue;
// Variable name (case-sensitive) → owned value.
using VariableTable = std::map<std::string, std::unique_ptr<CValue>>;

// Error codes of an evaluation.
enum : int { kNoError = 0, kDivisionByZero = 1, kMissingVariable = 3, kDomainError = 4 };

struct ExpressionNode;

class CExpression {
 public:
  static constexpr int kMaxDepth = 500;  // nested primaries a text may hold

  explicit CExpression(VariableTable* table = nullptr);
  ~CExpression();
  CExpression(const CExpression&) = delete;
  CExpression& operator=(const CExpression&) = delete;

  // Stores and parses the text: -1 when the whole text parsed, else the
  // 0-based position where parsing stopped (the tree is then discarded).
  int SetExpression(const char* text);
  // Parses the stored text again; an empty text gives 0.
  int Parse();
  // -1 without a tree; otherwise the value in result and the error code.
  int Value(double& result) const;
  const std::string& Text() const { return m_Text; }

 private:
  VariableTable* m_Table;
  std::string m_Text;
  std::unique_ptr<ExpressionNode> m_Root;
};

// The value of one variable.
class CValue {
 public:
  virtual ~CValue() = default;
  virtual double GetValue() const { return 0.0; }
  virtual void Refresh() {}
};

class CNumberValue : public CValue {
 public:
  explicit CNumberValue(double value) : m_Value(value) {}
  double GetValue() const override { return m_Value; }

 private:
  double m_Value;
};

class CExpressionValue : public CValue {
 public:
  CExpressionValue(VariableTable* table, const std::string& text);
  double GetValue() const override;  // the error code is dropped
  void Refresh() override { m_Expression.Parse(); }

 private:
  CExpression m_Expression;
};

class CVariableSetter {
 public:
  explicit CVariableSetter(VariableTable* table) : m_Table(table) {}
  // kind 0: the leading number of text; kinds 1 and 2: text as an
  // expression over the same table, parsed at once; other kinds: nothing.
  void SetVariable(const std::string& name, const std::string& text, int kind);
  void ClearVariables();

  std::string m_Name;
  std::string m_Text;

 private:
  VariableTable* m_Table;
};

class CExpressionCompare {
 public:
  CExpressionCompare();
  bool IsEquivalent(const char* expected, const char* actual, const char* variableList);

 private:
  VariableTable m_Table;
  CExpression m_Expression;
  CVariableSetter m_Setter;
  std::vector<std::string> m_Names;
};

// The C run time's generator: srand(seed) then rand().
class CrtRandom {
 public:
  explicit CrtRandom(uint32_t seed) : m_State(seed) {}
  int Next() {
    m_State = m_State * 214013u + 2531011u;
    return static_cast<int>((m_State >> 16) & 0x7FFF);
  }

 private:
  uint32_t m_State;
};

// Truncation of a double to a 32-bit integer, wrapping beyond its range
// (not a number and infinities give INT32_MIN, the "integer indefinite").
int32_t WrapToInt32(double value);

}  // namespace grading::expression
