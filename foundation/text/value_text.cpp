#include "foundation/text/value_text.h"

#include "platform/text/gbk_scan.h"

namespace foundation {

namespace {

using platform::text::CharBytes;

// The character an escape stands for; NUL when "\" and c are no escape.
char Unescaped(char c) {
  switch (c) {
    case 'r': return '\r';
    case 'n': return '\n';
    case '"': return '"';
    case '\\': return '\\';
    default: return '\0';
  }
}

// The escape of a single-byte character; null when it stays as it is.
const char* Escaped(char c) {
  switch (c) {
    case '\\': return "\\\\";
    case '"': return "\\\"";
    case '\n': return "\\n";
    case '\r': return "\\r";
    default: return nullptr;
  }
}

}  // namespace

std::string UnescapeValueText(std::string_view text) {
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = CharBytes(text, i);
    char plain = n == 1 && text[i] == '\\' && i + 1 < text.size() ? Unescaped(text[i + 1]) : '\0';
    if (plain != '\0') {
      out += plain;
      i += 2;
      continue;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string EscapeValueText(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    size_t n = CharBytes(text, i);
    const char* escape = n == 1 ? Escaped(text[i]) : nullptr;
    if (escape) {
      out += escape;
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
  return out;
}

}  // namespace foundation
