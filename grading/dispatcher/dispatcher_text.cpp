/*
 * Trims, replaces and converts text for the marking code. Removal is replacement with nothing, so
 * both share one GBK-aware search. Number parsing and formatting are handed on to the shared
 * helpers, and no state is kept between calls.
 */
#include "grading/dispatcher/dispatcher_text.h"

#include "foundation/text/number_format.h"
#include "grading/support/grader_text.h"

namespace quillon {

namespace {

bool IsBlankByte(char c) {
  auto b = static_cast<unsigned char>(c);
  return b >= 1 && b <= 32;
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlankByte(text[b])) ++b;
  while (e > b && IsBlankByte(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

void RemoveAll(std::string& text, std::string_view what) { ReplaceAll(text, what, {}); }

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // An empty pattern would never move the search position forward.
  if (what.empty()) return;
  std::string out;
  size_t from = 0;
  for (size_t at; (at = grading::FindText(text, what, from)) != std::string::npos; from = at + what.size()) {
    out.append(text, from, at - from);
    out.append(with);
  }
  // A match moves from past at least one byte, so 0 means nothing was found and text stays
  // untouched.
  if (from == 0) return;
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

double AtoF(std::string_view text) { return foundation::ParseDouble(text); }

int AtoI(std::string_view text) { return grading::ParseLong(text); }

std::string Fixed52(double value) { return foundation::FormatFixed(value, 5, 2); }

std::string Fixed6(double value) { return foundation::FormatFixed(value, 0, 6); }

}  // namespace quillon
