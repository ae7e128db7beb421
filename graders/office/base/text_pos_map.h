// A GBK copy of a document's text that answers where things lie in it, in
// bytes and in characters (the applications count a Chinese character
// once, the copy twice).
//
// Lines are split at CR: line n starts after the n-th CR and ends before
// the next CR, LF or the end. A byte of 128 or more starts a two-byte
// character; nothing else of GBK is checked. Ranges are (start, end) pairs;
// (-1, -1) means not found. Every query needs a text set (without one,
// queries answer "not found").
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace office {

using TextRange = std::pair<int32_t, int32_t>;

class CTextPosMap {
 public:
  static constexpr TextRange kNotFound{-1, -1};

  void SetText(const char* text);
  void FreeText();

  // min(a, b) >= 0 and max(a, b) <= the text's length in bytes.
  bool IsValidByteRange(int32_t a, int32_t b) const;
  // Characters needed to cover the first n bytes (a character that n cuts
  // counts whole); 0 for n <= 0; -1 when the text is shorter than n bytes.
  int32_t ByteToCharIndex(int32_t n) const;
  TextRange ByteRangeToCharRange(int32_t a, int32_t b) const;
  TextRange GetLineRange(int32_t n) const;
  TextRange GetLinesRange(int32_t first, int32_t last) const;
  // From the first occurrence of from to the end of the first occurrence
  // of to at or after it (bytes, case-sensitive).
  TextRange FindBetween(const char* from, const char* to) const;

  bool HasText() const { return m_bHasText; }

 private:
  std::string m_Text;
  bool m_bHasText = false;
};

}  // namespace office
