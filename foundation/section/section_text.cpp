/*
 * Cuts a text into lettered sections held in a single buffer. Split copies the text from the first
 * marker on, writes a NUL over the start of each marker and records the key with an offset, so
 * FindItem can return a plain C string into the buffer.
 */
#include "foundation/section/section_text.h"

#include <cstring>

namespace foundation {

// Entries hold offsets, not pointers, so a memberwise copy refers to its own buffer.
CSectionText::CSectionText(const CSectionText& other)
    : m_Count(other.m_Count), m_Copy(other.m_Copy), m_Entries(other.m_Entries) {}

CSectionText& CSectionText::operator=(const CSectionText& other) {
  m_Count = other.m_Count;
  m_Copy = other.m_Copy;
  m_Entries = other.m_Entries;
  return *this;
}

void CSectionText::Clear() {
  m_Count = 0;
  m_Copy.clear();
  m_Entries.fill(Entry{});
}

std::optional<size_t> CSectionText::FirstMarkerPosition(std::string_view text) {
  for (size_t p = text.find("&&"); p != std::string_view::npos; p = text.find("&&", p + 1)) {
    // Also keeps the reads at p + 3 and p + 4 inside the text.
    if (text.size() - p < 6) return p;
    if (text[p + 3] == '&' && text[p + 4] == '&') return p;
  }
  return std::nullopt;
}

void CSectionText::SetText(const char* text) { Split(text, false); }

void CSectionText::SetRuleText(const char* text) { Split(text, true); }

void CSectionText::Split(const char* text, bool keepHMarkers) {
  Clear();
  if (!text) return;
  std::string_view whole(text);
  size_t start = FirstMarkerPosition(whole).value_or(0);
  m_Copy.assign(whole.substr(start));

  const size_t n = m_Copy.size();
  size_t p = 0;
  while (p < n) {
    bool marker = p + 4 < n && m_Copy[p] == '&' && m_Copy[p + 1] == '&' && m_Copy[p + 3] == '&' && m_Copy[p + 4] == '&';
    if (!marker || (keepHMarkers && m_Copy[p + 2] == 'H')) {
      ++p;
      continue;
    }
    char key = m_Copy[p + 2];
    // Done before the limit check so that a 33rd marker still ends the 32nd section.
    m_Copy[p] = '\0';  // ends the previous section
    if (m_Count == kMaxSections) break;
    p += 5;
    while (p < n && m_Copy[p] != '\r' && m_Copy[p] != '\n') ++p;
    while (p < n && (m_Copy[p] == '\r' || m_Copy[p] == '\n')) ++p;
    m_Entries[static_cast<size_t>(m_Count)] = Entry{key, p};
    ++m_Count;
  }
}

const char* CSectionText::FindItem(char key) const {
  for (const Entry& e : m_Entries) {
    // Unused entries have key 0, so a search for 0 must not match them.
    if (e.key == key && key != 0) return m_Copy.c_str() + e.start;
  }
  return "";
}

}  // namespace foundation
