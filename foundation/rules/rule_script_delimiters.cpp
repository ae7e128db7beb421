/*
 * Finds the delimiter that begins at a given place in a rule text, from two separate lists that
 * follow the same rules. Add keeps a list sorted with longer texts first, and Match returns the
 * first entry that fits, so Match depends on that order to prefer the longest one.
 */
#include "foundation/rules/rule_script_delimiters.h"

#include <algorithm>

#include "platform/text/text.h"

namespace foundation {
namespace {

// Folds A to Z only; bytes from 128 up stay as they are.
unsigned char Lower(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}

}  // namespace

void CRuleScriptDelimiters::Clear() {
  m_Dropped.clear();
  m_Kept.clear();
}

bool CRuleScriptDelimiters::AddDropped(std::string_view text) { return Add(m_Dropped, text); }
bool CRuleScriptDelimiters::AddKept(std::string_view text) { return Add(m_Kept, text); }

bool CRuleScriptDelimiters::Add(std::vector<std::string>& list, std::string_view text) {
  if (text.empty()) return false;
  // An equal entry is looked for before the limit is tested, so a full list still accepts a
  // replacement.
  auto same = std::find_if(list.begin(), list.end(),
                           [&](const std::string& e) { return platform::text::EqualsNoCase(e, text); });
  if (same != list.end()) {
    *same = std::string(text);
  } else {
    if (list.size() >= kMaxEntries) return false;
    list.emplace_back(text);
  }
  std::stable_sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return a.size() > b.size();
    return platform::text::CompareNoCase(a, b) < 0;
  });
  return true;
}

bool CRuleScriptDelimiters::Match(const std::vector<std::string>& list, const char* at, int& length) {
  if (!at) return false;
  for (const std::string& e : list) {
    size_t i = 0;
    while (i < e.size() && at[i] != '\0' && Lower(at[i]) == Lower(e[i])) ++i;
    // If the text ends first, as "-" does against "->", i stops at 1 and the entry fails.
    if (i == e.size()) {
      length = static_cast<int>(e.size());
      return true;
    }
  }
  return false;
}

bool CRuleScriptDelimiters::MatchDropped(const char* at, int& length) const { return Match(m_Dropped, at, length); }
bool CRuleScriptDelimiters::MatchKept(const char* at, int& length) const { return Match(m_Kept, at, length); }

}  // namespace foundation
