// CQbxDataConvert: static GBK text conversions.
//
// A blank byte is 1..32 (CR and LF included unless a member says
// otherwise); the full-width blank is A1 A1; a byte with its top bit set
// begins a double-byte character, kept or dropped whole.
//
// Returned texts come from the library-wide pool (valid for the next 30
// pooled results; copy them). A null text counts as "".
// Radix texts use the alphabet
//   "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrst!@#$%^&*"
// (hexadecimal its first 16 digits, decimal its first 10). With `high` the
// digits are written with their top bit set. GetString16/10/64 throw the
// text "Allocate memory failure!" (const char*) when they cannot allocate
// their working buffer; StrCat ends the process through
// CQbxWindowsCtrl::OutMemory.
#pragma once

#include <cstdint>

#include "base/tirrel/tirrel_export.h"

class TIRREL_API CQbxDataConvert {
 public:
  CQbxDataConvert() {}
  CQbxDataConvert(const CQbxDataConvert&) {}
  CQbxDataConvert& operator=(const CQbxDataConvert&) { return *this; }
  ~CQbxDataConvert() {}

  // A blank byte; CR and LF count only when crlf is true.
  static bool IsBlankChar(char c, bool crlf);
  // Leading blank bytes and full-width blanks removed.
  static const char* TrimLeft(const char* text);
  // Trailing blanks removed; a blank right after a double-byte character
  // stays ("中 " comes back unchanged).
  static const char* TrimRight(const char* text);
  // Every blank byte and full-width blank removed wherever it stands.
  static const char* Trim(const char* text);
  static const char* StrCat(const char* a, const char* b);

  // The digit's value, -1 when it is not among the first base digits or the
  // base is outside 0..64.
  static int GetValue(char c, int base);
  // The digit of the value, a blank when the value is outside 0..base-1.
  static char GetChar(int value, int base);

  // Two upper-case hexadecimal digits per byte; "" for a negative count.
  static const char* GetString16(const void* data, int count, bool high);
  // Decodes length/2 bytes into the zero-filled buffer (at most size);
  // returns length/2, or -1 for size <= 0, an odd length or a character
  // that is not an upper-case hexadecimal digit.
  static int GetMem16(const char* text, void* buffer, int size, bool high);
  // Three decimal digits per byte.
  static const char* GetString10(const void* data, int count, bool high);
  // As GetMem16 with groups of three digits; -1 also for a group above 255.
  // With high only digits that carry the top bit are accepted.
  static int GetMem10(const char* text, void* buffer, int size, bool high);
  // Six 64-digits per 32-bit word, most significant first.
  static const char* GetString64(const uint32_t* words, int count, bool high);
  // length/6 words; -1 for a length that is not a multiple of 6 or a
  // character outside the alphabet; a negative count writes nothing.
  static int GetMem64(const char* text, uint32_t* words, int count, bool high);

 protected:
  virtual void ReleaseItem(void* item);
};
