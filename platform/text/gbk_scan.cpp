#include "platform/text/gbk_scan.h"

namespace platform::text {

namespace {

// The first character position at or after pos (the text's size for any pos
// at or past the end). A byte that is not a lead byte always ends a
// character (it is a one-byte character or a trail byte), so characters
// begin right after the last such byte before pos; every byte from there to
// pos is a lead byte, so characters there are two bytes each and pos is a
// start exactly when that run has even length. Only the run is read, not
// the text from its start: callers searching in a loop stay linear.
size_t NextCharStart(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  size_t run = 0;
  while (run < pos && IsLeadByte(static_cast<unsigned char>(text[pos - 1 - run]))) ++run;
  return run % 2 == 0 ? pos : pos + 1;
}

}  // namespace

bool IsCharStart(std::string_view text, size_t pos) {
  return pos <= text.size() && NextCharStart(text, pos) == pos;
}

size_t FindText(std::string_view text, std::string_view part, size_t from) {
  size_t i = NextCharStart(text, from);
  if (part.empty()) return i;
  // The byte-wise search finds candidates; a character walk that only moves
  // forward tells whether a candidate begins on a character.
  for (size_t hit = text.find(part, i); hit != std::string_view::npos; hit = text.find(part, i)) {
    while (i < hit) i += CharBytes(text, i);
    if (i == hit) return hit;
  }
  return std::string_view::npos;
}

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  size_t start = text.size() - tail.size();
  return IsCharStart(text, start) && EqualsNoCase(text.substr(start), tail);
}

}  // namespace platform::text
