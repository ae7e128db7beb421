// The delimiter table of a rule line: dropped delimiters separate tokens
// and disappear, kept delimiters separate tokens and become tokens of their
// own. Each list holds at most 100 texts and is sorted after every
// addition: longer texts first, texts of equal length in ascending order
// without regard to case, so that the longest delimiter at a place wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class CRuleScriptDelimiters {
 public:
  static constexpr size_t kMaxEntries = 100;

  void Clear();
  // Replaces an entry equal to text without regard to case, or appends it;
  // false when the list is full (or text is empty).
  bool AddDropped(std::string_view text);
  bool AddKept(std::string_view text);
  // The first entry, in list order, that equals the text at `at` over the
  // entry's length without regard to case; length := its length. Never
  // reads past the NUL that ends `at`.
  bool MatchDropped(const char* at, int& length) const;
  bool MatchKept(const char* at, int& length) const;

  const std::vector<std::string>& dropped() const { return m_Dropped; }
  const std::vector<std::string>& kept() const { return m_Kept; }

 private:
  static bool Add(std::vector<std::string>& list, std::string_view text);
  static bool Match(const std::vector<std::string>& list, const char* at, int& length);

  std::vector<std::string> m_Dropped;
  std::vector<std::string> m_Kept;
};

}  // namespace foundation
