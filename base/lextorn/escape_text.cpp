/*
 * Converts value texts to their quoted, escaped form and back. Both directions copy a two-byte
 * character whole, so a second byte that equals a backslash does not start an escape.
 */
#include "base/lextorn/escape_text.h"

#include "platform/text/text.h"

namespace lextorn {

namespace {
// A lead byte at the very end counts as a single byte, so callers may read i + 1.
bool IsLead(std::string_view text, std::size_t i) {
  return platform::text::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size();
}
}  // namespace

std::string UnescapeValueText(std::string_view text) {
  // A lone quote is not a pair and stays.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLead(text, i)) {
      out += text[i];
      out += text[++i];
      continue;
    }
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      // Other escapes are left alone: \t stays a backslash and a t.
      char plain = next == 'r' ? '\r' : next == 'n' ? '\n' : next == '"' ? '"' : next == '\\' ? '\\' : '\0';
      if (plain != '\0') {
        out += plain;
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string EscapeValueText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsLead(text, i)) {
      out += text[i];
      out += text[++i];
      continue;
    }
    switch (text[i]) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += text[i];
    }
  }
  out += '"';
  return out;
}

}  // namespace lextorn
