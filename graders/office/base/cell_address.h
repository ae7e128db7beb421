// Cell and range addresses of the classic worksheet: 256 columns (A..IV)
// and 65536 rows, written in A1 notation (B3, $B$3, A1:D10) or in R1C1
// notation (R3C2, R1C1:R10C4).
//
// Parse never throws: a failed parse returns false. A cell text of 26
// characters or more is refused whatever it holds; otherwise a cell is one
// optional "$", letters, one optional "$" and digits, nothing else (letters
// in any case). After a parse the cell holds the numbers read even when
// they are out of range (IsInvalid then says so). A range is valid when
// both cells are and the second is neither left of nor above the first.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation/variant.h"

namespace office {

class CCellAddress {
 public:
  static constexpr int32_t kColumns = 256;
  static constexpr int32_t kRows = 65536;
  static constexpr size_t kMaxTextLength = 25;

  // Stores both numbers as given; returns whether the cell is valid.
  bool SetCell(int32_t column, int32_t row);
  bool IsInvalid() const;
  int32_t GetColumn() const { return m_Column; }
  int32_t GetRow() const { return m_Row; }

  bool Parse(const char* text);
  // "R<row>C<column>" (letters in any case), the same length limit.
  bool ParseR1C1(const char* text);
  // "B3", or "$B$3" when absolute; "" for an invalid cell.
  std::string ToText(bool absolute) const;
  // "R3C2"; "" for an invalid cell.
  std::string ToR1C1Text() const;
  // 1..26 "A".."Z", 27..256 two letters; "" otherwise.
  static std::string ColumnToLetters(int32_t column);
  // One or two letters A..Z (any case); -1 for anything else or a result
  // outside 1..256.
  static int32_t LettersToColumn(const char* letters);
  // A text variant holding ToText(true).
  platform::automation::Variant ToVariant() const;

  int32_t m_Column = -1;
  int32_t m_Row = -1;
};

class CCellRange {
 public:
  bool Set(const CCellAddress& topLeft, const CCellAddress& bottomRight);
  bool IsInvalid() const;
  // "A1:D10" (the colon after at least one character); a single cell only
  // with allowSingleCell.
  bool Parse(const char* text, bool allowSingleCell);
  bool ParseR1C1(const char* text, bool allowSingleCell);
  // The stored cell, or (-1, -1) for an invalid range.
  CCellAddress GetTopLeft() const;
  CCellAddress GetBottomRight() const;
  // Left column, top row, right column, bottom row; all -1 when invalid.
  void GetBounds(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const;
  std::string ToText(bool absolute) const;
  std::string ToR1C1Text() const;
  // Cells in the range; -1 when invalid.
  int32_t CellCount() const;
  platform::automation::Variant TopLeftVariant() const;

  CCellAddress m_BottomRight;
  CCellAddress m_TopLeft;

 private:
  template <class ParseCell>
  bool ParseWith(const char* text, bool allowSingleCell, ParseCell parse);
};

}  // namespace office
