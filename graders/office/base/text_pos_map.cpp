/*
 * Keeps a copy of a text and turns byte offsets, line numbers and search words into ranges in it.
 * SetText and FreeText keep m_bHasText in step with the copy, and the queries look at that flag
 * before they read the bytes.
 */
#include "graders/office/base/text_pos_map.h"

#include <algorithm>
#include <string_view>

namespace office {

void CTextPosMap::SetText(const char* text) {
  m_Text = text ? text : "";
  m_bHasText = text != nullptr;
}

void CTextPosMap::FreeText() {
  m_Text.clear();
  m_bHasText = false;
}

bool CTextPosMap::IsValidByteRange(int32_t a, int32_t b) const {
  return m_bHasText && std::min(a, b) >= 0 && static_cast<size_t>(std::max(a, b)) <= m_Text.size();
}

int32_t CTextPosMap::ByteToCharIndex(int32_t n) const {
  if (n <= 0) return 0;
  if (!m_bHasText) return -1;
  size_t p = 0;
  int32_t count = 0;
  // The copy ends at its first NUL, as the document text does.
  while (p < m_Text.size() && m_Text[p] != '\0') {
    // For "中文" and n = 3, p goes to 2 and then to 4, so the answer is 2.
    p += static_cast<unsigned char>(m_Text[p]) >= 128 ? 2 : 1;
    ++count;
    if (p >= static_cast<size_t>(n)) return count;
  }
  return -1;
}

TextRange CTextPosMap::ByteRangeToCharRange(int32_t a, int32_t b) const {
  if (!IsValidByteRange(a, b)) return kNotFound;
  // A reversed pair passes the check above and comes back reversed.
  return {ByteToCharIndex(a), ByteToCharIndex(b)};
}

TextRange CTextPosMap::GetLineRange(int32_t n) const {
  if (n < 0 || !m_bHasText) return kNotFound;
  const char* text = m_Text.c_str();
  size_t i = 0;
  // ++i still runs after j has reached n, so i ends on the first byte behind the n-th CR.
  for (int32_t j = 0; j < n; ++i) {
    if (text[i] == '\0') return kNotFound;
    if (text[i] == '\r') ++j;
  }
  size_t k = i;
  while (text[k] != '\0' && text[k] != '\r' && text[k] != '\n') ++k;
  return {static_cast<int32_t>(i), static_cast<int32_t>(k)};
}

TextRange CTextPosMap::GetLinesRange(int32_t first, int32_t last) const {
  TextRange a = GetLineRange(first), b = GetLineRange(last);
  if (a.first == -1 || b.first == -1) return kNotFound;
  return {a.first, b.second};
}

TextRange CTextPosMap::FindBetween(const char* from, const char* to) const {
  if (!m_bHasText || !from || !to) return kNotFound;
  const char* text = m_Text.c_str();
  if (!*text) return kNotFound;
  std::string_view body(text);
  size_t a = body.find(from);
  if (a == std::string_view::npos) return kNotFound;
  // The search starts at a itself, so the two words may overlap: "abc" and "bc" in "abc" give (0,
  // 3).
  size_t b = body.find(to, a);
  if (b == std::string_view::npos) return kNotFound;
  size_t end = b + std::string_view(to).size();
  if (std::max(a, end) > body.size()) return kNotFound;
  return {static_cast<int32_t>(a), static_cast<int32_t>(end)};
}

}  // namespace office
