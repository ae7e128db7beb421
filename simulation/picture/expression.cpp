/*
 * Turns the text of a region into four integers. ParseRegion cuts the text at commas, and each
 * piece goes through EvaluateExpression and then RoundRegion. The evaluator keeps one stack of
 * values and one of pending operators, and malformed input ends as 0 rather than as an error.
 */
#include "simulation/picture/expression.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "simulation/picture/sim_text.h"

namespace pontrax {

namespace {

constexpr size_t kMaxValues = 256;

// Adds 0.5 and cuts the fraction; values outside int are clamped and NaN
// is 0, so a wild region never overflows.
int RoundRegion(double v) {
  // 2.4 becomes 2.9 and gives 2, while 7.5 becomes 8.0 and gives 8. The cast cuts toward zero, so
  // -2.7 becomes -2.2 and gives -2.
  v += 0.5;
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

int Rank(char op) { return op == '*' || op == '/' ? 2 : 1; }

// Applies the operator to the two top values; false when they are missing.
bool Apply(std::vector<double>& values, char op) {
  if (values.size() < 2) return false;
  const double b = values.back();
  values.pop_back();
  // The left operand is overwritten in place with the result: for 7-2, b is 2 and a goes from 7 to
  // 5.
  double& a = values.back();
  switch (op) {
    case '+': a += b; break;
    case '-': a -= b; break;
    case '*': a *= b; break;
    case '/': a /= b; break;
  }
  return true;
}

}  // namespace

double EvaluateExpression(std::string_view text) {
  std::string t;
  for (char c : TrimWhite(text)) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    t.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (t.size() > 255) return 0.0;
  std::vector<double> values;
  std::vector<char> ops;  // operators and "("
  for (size_t i = 0; i < t.size();) {
    const char c = t[i];
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t j = i;
      while (j < t.size() && ((t[j] >= '0' && t[j] <= '9') || t[j] == '.')) ++j;
      double v = 0.0;
      // Parsing stops at a second point but the whole run is consumed, so 1.2.3 counts as 1.2.
      std::from_chars(t.data() + i, t.data() + j, v);  // a run that is no number counts 0
      if (values.size() >= kMaxValues) return 0.0;
      values.push_back(v);
      i = j;
      continue;
    }
    if (c == 'X') {
      if (values.size() >= kMaxValues) return 0.0;
      values.push_back(2.0);
    } else if (c == '+' || c == '-' || c == '*' || c == '/') {
      // Applying operators of equal rank first gives left-to-right order: 8-3-2 becomes 5-2, then
      // 3. In 2+3*4 the plus has the lower rank and waits, so the result is 14.
      while (!ops.empty() && ops.back() != '(' && Rank(ops.back()) >= Rank(c)) {
        if (!Apply(values, ops.back())) return 0.0;
        ops.pop_back();
      }
      ops.push_back(c);
    } else if (c == '(') {
      ops.push_back(c);
    } else if (c == ')') {
      while (!ops.empty() && ops.back() != '(') {
        // There is no unary sign: (-5) has one value for its minus, so the whole text gives 0.
        if (!Apply(values, ops.back())) return 0.0;
        ops.pop_back();
      }
      if (ops.empty()) return 0.0;
      ops.pop_back();
    } else {
      return 0.0;
    }
    ++i;
  }
  while (!ops.empty()) {
    // A parenthesis still on the stack here was never closed.
    if (ops.back() == '(' || !Apply(values, ops.back())) return 0.0;
    ops.pop_back();
  }
  // Two values without an operator, as in 2X, leave two on the stack and give 0; so does empty
  // text.
  return values.size() == 1 ? values.back() : 0.0;
}

std::array<int, 4> ParseRegion(std::string_view text) {
  std::array<int, 4> r{0, 0, 0, 0};
  for (int k = 0; k < 4 && !text.empty(); ++k) {
    const size_t comma = k < 3 ? text.find(',') : std::string_view::npos;
    std::string_view piece = text.substr(0, comma);
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    // For example, "10,X*3+1,,7.5" gives 10, 7, 0 and 8.
    r[k] = RoundRegion(EvaluateExpression(piece));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return r;
}

}  // namespace pontrax
