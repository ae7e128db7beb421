/*
 * Scores two texts by pairing characters off: a working copy of the answer loses one character for
 * each standard character found in it, so a repeat needs a repeat to match. CharSize sets the step
 * of counting and matching alike, which keeps both on the same character boundaries. MarkHanZi
 * normalises both texts and leaves the pairing to MarkMyHanZi.
 */
#include "graders/office/hestlor/han_zi_score.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "graders/office/base/value_conversions.h"

namespace hestlor {

namespace {

// Bytes of the character at text[i] (a lead byte at the end stands alone).
size_t CharSize(const std::string& text, size_t i) {
  return static_cast<unsigned char>(text[i]) >= 128 && i + 1 < text.size() ? 2 : 1;
}

}  // namespace

int GetHanZiLen(const char* text) {
  if (text == nullptr) return 0;
  const std::string s = text;
  int count = 0;
  for (size_t i = 0; i < s.size(); i += CharSize(s, i)) ++count;
  return count;
}

double MarkMyHanZi(const char* standard, const char* answer) {
  if (standard == nullptr || answer == nullptr || *standard == '\0' || *answer == '\0') return 0.0;
  const std::string wanted = standard;
  std::string rest = answer;
  // Counted from the untouched answer, since rest shrinks with each match.
  const int answerChars = GetHanZiLen(answer);
  int matched = 0, unmatched = 0;
  for (size_t i = 0; i < wanted.size();) {
    const size_t size = CharSize(wanted, i);
    const std::string c = wanted.substr(i, size);
    i += size;
    bool found = false;
    for (size_t k = 0; k < rest.size();) {
      const size_t restSize = CharSize(rest, k);
      if (rest.compare(k, restSize, c) == 0 && restSize == c.size()) {
        rest.erase(k, restSize);
        found = true;
        break;
      }
      k += restSize;
    }
    if (found)
      ++matched;
    else
      ++unmatched;
  }
  // matched + unmatched is the standard's length, at least 1 because empty texts returned early.
  // "aab" against "abcd" finds one a and the b, and scores 2 / 4 = 0.5.
  const int longer = std::max(matched + unmatched, answerChars);
  return std::clamp(static_cast<double>(matched) / longer, 0.0, 1.0);
}

double MarkHanZi(const char* standard, const char* answer) {
  const std::string a = office::NormalizeText(standard ? standard : "", true, true, true, true);
  const std::string b = office::NormalizeText(answer ? answer : "", true, true, true, true);
  return std::clamp(MarkMyHanZi(a.c_str(), b.c_str()), 0.0, 1.0);
}

}  // namespace hestlor
