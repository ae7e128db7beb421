// Form text, code text and the section finders.
#include "graders/programs/calvone/vb_form_text.h"

#include "platform/text/gbk_scan.h"
#include "platform/text/text.h"

namespace calvone {

namespace {

using platform::text::FindText;
constexpr size_t npos = std::string_view::npos;

// The start of the last occurrence of marker that begins before limit.
size_t LastBefore(std::string_view text, std::string_view marker, size_t limit) {
  // One pass over the characters (FindText from each hit would rescan the
  // text from its start, which a form of many controls cannot afford).
  size_t last = npos;
  for (size_t i = 0; i < limit && i + marker.size() <= text.size(); i += platform::text::CharBytes(text, i)) {
    if (text.compare(i, marker.size(), marker) == 0) last = i;
  }
  return last;
}

std::string Section(std::string_view formText, std::string_view name, std::string_view begin,
                    std::string_view end) {
  if (name.empty()) return "";
  const size_t a = FindText(formText, name);
  if (a == npos) return "";
  const size_t after = a + name.size() + 1;
  if (after >= formText.size() || formText[after] != '\n') return "";
  const size_t b = LastBefore(formText, begin, a);
  if (b == npos) return "";
  const size_t c = FindText(formText, end, a);
  if (c == npos) return "";
  return std::string(formText.substr(b, c + end.size() - b));
}

}  // namespace

std::string MakeFormText(std::string_view fileText) {
  std::string text(fileText);
  MakeFormTextInPlace(text);
  return text;
}

void MakeFormTextInPlace(std::string& text) {
  // The write position never passes the read position.
  size_t out = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (platform::text::IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      text[out++] = c;
      text[out++] = text[++i];  // a trail byte is never a blank or a quote
    } else if (c != ' ' && c != '"') {
      text[out++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
  }
  text.resize(out);
}

std::string CutCodeText(std::string_view fileText) { return std::string(CodeTextOf(fileText)); }

std::string_view CodeTextOf(std::string_view fileText) {
  size_t r = FindText(fileText, "Private Sub");
  if (r == npos) r = 0;
  const size_t bodyStart = fileText.find('\n', r);
  if (bodyStart == npos) return {};
  size_t e = FindText(fileText, "End Sub");
  if (e == npos || e < bodyStart) e = fileText.size();
  const std::string_view body = fileText.substr(bodyStart, e - bodyStart);
  size_t d = FindText(body, "Dim");
  if (d == npos) d = 0;
  const size_t codeStart = body.find('\n', d);
  if (codeStart == npos) return {};
  return body.substr(codeStart);
}

std::string FindSubSection(std::string_view formText, std::string_view name) {
  return Section(formText, name, "SUB", "ENDSUB");
}

std::string FindControlSection(std::string_view formText, std::string_view name) {
  std::string block = Section(formText, name, "BEGIN", "END\r");
  if (!block.empty()) block.pop_back();  // the carriage return
  return block;
}

bool PickRow(std::string text, int n, std::string& row) {
  if (text.empty()) return false;
  // Empty rows go: leading line breaks, then doubled ones.
  while (text.compare(0, 2, "\r\n") == 0) text.erase(0, 2);
  std::string packed;
  packed.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "\r\n") == 0) {
      packed += "\r\n";
      i += 2;
      while (text.compare(i, 2, "\r\n") == 0) i += 2;
    } else {
      packed += text[i++];
    }
  }
  if (n <= 0) {
    row.clear();
    return true;
  }
  size_t start = 0;
  for (int k = 1;; ++k) {
    const size_t lineBreak = packed.find("\r\n", start);
    if (lineBreak == std::string::npos) return false;
    if (k == n) {
      row = packed.substr(start, lineBreak - start);
      return true;
    }
    start = lineBreak + 2;
  }
}

}  // namespace calvone
