// Comparison of a typed Chinese text with its standard text.
//
// Both texts become arrays of units, one per character: a single-byte
// character is its byte, a double-byte GBK character its two bytes in one
// 16-bit value with the lead byte in the low half. The alignment takes the
// longest common run of units (of equal runs the one that starts first in
// the standard text, then first in the typed text), counts it as correct
// and aligns the parts before and after it the same way; what is left of a
// part with s standard and t typed units counts min(s, t) wrong and the
// rest missing (s > t) or extra (t > s). Pieces of each kind are kept as
// texts, each preceded by ";" (a wrong piece is standard "--" typed).
//
// CompareWords counts word tokens instead (a double-byte character, a run
// of ASCII letters, a number, or any other single byte) and scores 74
// correct tokens as full marks; CompareSpeed returns correct units per
// minute. Every comparison returns 0 when it fails inside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

namespace quillon {

// The text after word-token clean-up and its tokens.
class CWordTokenList {
 public:
  struct Token {
    int32_t offset = 0;
    int32_t length = 0;
  };

  // Cleans text ("\r\n" and "\r\r" to "\r", full-width and TAB blanks to
  // " ", runs of blanks to one, trailing blanks and "\r" cut) and splits it
  // into tokens; byteTokens makes every byte one token.
  void Build(std::string_view text, bool byteTokens = false);
  const std::string& text() const { return m_Text; }
  const std::vector<Token>& tokens() const { return m_Tokens; }
  std::string TokenText(size_t index) const;
  // "Count=%d" and "\r\nIndex=%03d [%s]" per token, shown in a message box.
  std::string Dump() const;

 private:
  std::string m_Text;
  std::vector<Token> m_Tokens;
};

class CTypingCompare {
 public:
  enum { kCorrect, kWrong, kMissing, kExtra, kTotal };

  CTypingCompare() = default;
  virtual ~CTypingCompare() = default;

  // correct / (total + extra), 1 in place of a zero divisor, within 0..1.
  double CompareSimple(const char* standard, const char* typed, platform::ui::ProgressBar* progress,
                       bool skipLineBreaks, bool skipBlanks);
  // By word tokens of the texts without line breaks: 1 from 74 correct
  // tokens on, correct / 74 below. The last three arguments are not read.
  double CompareWords(const char* standard, const char* typed, platform::ui::ProgressBar* progress,
                      bool skipLineBreaks, bool skipBlanks, double, int32_t, int32_t);
  // Correct units per minute, rounded to a whole number; 0 for 0 minutes.
  double CompareSpeed(const char* standard, const char* typed, platform::ui::ProgressBar* progress,
                      bool skipLineBreaks, bool skipBlanks, double minutes, int32_t, int32_t);

  std::string FormatCounts() const;
  std::string FormatTexts() const;

  // Removes every occurrence of c from text in place.
  static void RemoveCharInPlace(char* text, char c);
  // The text of a unit array (up to its 0 unit).
  static std::string UnitsToText(const uint16_t* units);
  // Characters other than " " (a double-byte character counts once, "\r\n"
  // pairs are skipped).
  static int32_t CountNonBlank(std::string_view text);
  // The units of text as the comparison takes them, with the 0 unit.
  static std::vector<uint16_t> ToUnits(const char* text, bool skipLineBreaks, bool skipBlanks);

  int32_t m_Counts[5] = {};
  platform::ui::ProgressBar* m_Progress = nullptr;
  std::vector<uint16_t> m_StandardUnits;
  std::vector<uint16_t> m_TypedUnits;
  int32_t m_TypedCount = 0;
  std::string m_CorrectText;
  std::string m_WrongText;
  std::string m_MissingText;
  std::string m_ExtraText;

 private:
  void ConvertTexts(const char* standard, const char* typed, bool skipLineBreaks, bool skipBlanks);
  void Align();
  void Advance(int32_t k);
  void AppendUnits(std::string& text, size_t from, size_t to, bool typed) const;
  void ResetCounts();
};

}  // namespace quillon
