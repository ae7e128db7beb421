/*
 * Scans a formula once from left to right, copying everything except A1 references, which are
 * taken apart, moved and rebuilt. It has no full tokenizer: the neighbouring characters decide
 * whether a piece is a reference.
 */
#include "platform/automation/excel_formula.h"

#include <cctype>

#include "platform/automation/excel_model.h"

namespace platform::automation::excel {

namespace {
bool IsNameChar(char ch) {
  return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || static_cast<unsigned char>(ch) >= 0x80;
}
}  // namespace

std::string ShiftFormula(std::string_view f, int32_t rows, int32_t columns) {
  std::string out;
  size_t i = 0;
  while (i < f.size()) {
    char ch = f[i];
    // A doubled quote inside a text simply reads as two adjacent texts. Without a closing quote
    // the rest is copied.
    if (ch == '"' || ch == '\'') {  // texts and quoted sheet names pass unchanged
      size_t end = f.find(ch, i + 1);
      end = end == std::string_view::npos ? f.size() : end + 1;
      out.append(f.substr(i, end - i));
      i = end;
      continue;
    }
    // Inside a name or number no reference can start; without this, "MYDATA1" would have its tail
    // "ATA1" shifted.
    if (i > 0 && IsNameChar(f[i - 1])) {
      out += ch;
      ++i;
      continue;
    }
    // Try a reference: $?LETTERS$?DIGITS not followed by a name character or "(".
    size_t j = i;
    bool colAbs = false, rowAbs = false;
    if (j < f.size() && f[j] == '$') colAbs = true, ++j;
    size_t letters = j;
    while (j < f.size() && std::isalpha(static_cast<unsigned char>(f[j]))) ++j;
    size_t lettersEnd = j;
    if (j < f.size() && f[j] == '$') rowAbs = true, ++j;
    size_t digits = j;
    while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
    // The "(" test spares functions such as LOG10( and the "!" test sheet names such as Q1!. Seven
    // digits at most keep std::stoi in range.
    bool isRef = lettersEnd > letters && lettersEnd - letters <= 3 && j > digits && j - digits <= 7 &&
                 (j >= f.size() || (!IsNameChar(f[j]) && f[j] != '(' && f[j] != '!'));
    if (!isRef) {
      out += ch;
      ++i;
      continue;
    }
    int32_t column = 0;
    for (size_t k = letters; k < lettersEnd; ++k)
      column = column * 26 + (std::toupper(static_cast<unsigned char>(f[k])) - 'A' + 1);
    int32_t row = std::stoi(std::string(f.substr(digits, j - digits)));
    if (!colAbs) column += columns;
    if (!rowAbs) row += rows;
    // Moving A1 up one row gives row 0, hence #REF!.
    if (column < 1 || row < 1 || column > kMaxColumns || row > kMaxRows) {
      out += "#REF!";
    } else {
      out += (colAbs ? "$" : "") + ColumnName(column) + (rowAbs ? "$" : "") + std::to_string(row);
    }
    i = j;
  }
  return out;
}

}  // namespace platform::automation::excel
