/*
 * Turns worksheet addresses into column and row numbers and back. Every parser first resets its
 * object to -1, then reads an upper-cased copy or hands the parts of a range to a cell parser.
 * Validity is not stored: IsInvalid recomputes it from the public numbers, and the text, bounds
 * and count methods ask it before using them. A range keeps two cells and builds its text and its
 * variant from theirs.
 */
#include "graders/office/base/cell_address.h"

#include <cstring>
#include <string_view>

#include "foundation/text/number_format.h"
#include "platform/text/text.h"

namespace office {

namespace {

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool CCellAddress::SetCell(int32_t column, int32_t row) {
  m_Column = column;
  m_Row = row;
  return !IsInvalid();
}

bool CCellAddress::IsInvalid() const { return m_Column < 1 || m_Column > kColumns || m_Row < 1 || m_Row > kRows; }

// Reads the letters as a base-26 number whose digits run from 1 to 26, so there is no zero digit.
// "IV" gives 9 * 26 + 22 = 256, the last column; "IW" gives 257 and is refused by the final range
// check. The two-letter limit also keeps the sum far from overflow.
int32_t CCellAddress::LettersToColumn(const char* letters) {
  if (!letters) return -1;
  std::string upper = platform::text::UpperAscii(letters);
  if (upper.empty() || upper.size() > 2) return -1;
  int32_t column = 0;
  for (char c : upper) {
    if (!IsUpperLetter(c)) return -1;
    column = column * 26 + (c - 'A' + 1);
  }
  return column >= 1 && column <= kColumns ? column : -1;
}

std::string CCellAddress::ColumnToLetters(int32_t column) {
  if (column < 1 || column > kColumns) return {};
  std::string letters;
  // Subtracting 1 first makes Z close a block instead of opening the next one. Column 52 gives 51
  // / 26 = 1, "A", and 51 % 26 = 25, "Z", hence "AZ".
  if (column > 26) letters += static_cast<char>('A' + (column - 1) / 26 - 1);
  letters += static_cast<char>('A' + (column - 1) % 26);
  return letters;
}

bool CCellAddress::Parse(const char* text) {
  // Resetting first means a text refused before the final SetCell leaves -1 in both numbers, not
  // those of an earlier parse.
  SetCell(-1, -1);
  if (!text || std::strlen(text) > kMaxTextLength) return false;
  std::string upper = platform::text::UpperAscii(text);
  size_t at = 0;
  if (at < upper.size() && upper[at] == '$') ++at;
  size_t lettersFrom = at;
  while (at < upper.size() && IsUpperLetter(upper[at])) ++at;
  std::string letters = upper.substr(lettersFrom, at - lettersFrom);
  if (at < upper.size() && upper[at] == '$') ++at;
  size_t digitsFrom = at;
  while (at < upper.size() && IsDigit(upper[at])) ++at;
  // Anything left after the digits ends the parse with nothing stored, so "A1B" leaves (-1, -1),
  // while "A0" gets as far as SetCell and leaves column 1, row 0.
  if (at != upper.size()) return false;
  int32_t row = foundation::ParseLong(std::string_view(upper).substr(digitsFrom));
  return SetCell(LettersToColumn(letters.c_str()), row);
}

bool CCellAddress::ParseR1C1(const char* text) {
  SetCell(-1, -1);
  if (!text || std::strlen(text) > kMaxTextLength) return false;
  std::string upper = platform::text::UpperAscii(text);
  if (upper.empty() || upper[0] != 'R') return false;
  size_t at = 1;
  size_t rowFrom = at;
  while (at < upper.size() && IsDigit(upper[at])) ++at;
  // Both numbers need at least one digit, so "RC1" stops here and "R1C" at the matching check
  // below.
  if (at == rowFrom || at >= upper.size() || upper[at] != 'C') return false;
  size_t columnFrom = ++at;
  while (at < upper.size() && IsDigit(upper[at])) ++at;
  if (at == columnFrom || at != upper.size()) return false;
  // The text names the row first but SetCell takes the column first: "R3C2" becomes SetCell(2, 3).
  return SetCell(foundation::ParseLong(std::string_view(upper).substr(columnFrom)),
                 foundation::ParseLong(std::string_view(upper).substr(rowFrom)));
}

std::string CCellAddress::ToText(bool absolute) const {
  if (IsInvalid()) return {};
  const char* dollar = absolute ? "$" : "";
  return dollar + ColumnToLetters(m_Column) + dollar + std::to_string(m_Row);
}

std::string CCellAddress::ToR1C1Text() const {
  if (IsInvalid()) return {};
  return "R" + std::to_string(m_Row) + "C" + std::to_string(m_Column);
}

platform::automation::Variant CCellAddress::ToVariant() const { return platform::automation::Variant(ToText(true)); }

bool CCellRange::Set(const CCellAddress& topLeft, const CCellAddress& bottomRight) {
  m_TopLeft = topLeft;
  m_BottomRight = bottomRight;
  return !IsInvalid();
}

bool CCellRange::IsInvalid() const {
  return m_TopLeft.IsInvalid() || m_BottomRight.IsInvalid() || m_BottomRight.m_Column < m_TopLeft.m_Column ||
         m_BottomRight.m_Row < m_TopLeft.m_Row;
}

// Shared by both notations; parse reads one cell. The corners are stored only once both cells have
// parsed, so "A0:B2" leaves the range at (-1, -1), but "D10:A1" is stored and then reported
// invalid by Set. The length limit applies to each cell text, not to the whole range.
template <class ParseCell>
bool CCellRange::ParseWith(const char* text, bool allowSingleCell, ParseCell parse) {
  m_TopLeft.SetCell(-1, -1);
  m_BottomRight.SetCell(-1, -1);
  if (!text) return false;
  std::string_view whole(text);
  size_t colon = whole.find(':');
  CCellAddress left, right;
  // Only the first colon splits: in "A1:B2:C3" the second part is "B2:C3", which the cell parser
  // refuses. A leading colon falls through to the single-cell branch and fails there too.
  if (colon != std::string_view::npos && colon > 0) {
    std::string first(whole.substr(0, colon)), second(whole.substr(colon + 1));
    if (!parse(left, first.c_str()) || !parse(right, second.c_str())) return false;
    return Set(left, right);
  }
  if (!allowSingleCell || !parse(left, text)) return false;
  // A single cell becomes a range with equal corners, so "B2" is written back as "B2:B2".
  return Set(left, left);
}

bool CCellRange::Parse(const char* text, bool allowSingleCell) {
  return ParseWith(text, allowSingleCell, [](CCellAddress& cell, const char* t) { return cell.Parse(t); });
}

bool CCellRange::ParseR1C1(const char* text, bool allowSingleCell) {
  return ParseWith(text, allowSingleCell, [](CCellAddress& cell, const char* t) { return cell.ParseR1C1(t); });
}

CCellAddress CCellRange::GetTopLeft() const { return IsInvalid() ? CCellAddress() : m_TopLeft; }

CCellAddress CCellRange::GetBottomRight() const { return IsInvalid() ? CCellAddress() : m_BottomRight; }

void CCellRange::GetBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
  if (IsInvalid()) {
    left = top = right = bottom = -1;
    return;
  }
  left = m_TopLeft.m_Column;
  top = m_TopLeft.m_Row;
  right = m_BottomRight.m_Column;
  bottom = m_BottomRight.m_Row;
}

std::string CCellRange::ToText(bool absolute) const {
  if (IsInvalid()) return {};
  return m_TopLeft.ToText(absolute) + ":" + m_BottomRight.ToText(absolute);
}

std::string CCellRange::ToR1C1Text() const {
  if (IsInvalid()) return {};
  return m_TopLeft.ToR1C1Text() + ":" + m_BottomRight.ToR1C1Text();
}

int32_t CCellRange::CellCount() const {
  if (IsInvalid()) return -1;
  // Both ends count, hence the + 1: A1:C4 is 3 * 4 = 12. The largest range, 256 * 65536 =
  // 16777216, fits in int32_t.
  return (m_BottomRight.m_Column - m_TopLeft.m_Column + 1) * (m_BottomRight.m_Row - m_TopLeft.m_Row + 1);
}

// Reads the stored corner without checking the range, so after "D10:A1" it still yields "$D$10",
// where GetTopLeft gives an invalid cell.
platform::automation::Variant CCellRange::TopLeftVariant() const { return m_TopLeft.ToVariant(); }

}  // namespace office
