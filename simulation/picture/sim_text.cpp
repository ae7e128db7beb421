/*
 * Trims, replaces and cuts GBK text held as raw bytes. The three public trims differ only in the
 * blanks they hand to Trim, and they return views into the caller's text, which must outlive them;
 * ReplaceAll and CutGbk return new strings.
 */
#include "simulation/picture/sim_text.h"

#include "platform/text/text.h"

namespace pontrax {

namespace {

std::string_view Trim(std::string_view text, std::string_view set, bool fullWidth) {
  size_t begin = 0, end = 0;
  bool started = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte that ends the text counts as one byte, so text[i + 1] is never read past the
    // end.
    size_t width = platform::text::IsLeadByte(c) && i + 1 < text.size() ? 2 : 1;
    bool blank = width == 1 ? set.find(static_cast<char>(c)) != std::string_view::npos
                            : fullWidth && c == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1;
    if (!blank) {
      if (!started) begin = i;
      started = true;
      end = i + width;
    }
    i += width;
  }
  return started ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace

std::string_view TrimSpaceTab(std::string_view text) { return Trim(text, " \t", false); }
std::string_view TrimWhite(std::string_view text) { return Trim(text, " \t\r\n", false); }
std::string_view TrimSpaceTabFullWidth(std::string_view text) { return Trim(text, " \t", true); }

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
  // An empty search text would match without moving at forward, and the loop would never end.
  if (what.empty()) return std::string(text);
  std::string out;
  size_t at = 0;
  for (size_t found; (found = text.find(what, at)) != std::string_view::npos; at = found + what.size()) {
    out.append(text.substr(at, found - at));
    out.append(with);
  }
  out.append(text.substr(at));
  return out;
}

std::string CutGbk(std::string_view text, size_t max) {
  if (text.size() <= max) return std::string(text);
  size_t i = 0;
  while (i < max) {
    const size_t width = platform::text::IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // With max 3 and two double-byte characters, i stops at 2 because 2 + 2 > 3.
    if (i + width > max) break;
    i += width;
  }
  return std::string(text.substr(0, i));
}

}  // namespace pontrax
