/*
 * Searches and reads GBK texts byte by byte while keeping two-byte characters whole. CharBytes
 * gives the step width on which the searches and the unescaping rest, so a second byte equal to an
 * ASCII character starts no match and no escape. ParseLong needs no such care, as it stops at the
 * first byte that is not a digit.
 */
#include "grading/support/grader_text.h"

#include <limits>

#include "platform/text/text.h"

namespace grading {

namespace {

// A lead byte at the very end counts as one byte, so a scan never steps past the text.
size_t CharBytes(std::string_view text, size_t i) {
  return platform::text::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// The scan may overshoot pos by one, which is how a position inside a character shows.
bool IsCharStart(std::string_view text, size_t pos) {
  size_t i = 0;
  while (i < pos) i += CharBytes(text, i);
  return i == pos;
}

}  // namespace

size_t FindText(std::string_view text, std::string_view part, size_t from) {
  size_t i = 0;
  while (i < from && i < text.size()) i += CharBytes(text, i);
  if (i > text.size()) return std::string_view::npos;
  if (part.empty()) return i;
  for (; i + part.size() <= text.size(); i += CharBytes(text, i)) {
    if (text.compare(i, part.size(), part) == 0) return i;
  }
  return std::string_view::npos;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  size_t start = text.size() - tail.size();
  return IsCharStart(text, start) && platform::text::EqualsNoCase(text.substr(start), tail);
}

int32_t ParseLong(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // One above the largest value, so that -2147483648 can still be reached; clamping after each
  // digit also keeps value * 10 from overflowing.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::string UnescapeValueText(std::string_view text) {
  // The size test keeps a lone quote from serving as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (CharBytes(text, i) == 2) {
      out.append(text.substr(i, 2));
      ++i;
      continue;
    }
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      char plain = next == 'r' ? '\r' : next == 'n' ? '\n' : next == '"' ? '"' : next == '\\' ? '\\' : '\0';
      if (plain != '\0') {
        out += plain;
        ++i;
        continue;
      }
    }
    // Unknown escapes keep their backslash; the character behind it follows on the next pass.
    out += text[i];
  }
  return out;
}

}  // namespace grading
