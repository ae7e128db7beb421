// Tokens of a logical line.
#include "graders/programs/calvone/vb_lexer.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "graders/programs/calvone/vb_syntax.h"
#include "platform/text/text.h"

namespace calvone::vbs {

namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

// Where a "&H…" or "&O…" number starts at text[i] (its radix), else 0.
int RadixAt(const std::string& text, size_t i) {
  // Without a digit of the right radix behind the letter, the & is left as an operator: in a &hwnd
  // the w is no hex digit, so the tokens are A, & and HWND.
  if (i + 2 >= text.size() || text[i] != '&') return 0;
  const char kind = static_cast<char>(text[i + 1] | 0x20);
  if (kind == 'h' && IsHexDigit(text[i + 2])) return 16;
  if (kind == 'o' && text[i + 2] >= '0' && text[i + 2] <= '7') return 8;
  return 0;
}

// A decimal literal: Integer or Long when whole and in range, else Double.
Value NumberLiteral(const std::string& digits, int line) {
  const double n = std::strtod(digits.c_str(), nullptr);
  // A literal too big for a double, such as 1e999, comes back from strtod as infinity and is
  // refused.
  if (!std::isfinite(n)) throw VbSyntaxError{line};
  const bool whole = digits.find_first_of(".eE") == std::string::npos;
  // 32767 gives an Integer, 32768 a Long and 2147483648 a Double; 1.0 and 1e2 are Doubles because
  // of how they are written.
  if (whole && n <= 32767) return Value::Integer(n);
  if (whole && n <= 2147483647) return Value::Long(n);
  return Value::Double(n);
}

}  // namespace

std::vector<Token> Tokenize(const std::string& text, int line, BudgetCharge* charge) {
  std::vector<Token> tokens;
  const auto keep = [&](Token t) {
    // Charged before the token is stored, so a line past the budget stops before its list grows.
    if (charge) charge->Add(kTokenBytes + t.text.size());
    tokens.push_back(std::move(t));
  };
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
        if (i >= text.size()) throw VbSyntaxError{line};  // unterminated string
        if (text[i] == '"') {
          // A doubled quote inside a text stands for one quote and does not end it.
          if (i + 1 < text.size() && text[i + 1] == '"') {
            s += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // Copying byte by byte is enough for GBK text, because the second byte of a character is
        // 0x40 or above and so cannot look like a quote.
        s += text[i++];
      }
      keep({Token::kConstant, {}, Value::String(s)});
    } else if (c == '#') {
      const size_t end = text.find('#', i + 1);
      if (end == std::string::npos) throw VbSyntaxError{line};
      const std::optional<double> date = TextDate(std::string_view(text).substr(i + 1, end - i - 1));
      if (!date) throw VbSyntaxError{line};
      keep({Token::kConstant, {}, Value::Make(VType::kDate, *date)});
      i = end + 1;
    } else if (IsDigit(c) || (c == '.' && i + 1 < text.size() && IsDigit(text[i + 1]))) {
      size_t j = i;
      while (j < text.size() && IsDigit(text[j])) ++j;
      if (j < text.size() && text[j] == '.') ++j;
      while (j < text.size() && IsDigit(text[j])) ++j;
      if (j < text.size() && (text[j] == 'E' || text[j] == 'e')) {
        // The exponent is taken only when a digit follows the E and its optional sign; otherwise j
        // stays before the E, which then starts a name.
        size_t k = j + 1;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) ++k;
        if (k < text.size() && IsDigit(text[k])) {
          while (k < text.size() && IsDigit(text[k])) ++k;
          j = k;
        }
      }
      const std::string number = text.substr(i, j - i);
      i = j;
      keep({Token::kConstant, number, NumberLiteral(number, line)});
    } else if (RadixAt(text, i)) {
      size_t end = i + 2;
      while (end < text.size() && IsHexDigit(text[end])) ++end;
      if (end < text.size() && text[end] == '&') ++end;
      const std::optional<double> n = TextNumber(std::string_view(text).substr(i, end - i));
      if (!n) throw VbSyntaxError{line};  // overflow, or 8 or 9 in an octal number
      // The loop has passed at least one digit, so an & at end - 1 is the closing one and not the
      // one that opens the number.
      const bool isLong = text[end - 1] == '&' || *n < INT16_MIN || *n > INT16_MAX;
      keep({Token::kConstant, text.substr(i, end - i), isLong ? Value::Long(*n) : Value::Integer(*n)});
      i = end;
    } else if (IsNameStart(c)) {
      size_t j = i;
      while (j < text.size() && IsNameChar(text[j])) ++j;
      std::string name = platform::text::UpperAscii(text.substr(i, j - i));
      i = j;
      // Rem opens a comment only at the start of a statement. A text constant cannot pass for the
      // colon here, because its token leaves text empty.
      if (name == "REM" && (tokens.empty() || tokens.back().text == ":")) break;
      keep({Token::kName, name, {}});
    } else {
      static const char* const kTwo[] = {"<>", "<=", ">=", "=<", "=>"};
      std::string op(1, c);
      for (const char* two : kTwo) {
        if (text.compare(i, 2, two) == 0) op = two;
      }
      if (std::string("+-*/\\^&=<>(),.:").find(c) == std::string::npos) throw VbSyntaxError{line};
      i += op.size();
      // Both spellings become one, so the parser has to know only <= and >=.
      if (op == "=<") op = "<=";
      if (op == "=>") op = ">=";
      keep({Token::kOperator, op, {}});
    }
  }
  return tokens;
}

}  // namespace calvone::vbs
