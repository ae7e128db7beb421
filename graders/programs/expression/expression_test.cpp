// The evaluator over a table of expressions, each also written by hand in
// Python and evaluated by python3 as the independent reference; the
// generator's draws; equivalence of pairs; bad input.
#include "graders/programs/expression/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tests/testkit/temp_root.h"

namespace grading::expression {
namespace {

// Python helpers with the evaluator's meaning (degrees, pi as 3.1415926,
// rounding halves away from zero into a wrapping 32-bit integer).
constexpr const char* kPythonHelpers = R"(
import math, sys
P = 3.1415926
def wrap(d):
    t = int(d)
    t %= 2**32
    return t - 2**32 if t >= 2**31 else t
def rnd(v, f):
    d = v * f
    d = d + 0.5 if d >= 0 else d - 0.5
    return wrap(d) / f
def SIN(x): return math.sin(x * P / 180)
def COS(x): return math.cos(x * P / 180)
def TG(x): return math.tan(x * P / 180)
def CTG(x): return 1 / math.tan(x * P / 180)
def ATG(x): return math.atan(x) * 180 / P
def ASIN(x): return math.asin(x) * 180 / P
def ACOS(x): return math.acos(x) * 180 / P
def SQRT(x): return 0.0 if x < 0 else rnd(math.sqrt(x), 100)
def LOG(x): return 0.0 if x <= 0 else math.log(x)
def ROUND(x): return rnd(x, 1)
def INT(x): return float(wrap(x))
def lt(a, b): return 1.0 if a < b else 0.0
def gt(a, b): return 1.0 if a > b else 0.0
def div(a, b): return a * -1000 if b == 0 else a / b
def NOT(a): return 1.0 if a == 0 else 0.0
A, B, C = 7.0, 3.0, 12.0
for line in sys.stdin:
    print(repr(float(eval(line))))
)";

struct Case {
  const char* text;    // for the evaluator
  const char* python;  // the same meaning, written by hand
  int error;
};

// The rows rely on A = 7, B = 3 and C = 12, set both in the helper script and by the fixture;
// change them together.
const Case kCases[] = {
    {"1+2*3", "1+2*3", 0},
    {"-2+3", "-(2+3)", 0},
    {"2*-3+4", "2*-(3+4)", 0},
    {"2^3^2", "(2**3)**2", 0},
    {"2^10", "2.0**10", 0},
    {"1+2<3", "1+lt(2,3)", 0},
    {"2*3>1", "2*gt(3,1)", 0},
    {"10-4-3", "10-4-3", 0},
    {"100/8/5", "100/8/5", 0},
    {"(A+B)*C", "(A+B)*C", 0},
    {"A/B", "A/B", 0},
    {"A*B-C/4", "A*B-C/4", 0},
    {"|B-A|", "abs(B-A)", 0},
    {"|B-A|*|A-C|", "abs(B-A)*abs(A-C)", 0},
    {"!0+!A", "NOT(0)+NOT(A)", 0},
    {"1.2.3+1", "1.2+1", 0},
    {"A / 0", "div(A,0)", 1},
    {"A /(B-3)+1", "div(A,B-3)+1", 1},
    {"sin(30)", "SIN(30)", 0},
    {"COS(60)*2", "COS(60)*2", 0},
    {"SIN -A+1", "SIN(-(A+1))", 0},
    {"SIN A*2", "SIN(A)*2", 0},
    {"Exp(1)", "math.exp(1)", 0},
    {"SQRT(2)", "SQRT(2)", 0},
    {"sqr(2)", "SQRT(2)", 0},
    {"SQRT(-4)+1", "1.0", 4},
    {"LOG(C)", "math.log(C)", 0},
    {"LOG(0)", "0.0", 4},
    {"TG(45)", "TG(45)", 0},
    {"CTG(45)", "CTG(45)", 0},
    {"ASIN(0.5)", "ASIN(0.5)", 0},
    {"ACOS(0.5)", "ACOS(0.5)", 0},
    {"ATG(1)", "ATG(1)", 0},
    {"ROUND(2.5)+ROUND(-2.5)*10", "ROUND(2.5)+ROUND(-2.5)*10", 0},
    {"ROUND(A/2)", "ROUND(A/2)", 0},
    {"ABS(-A)", "abs(-(A))", 0},
    {"INT(-7.9)", "INT(-7.9)", 0},
    {"INT(3000000000)", "INT(3000000000)", 0},
    {"ROUND(2147483647.6)", "ROUND(2147483647.6)", 0},
    {"SQRT(C)*SQRT(B)", "SQRT(C)*SQRT(B)", 0},
};

class ExpressionTable : public ::testing::Test {
 protected:
  // The setter keeps the address of table_, so table_ is declared first.
  ExpressionTable() : setter_(&table_) {
    setter_.SetVariable("A", "7", 0);
    setter_.SetVariable("B", "3xyz", 0);  // the leading number
    // Parsed at once, so A must be in the table before this line. C then evaluates to 12.
    setter_.SetVariable("C", "A+5", 1);   // an expression value
  }
  VariableTable table_;
  CVariableSetter setter_;
};

// All rows go through one Python run that prints one line for each, so results are matched to rows
// by order alone.
TEST_F(ExpressionTable, ValuesAgreeWithPython) {
  std::string input;
  for (const Case& c : kCases) input += std::string(c.python) + "\n";
  velmora::test::TempRoot root;
  const auto script = root.root() / "eval.py";
  const auto lines = root.root() / "lines.txt";
  velmora::test::WriteFile(script, kPythonHelpers);
  velmora::test::WriteFile(lines, input);
  std::string output;
  // Fatal on failure, since the loop below would have no complete output to compare with.
  ASSERT_EQ(velmora::test::Run({"/bin/sh", "-c", velmora::test::Python() + " '" + script.string() + "' < '" +
                                                     lines.string() + "'"},
                               &output),
            0);
  std::istringstream values(output);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string line;
    ASSERT_TRUE(std::getline(values, line));
    const double expected = std::stod(line);
    CExpression e(&table_);
    ASSERT_EQ(e.SetExpression(c.text), -1);
    double value = 0;
    EXPECT_EQ(e.Value(value), c.error);
    // Allows a few units in the last place, as Python and the evaluator may round a step
    // differently.
    EXPECT_DOUBLE_EQ(value, expected);
  }
}

TEST_F(ExpressionTable, ParseStops) {
  struct Stop {
    const char* text;
    int position;
  };
  // Positions count from 0 and point at what could not be read: "SIN()" passes the name and the
  // parenthesis and stops at the ')' at 4, while "a+1" stops at 0 because only the capital A is in
  // the table.
  const Stop stops[] = {
      {"", 0},         {"(A) *2", 3},   {"A+", 2},       {"A+ !B", 3},     {"D+1", 0},
      {"a+1", 0},      {"(A+B", 4},     {"|A", 2},       {"A_B", 1},       {".5", 0},
      {"SIN", 3},      {"1e5", 0},      {"2X", 0},       {"A)", 1},        {"SIN()", 4},
  };
  for (const Stop& s : stops) {
    CExpression e(&table_);
    EXPECT_EQ(e.SetExpression(s.text), s.position) << s.text;
    // A marker value: it must still be 5 afterwards, which shows that Value writes nothing without
    // a tree.
    double value = 5;
    EXPECT_EQ(e.Value(value), -1) << s.text;
    EXPECT_EQ(value, 5);
  }
  const char* parses[] = {"A *2", " A", "A+!B", "SIN(A) ", "2X+1"};
  // Added only after the loop above, which expects "2X" to fail at 0. With the entry present, the
  // same spelling is a variable name.
  setter_.SetVariable("2X", "1", 0);
  for (const char* text : parses) {
    CExpression e(&table_);
    EXPECT_EQ(e.SetExpression(text), -1) << text;
  }
  CExpression noTable;
  // Without a table every variable name is unknown, but numbers still parse.
  EXPECT_EQ(noTable.SetExpression("A"), 0);
  EXPECT_EQ(noTable.SetExpression("2+3"), -1);
}

TEST_F(ExpressionTable, MissingVariableAndNestedErrorCode) {
  CExpression e(&table_);
  ASSERT_EQ(e.SetExpression("A+1"), -1);
  // Erased after parsing: the tree still holds the name, so evaluation finds no entry, takes 0 and
  // gives 0+1 with error 3.
  table_.erase("A");
  double value = 0;
  EXPECT_EQ(e.Value(value), kMissingVariable);
  EXPECT_EQ(value, 1);
  // A variable evaluated after a division by zero starts the code afresh.
  setter_.SetVariable("A", "2", 1);
  // The division gives 1 * -1000 and A adds 2, so the value is -998. A has to be of kind 1 here: a
  // plain number would not reset the code, and it would stay 1.
  ASSERT_EQ(e.SetExpression("1/0+A"), -1);
  EXPECT_EQ(e.Value(value), kNoError);
  EXPECT_EQ(value, -998);
  // A variable that refers to itself ends with 0 and error 3.
  setter_.SetVariable("S", "1", 1);
  setter_.SetVariable("S", "S+1", 1);
  ASSERT_EQ(e.SetExpression("S"), -1);
  EXPECT_EQ(e.Value(value), kMissingVariable);
  setter_.SetVariable("B", "7", 3);  // other kinds set nothing
  ASSERT_EQ(e.SetExpression("B"), -1);
  EXPECT_EQ(e.Value(value), kNoError);
  // Still the 3 that the fixture read from "3xyz".
  EXPECT_EQ(value, 3);
}

TEST(ExpressionRandom, DrawsOfTheRunTimeGenerator) {
  // The values the first and second listed variable get in IsEquivalent at its first five seeds, 3
  // to 15.
  const int first[] = {48, 58, 68, 77, 87};
  const int second[] = {51, 61, 71, 81, 90};
  for (int k = 0; k < 5; ++k) {
    const uint32_t seed = 3 * (k + 1);
    EXPECT_EQ(CrtRandom(seed).Next() % 100, first[k]);
    EXPECT_EQ(CrtRandom(seed + 1).Next() % 100, second[k]);
  }
  // The seed-1 sequence that every C run time of this kind gives.
  CrtRandom one(1);
  // By hand: 1 * 214013 + 2531011 = 2745024, and shifted right by 16 bits that is 41. The later
  // draws continue from this state.
  EXPECT_EQ(one.Next(), 41);
  EXPECT_EQ(one.Next(), 18467);
  EXPECT_EQ(one.Next(), 6334);
}

TEST(ExpressionWrap, Int32) {
  // One step past either end of the range comes out at the other end.
  EXPECT_EQ(WrapToInt32(2147483648.0), INT32_MIN);
  EXPECT_EQ(WrapToInt32(-2147483649.0), INT32_MAX);
  EXPECT_EQ(WrapToInt32(-7.9), -7);
  // A double this large is a whole multiple of 2^32, so the remainder is 0.
  EXPECT_EQ(WrapToInt32(1e300), 0);
  EXPECT_EQ(WrapToInt32(NAN), INT32_MIN);
}

TEST(ExpressionEquivalence, Pairs) {
  struct Pair {
    const char* expected;
    const char* actual;
    const char* variables;
    bool equivalent;
  };
  // "-A+B" means -(A+B): at the first seed A is 48 and B is 51, so it gives -99 against 3. "A+B"
  // with an empty list fails because neither name parses. "A/0" agrees with "-1000*A" because
  // error codes are not compared, and ASIN(2) agrees with 5 because every sample is not a number.
  const Pair pairs[] = {
      {"A*(B+C)", "A*B+A*C", "A, B, C", true},
      {"A+B", "B+A", "A,B", true},
      {"-A+B", "B-A", "A,B", false},
      {"A+B", "B+A", "", false},
      {"A+D", "D+A", "A,B", false},
      {"2*3", "6", "", true},
      {"2*3", "7", "", false},
      {"A/0", "-1000*A", "A", true},
      {"ASIN(2)", "5", "", true},
      {"sqrt(2)", "SQR(2)", "", true},
      {"sqrt(2)", "1.41", "", true},
      {"A*A", "A^2", ",,A,", true},
      {"A>B", "B<A", "A,B", true},
      {"A>B", "A<B", "A,B", false},
  };
  for (const Pair& p : pairs) {
    CExpressionCompare compare;
    EXPECT_EQ(compare.IsEquivalent(p.expected, p.actual, p.variables), p.equivalent)
        << p.expected << " / " << p.actual;
  }
  // Exact comparison: one sample that differs in the last bit is enough.
  CExpressionCompare compare;
  // Worked out here with the same draws and the same order of operations, so the test does not
  // assume which samples differ by rounding.
  bool allEqual = true;
  for (uint32_t seed = 3; seed <= 153; seed += 3) {
    const double a = CrtRandom(seed).Next() % 100;
    const double b = CrtRandom(seed + 1).Next() % 100;
    if (a / 3 + b / 3 != (a + b) / 3) allEqual = false;
  }
  EXPECT_EQ(compare.IsEquivalent("A/3+B/3", "(A+B)/3", "A,B"), allEqual);
}

TEST(ExpressionBadInput, DeepNestingAndLongChains) {
  CExpression e;
  // Nesting beyond the limit stops the parse instead of the stack.
  const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
  // Any position from 0 up is a failed parse; only -1 is success, so the exact stop is left open.
  EXPECT_GE(e.SetExpression(deep.c_str()), 0);
  // Repeated '!' recurses in Negation, and the minus signs below recurse from Primary through
  // Expression, so each way of nesting is tried.
  const std::string bangs = std::string(100000, '!') + "1";
  EXPECT_GE(e.SetExpression(bangs.c_str()), 0);
  const std::string minus = std::string(100000, '-') + "1";
  EXPECT_GE(e.SetExpression(minus.c_str()), 0);
  // Within the limit they parse and evaluate.
  const std::string fine = std::string(150, '(') + "2" + std::string(150, ')') + "*3";
  ASSERT_EQ(e.SetExpression(fine.c_str()), -1);
  double value = 0;
  EXPECT_EQ(e.Value(value), 0);
  EXPECT_EQ(value, 6);
  // Flat chains are no nesting: any length parses and evaluates left to
  // right, also with nesting inside their operands.
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  ASSERT_EQ(e.SetExpression(chain.c_str()), -1);
  EXPECT_EQ(e.Value(value), 0);
  EXPECT_EQ(value, 100001);
  std::string mixed = "100";
  // Each "/2*2" acts on the term just before it, first 100 and then (1+1), and leaves it
  // unchanged. The 1000 odd steps subtract 2 each, which makes 100 - 2000.
  for (int i = 0; i < 2000; ++i) mixed += i % 2 ? "-(1+1)" : "/2*2";
  ASSERT_EQ(e.SetExpression(mixed.c_str()), -1);
  EXPECT_EQ(e.Value(value), 0);
  EXPECT_EQ(value, 100 - 2000);
  std::string powers = "1";
  // More operators than kMaxDepth, yet the height stays 2 because each power is the left operand
  // of the next.
  for (int i = 0; i < 1000; ++i) powers += "^2";
  ASSERT_EQ(e.SetExpression(powers.c_str()), -1);
  EXPECT_EQ(e.Value(value), 0);
  EXPECT_EQ(value, 1);
  // A chain inside deep nesting still counts the nesting.
  const std::string nestedChain = std::string(600, '(') + chain + std::string(600, ')');
  EXPECT_GE(e.SetExpression(nestedChain.c_str()), 0);
}

}  // namespace
}  // namespace grading::expression
