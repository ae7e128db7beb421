/*
 * Searches, splits and trims GBK text one character at a time. Find compares where a character
 * starts and steps by CharBytes; the splitting, counting and removing helpers build on it and so
 * keep to the same boundaries. Case changes and number reading are handed to shared helpers.
 */
#include "graders/imageeditor/psd_text.h"

#include "foundation/text/number_format.h"
#include "grading/support/grader_text.h"
#include "platform/text/blank_text.h"
#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace lumbrel {

namespace {

using platform::text::CharBytes;

// Needs i inside the text. The width is set to 1 even when the answer is false.
bool IsBlankAt(std::string_view text, size_t i, size_t* width) {
  *width = platform::text::IsFullWidthBlankAt(text, i) ? 2 : 1;
  return *width == 2 || platform::text::IsBlankByte(static_cast<unsigned char>(text[i]));
}

}  // namespace

// An empty part is found at from itself, even at the very end of the text.
size_t Find(std::string_view text, std::string_view part, size_t from) {
  if (from > text.size()) return npos;
  for (size_t i = from; i + part.size() <= text.size(); i += CharBytes(text, i)) {
    if (text.compare(i, part.size(), part) == 0) return i;
    if (i >= text.size()) break;
  }
  return npos;
}

size_t NextChar(std::string_view text, size_t pos) { return pos < text.size() ? pos + CharBytes(text, pos) : pos; }

size_t FindLast(std::string_view text, std::string_view part) {
  size_t last = npos;
  for (size_t i = 0; i + part.size() <= text.size(); i += CharBytes(text, i)) {
    if (text.compare(i, part.size(), part) == 0) last = i;
    // An empty part also matches at the end, so FindLast("ab", "") is 2; the break then keeps
    // CharBytes from being asked about a position with no character.
    if (i >= text.size()) break;
  }
  return last;
}

bool Contains(std::string_view text, std::string_view part) { return Find(text, part) != npos; }

// The search begins at the second character: "厘米" does not contain itself by this test, while "
// 厘米" does contain "厘米".
bool ContainsAfterStart(std::string_view text, std::string_view part) {
  if (text.empty()) return false;
  return Find(text, part, NextChar(text, 0)) != npos;
}

// A text shorter than part gives false, since substr stops at the text's end.
bool StartsWith(std::string_view text, std::string_view part) { return text.substr(0, part.size()) == part; }

int CountOf(std::string_view text, std::string_view part) {
  // An empty part would match at the same place forever in the loop below. "aa" in "aaaa" counts
  // 2.
  if (part.empty()) return 0;
  int count = 0;
  for (size_t at = Find(text, part); at != npos; at = Find(text, part, at + part.size())) ++count;
  return count;
}

std::string After(std::string_view text, std::string_view part) {
  size_t at = Find(text, part);
  return at == npos ? std::string() : std::string(text.substr(at + part.size()));
}

std::string Before(std::string_view text, std::string_view part) {
  size_t at = Find(text, part);
  return std::string(at == npos ? text : text.substr(0, at));
}

std::string RemoveAll(std::string_view text, std::string_view part) {
  if (part.empty()) return std::string(text);
  std::string out;
  size_t from = 0;
  // Goes over the original text once, so a match formed by a removal stays: taking "ab" out of
  // "aabb" leaves "ab".
  for (size_t at = Find(text, part); at != npos; at = Find(text, part, from)) {
    out.append(text.substr(from, at - from));
    from = at + part.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string RemoveChar(std::string_view text, char c) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = CharBytes(text, i);
    // The width test spares a double-byte character whose second byte happens to equal c.
    if (!(n == 1 && text[i] == c)) out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string Trim(std::string_view text) {
  size_t begin = 0, width = 0;
  while (begin < text.size() && IsBlankAt(text, begin, &width)) begin += width;
  // The end: the position after the last character that is no blank.
  size_t end = begin;
  // Walks forward because, read from the end, a trail byte cannot be told from a single character.
  // In " a b " the start is 1 and the end moves to 2, then 4, giving "a b"; a text of blanks
  // leaves both equal and gives "".
  for (size_t i = begin; i < text.size();) {
    size_t n = CharBytes(text, i);
    if (!IsBlankAt(text, i, &width)) end = i + n;
    i += n;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string Upper(std::string_view text) { return platform::text::UpperAscii(text); }
std::string Lower(std::string_view text) { return platform::text::LowerAscii(text); }
bool EqualsNoCase(std::string_view a, std::string_view b) { return platform::text::EqualsNoCase(a, b); }

double ReadReal(std::string_view text) { return foundation::ParseDouble(text); }
int32_t ReadInt(std::string_view text) { return grading::ParseLong(text); }
std::string PrintReal(double value) { return foundation::FormatFixed(value, 0, 6); }

}  // namespace lumbrel
