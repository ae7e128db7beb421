/*
 * Scores a typed text against a standard text by finding their longest common run, then treating
 * what lies before and after it the same way until no run is left; the remainders count as wrong,
 * missing or extra. Character comparisons work on 16-bit units made by ToUnits, the word
 * comparison on tokens made by CWordTokenList and numbered by TokenIds. Align fills the counts and
 * the text pieces, and CompareWords then replaces the counts by those of the tokens. Both stay in
 * the object until the next comparison, so FormatCounts and FormatTexts describe the latest one.
 * An exception during a comparison gives the score 0.
 */
#include "grading/dispatcher/typing_compare.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "foundation/text/number_format.h"

namespace quillon {
namespace {

// Correct tokens that earn the full marks of a word comparison.
constexpr int32_t kFullWordCount = 74;

// a is the start in the first sequence and i the start in the second; length 0 means that no run
// was found.
struct Run {
  int32_t a = 0, i = 0, length = 0;
};

// Positions of every value of a sequence, ascending, for the run search.
template <class T>
class PositionIndex {
 public:
  // The length is passed separately so that Align can leave the closing zero of the typed units
  // out of the index. Appending in order of j keeps each list ascending, which the binary search
  // in FindLongestRun relies on.
  explicit PositionIndex(const std::vector<T>& b, size_t length) {
    for (size_t j = 0; j < length; ++j) positions_[b[j]].push_back(static_cast<int32_t>(j));
  }
  // The pointer leads into the index and is good only while the index lives; nothing is added
  // after construction.
  const std::vector<int32_t>* Find(T value) const {
    auto it = positions_.find(value);
    return it == positions_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<T, std::vector<int32_t>> positions_;
};

// The longest run of equal values starting at a in [ps, pe) and i in
// [qs, qe); of equal lengths the smallest a, then the smallest i. A bounded
// run ends with its ranges, an unbounded one only with the sequences (aEnd,
// bEnd). Only pairs that do not continue a run of the same ranges are
// extended: such a continuation is always shorter than its start.
template <class T>
Run FindLongestRun(const std::vector<T>& a, size_t aEnd, const std::vector<T>& b, size_t bEnd,
                   const PositionIndex<T>& index, int32_t ps, int32_t pe, int32_t qs, int32_t qe, bool bounded) {
  Run best;
  // An unbounded run may start inside the ranges and end beyond them, so callers that pass false
  // must cope with a run longer than its range.
  const size_t aLimit = bounded ? static_cast<size_t>(pe) : aEnd;
  const size_t bLimit = bounded ? static_cast<size_t>(qe) : bEnd;
  for (int32_t x = ps; x < pe; ++x) {
    const std::vector<int32_t>* list = index.Find(a[x]);
    if (!list) continue;
    for (auto it = std::lower_bound(list->begin(), list->end(), qs); it != list->end() && *it < qe; ++it) {
      int32_t y = *it;
      if (x > ps && y > qs && a[x - 1] == b[y - 1]) continue;
      size_t k = 0;
      while (x + k < aLimit && y + k < bLimit && a[x + k] == b[y + k]) ++k;
      // Only a strictly longer run replaces the best one. As x and y both ascend, this yields the
      // promised choice among equal lengths.
      if (static_cast<int32_t>(k) > best.length) best = {x, y, static_cast<int32_t>(k)};
    }
  }
  return best;
}

// Reverses the packing in ToUnits, where the first byte is the low one: GBK D7 D6 is the unit
// 0xD6D7 and is written as D7, then D6. Units below 256 are single bytes.
void AppendUnit(std::string& text, uint16_t unit) {
  text += static_cast<char>(unit & 0xFF);
  if (unit >= 256) text += static_cast<char>(unit >> 8);
}

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string CleanForTokens(std::string_view in) {
  // "\r\n" to "\r" and "\r\r" to "\r", each until none is left.
  std::string s;
  // Comparing with the last byte kept, not the last byte read, handles mixed sequences in one
  // pass: "\r\r\n\n" becomes "\r". A "\n" that does not follow a "\r" stays.
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && !s.empty() && s.back() == '\r') continue;
    if (in[i] == '\r' && !s.empty() && s.back() == '\r') continue;
    s += in[i];
  }
  // Full-width blanks and TABs to " ", character by character.
  std::string t;
  // Double-byte characters are stepped over as pairs. In B0 A1 A1 B1 the two middle bytes look
  // like a full-width blank but belong to two different characters, and a plain byte search would
  // destroy both.
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80 && i + 1 < s.size()) {
      if (c == 0xA1 && static_cast<unsigned char>(s[i + 1]) == 0xA1) {
        t += ' ';
      } else {
        t += s[i];
        t += s[i + 1];
      }
      ++i;
    } else {
      t += c == '\t' ? ' ' : s[i];
    }
  }
  // Runs of blanks to one.
  std::string u;
  // This pass must come after the conversion above, so that a run mixing blanks, TABs and
  // full-width blanks also shrinks to one blank.
  for (char c : t) {
    if (c == ' ' && !u.empty() && u.back() == ' ') continue;
    u += c;
  }
  while (!u.empty() && (u.back() == ' ' || u.back() == '\r')) u.pop_back();
  return u;
}

// The counts of a token alignment: correct, wrong, missing, extra.
struct TokenCounts {
  int32_t correct = 0, wrong = 0, missing = 0, extra = 0;
};

// Works through the ranges with a list of its own instead of recursion, so long texts do not
// deepen the call stack. The results are sums over ranges, so the order in which ranges are
// handled does not matter.
TokenCounts CompareTokens(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  TokenCounts c;
  PositionIndex<uint32_t> index(b, b.size());
  struct Range {
    int32_t ps, pe, qs, qe;
  };
  std::vector<Range> work{{0, static_cast<int32_t>(a.size()), 0, static_cast<int32_t>(b.size())}};
  while (!work.empty()) {
    Range r = work.back();
    work.pop_back();
    // The right part continues in this range until no run is left.
    for (;;) {
      Run run;
      if (r.pe > r.ps && r.qe > r.qs)
        run = FindLongestRun(a, a.size(), b, b.size(), index, r.ps, r.pe, r.qs, r.qe, false);
      if (run.length < 1) {
        // An unbounded run can end behind r.pe or r.qe, which leaves a range with a negative
        // length; it counts as empty here. Of s standard and t typed tokens left over, the smaller
        // number is wrong and the surplus is missing or extra: 3 against 5 gives 3 wrong and 2
        // extra.
        int32_t s = std::max(0, r.pe - r.ps), t = std::max(0, r.qe - r.qs);
        if (s >= t) {
          c.wrong += t;
          c.missing += s - t;
        } else {
          c.wrong += s;
          c.extra += t - s;
        }
        break;
      }
      c.correct += run.length;
      work.push_back({r.ps, run.a, r.qs, run.i});
      r = {run.a + run.length, r.pe, run.i + run.length, r.qe};
    }
  }
  return c;
}

std::vector<uint32_t> TokenIds(const CWordTokenList& list, std::map<std::string, uint32_t>& ids) {
  std::vector<uint32_t> out;
  out.reserve(list.tokens().size());
  for (size_t i = 0; i < list.tokens().size(); ++i) {
    // The map's size before the insertion is the next free number, and a known text keeps its old
    // one: "a", " ", "a" gives 0, 1, 0. Both texts must go through the same map, or equal words
    // would get different numbers.
    auto [it, added] = ids.emplace(list.TokenText(i), static_cast<uint32_t>(ids.size()));
    (void)added;
    out.push_back(it->second);
  }
  return out;
}

// Takes null as an empty text. Nothing is put in place of a break, so "ab\r\ncd" becomes "abcd"
// and later counts as one word.
std::string RemoveLineBreaks(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '\r' && *p != '\n') out += *p;
  return out;
}

}  // namespace

// --- CWordTokenList -----------------------------------------------------------

void CWordTokenList::Build(std::string_view text, bool byteTokens) {
  // Token offsets refer to this cleaned copy, not to the caller's text. "ab 12.5.3" gives the
  // tokens "ab", " ", "12.5", "." and "3": blanks are tokens too, and a number takes in one dot at
  // most.
  m_Text = CleanForTokens(text);
  m_Tokens.clear();
  const size_t n = m_Text.size();
  size_t pos = 0;
  while (pos < n) {
    unsigned char c = static_cast<unsigned char>(m_Text[pos]);
    size_t len = 1;
    if (byteTokens) {
      len = 1;
    } else if (c >= 0x80) {
      // A lead byte with nothing after it becomes a token of one byte, so no token reaches beyond
      // the text.
      len = pos + 1 < n ? 2 : 1;
    } else if (IsAsciiLetter(c)) {
      while (pos + len < n && IsAsciiLetter(static_cast<unsigned char>(m_Text[pos + len]))) ++len;
    } else if (IsDigit(c)) {
      bool dot = false;
      while (pos + len < n) {
        unsigned char d = static_cast<unsigned char>(m_Text[pos + len]);
        if (IsDigit(d)) {
          ++len;
        } else if (d == '.' && !dot) {
          dot = true;
          ++len;
        } else {
          break;
        }
      }
    }
    m_Tokens.push_back({static_cast<int32_t>(pos), static_cast<int32_t>(len)});
    pos += len;
  }
}

std::string CWordTokenList::TokenText(size_t index) const {
  // at() throws for an index out of range instead of reading past the list.
  const Token& t = m_Tokens.at(index);
  return m_Text.substr(static_cast<size_t>(t.offset), static_cast<size_t>(t.length));
}

std::string CWordTokenList::Dump() const {
  std::string text = "Count=" + std::to_string(m_Tokens.size());
  char head[32];
  for (size_t i = 0; i < m_Tokens.size(); ++i) {
    std::snprintf(head, sizeof head, "\r\nIndex=%03d [", static_cast<int>(i + 1));
    text += head + TokenText(i) + "]";
  }
  platform::ui::MessageBox(text);
  return text;
}

// --- CTypingCompare -------------------------------------------------------------

std::vector<uint16_t> CTypingCompare::ToUnits(const char* text, bool skipLineBreaks, bool skipBlanks) {
  std::vector<uint16_t> units;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  units.reserve(std::strlen(reinterpret_cast<const char*>(p)) + 1);
  while (*p) {
    unsigned char c = *p;
    if (c == '\r' || c == '\n') {
      if (!skipLineBreaks) units.push_back(c);
      ++p;
    } else if (c <= 0x20) {
      // Every code up to 0x20 except the two line breaks is treated as a blank, TAB included.
      if (!skipBlanks) units.push_back(c);
      ++p;
    } else if (c >= 0x80) {
      if (p[1] == 0) break;  // a lead byte at the end ends the text
      // The second byte cannot be zero here, so the unit is at least 256. AppendUnit uses exactly
      // that to tell two-byte units from single bytes.
      uint16_t unit = static_cast<uint16_t>(c | (p[1] << 8));
      if (!(skipBlanks && c == 0xA1 && p[1] == 0xA1)) units.push_back(unit);
      p += 2;
    } else {
      units.push_back(c);
      ++p;
    }
  }
  // The closing zero lets UnitsToText find the end. It is not part of the text, which is why
  // lengths are taken as size() - 1 elsewhere.
  units.push_back(0);
  return units;
}

std::string CTypingCompare::UnitsToText(const uint16_t* units) {
  std::string text;
  for (; units && *units; ++units) AppendUnit(text, *units);
  return text;
}

// Counts characters, not bytes: "a b\r\n" followed by one Chinese character gives 3. Only the
// ASCII blank and the pair "\r\n" are left out; a TAB, a full-width blank or a line break standing
// alone counts as one.
int32_t CTypingCompare::CountNonBlank(std::string_view text) {
  int32_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
    } else if (c >= 0x80) {
      ++count;
      if (i + 1 < text.size()) ++i;
    } else if (c != ' ') {
      ++count;
    }
  }
  return count;
}

void CTypingCompare::RemoveCharInPlace(char* text, char c) {
  if (!text) return;
  char* out = text;
  for (char* p = text; *p; ++p)
    if (*p != c) *out++ = *p;
  *out = 0;
}

void CTypingCompare::ResetCounts() {
  std::fill(std::begin(m_Counts), std::end(m_Counts), 0);
  m_CorrectText.clear();
  m_WrongText.clear();
  m_MissingText.clear();
  m_ExtraText.clear();
}

void CTypingCompare::ConvertTexts(const char* standard, const char* typed, bool skipLineBreaks, bool skipBlanks) {
  m_StandardUnits = ToUnits(standard, skipLineBreaks, skipBlanks);
  m_TypedUnits = ToUnits(typed, skipLineBreaks, skipBlanks);
}

void CTypingCompare::Advance(int32_t k) {
  if (m_Progress && k) m_Progress->SetPos(m_Progress->GetPos() + k);
}

void CTypingCompare::AppendUnits(std::string& text, size_t from, size_t to, bool typed) const {
  const std::vector<uint16_t>& units = typed ? m_TypedUnits : m_StandardUnits;
  for (size_t i = from; i < to; ++i) AppendUnit(text, units[i]);
}

// Example: standard "abcd" and typed "abxd". The run "ab" is taken first, then "d" from the rest,
// and "c" against "x" remains. That gives 3 correct and 1 wrong of 4, with the wrong text ";c--x".
void CTypingCompare::Align() {
  const int32_t total = static_cast<int32_t>(m_StandardUnits.size() - 1);
  const int32_t typedLength = static_cast<int32_t>(m_TypedUnits.size() - 1);
  if (m_Progress) {
    m_Progress->SetRange(0, total);
    m_Progress->SetPos(0);
  }
  ResetCounts();
  m_Counts[kTotal] = total;

  PositionIndex<uint16_t> index(m_TypedUnits, static_cast<size_t>(typedLength));
  struct Range {
    int32_t ps, pe, qs, qe;
  };
  // Pieces are appended in the order of the recursion: the run, then the
  // part before it, then the part after it.
  std::vector<Range> work{{0, total, 0, typedLength}};
  while (!work.empty()) {
    Range r = work.back();
    work.pop_back();
    if (r.pe > r.ps && r.qe > r.qs) {
      // Bounded runs stay inside their ranges, so no standard unit is counted twice. Correct,
      // wrong and missing together equal the total, and the progress bar ends exactly at its upper
      // limit.
      Run run = FindLongestRun(m_StandardUnits, static_cast<size_t>(total), m_TypedUnits,
                               static_cast<size_t>(typedLength), index, r.ps, r.pe, r.qs, r.qe, true);
      if (run.length >= 1) {
        m_Counts[kCorrect] += run.length;
        Advance(run.length);
        m_CorrectText += ';';
        AppendUnits(m_CorrectText, static_cast<size_t>(run.a), static_cast<size_t>(run.a + run.length), false);
        // The list hands out the last entry first, so the part after the run is pushed before the
        // part in front of it. Swapping the two lines would change the order of the text pieces,
        // though not the counts.
        work.push_back({run.a + run.length, r.pe, run.i + run.length, r.qe});
        work.push_back({r.ps, run.a, r.qs, run.i});
        continue;
      }
    }
    const int32_t s = std::max(0, r.pe - r.ps), t = std::max(0, r.qe - r.qs);
    Advance(s);
    const int32_t same = std::min(s, t);
    m_Counts[kWrong] += same;
    if (same > 0) {
      m_WrongText += ';';
      AppendUnits(m_WrongText, static_cast<size_t>(r.ps), static_cast<size_t>(r.ps + same), false);
      m_WrongText += "--";
      AppendUnits(m_WrongText, static_cast<size_t>(r.qs), static_cast<size_t>(r.qs + same), true);
    }
    if (s > t) {
      m_Counts[kMissing] += s - t;
      m_MissingText += ';';
      AppendUnits(m_MissingText, static_cast<size_t>(r.ps + t), static_cast<size_t>(r.pe), false);
    } else if (t > s) {
      m_Counts[kExtra] += t - s;
      m_ExtraText += ';';
      AppendUnits(m_ExtraText, static_cast<size_t>(r.qs + s), static_cast<size_t>(r.qe), true);
    }
  }
}

double CTypingCompare::CompareSimple(const char* standard, const char* typed, platform::ui::ProgressBar* progress,
                                     bool skipLineBreaks, bool skipBlanks) {
  try {
    m_Progress = progress;
    ConvertTexts(standard, typed, skipLineBreaks, skipBlanks);
    Align();
    // Extra units enlarge the divisor, so surplus typing lowers the score: 10 of 10 correct with 2
    // extra gives 10 / 12. Two empty texts give 0 / 1 and thus 0.
    double divisor = static_cast<double>(m_Counts[kTotal]) + m_Counts[kExtra];
    if (divisor == 0.0) divisor = 1.0;
    return std::clamp(m_Counts[kCorrect] / divisor, 0.0, 1.0);
  } catch (...) {
    return 0.0;
  }
}

double CTypingCompare::CompareWords(const char* standard, const char* typed, platform::ui::ProgressBar* progress,
                                    bool skipLineBreaks, bool skipBlanks, double, int32_t, int32_t) {
  try {
    m_Progress = progress;
    CWordTokenList standardTokens, typedTokens;
    // Line breaks are always removed for the tokens; skipLineBreaks and skipBlanks affect only the
    // unit alignment further down.
    standardTokens.Build(RemoveLineBreaks(standard));
    typedTokens.Build(RemoveLineBreaks(typed));
    std::map<std::string, uint32_t> ids;
    std::vector<uint32_t> a = TokenIds(standardTokens, ids);
    std::vector<uint32_t> b = TokenIds(typedTokens, ids);
    TokenCounts tokens = CompareTokens(a, b);

    // The pieces of the texts still come from the unit alignment.
    ConvertTexts(standard, typed, skipLineBreaks, skipBlanks);
    // Align resets the counts and fills them with units, so it has to run before the token counts
    // are stored.
    Align();

    const int32_t standardCount = static_cast<int32_t>(a.size());
    // Unbounded runs can count a token twice. With standard tokens 1 1 1 2 and typed 1 1 3 1 1 2,
    // the run 1 1 2 gives 3 and the part before it finds 1 1 for another 2. That makes 5 of 4,
    // which is cut to 4.
    m_Counts[kCorrect] = std::min(tokens.correct, standardCount);
    m_Counts[kWrong] = tokens.wrong;
    m_Counts[kMissing] = tokens.missing;
    m_Counts[kExtra] = tokens.extra;
    m_Counts[kTotal] = standardCount;

    const int32_t correct = m_Counts[kCorrect];
    if (correct >= kFullWordCount) return 1.0;
    // Each correct token earns an equal share of the full mark: 37 give 0.5, and from 74 on the
    // branch above returns 1.
    if (correct >= 1) return correct * (1.0 / kFullWordCount);
    return 0.0;
  } catch (...) {
    return 0.0;
  }
}

double CTypingCompare::CompareSpeed(const char* standard, const char* typed, platform::ui::ProgressBar* progress,
                                    bool skipLineBreaks, bool skipBlanks, double minutes, int32_t, int32_t) {
  try {
    m_Progress = progress;
    ConvertTexts(standard, typed, skipLineBreaks, skipBlanks);
    Align();
    // Set before the early returns, so the typed length is available even when the time is zero.
    m_TypedCount = static_cast<int32_t>(m_TypedUnits.size() - 1);
    if (minutes == 0.0) return 0.0;
    double speed = m_Counts[kCorrect] / minutes;
    // Written as a negation so that a speed that is not a number also ends here, together with
    // zero and negative ones.
    if (!(speed > 0.0)) return 0.0;
    // The speed is formatted as text and read back, so the result is the number as formatted and
    // not the raw quotient.
    return foundation::ParseDouble(foundation::FormatFixed(speed, 5, 0));
  } catch (...) {
    return 0.0;
  }
}

std::string CTypingCompare::FormatCounts() const {
  char line[160];
  // The numbers are characters after CompareSimple or CompareSpeed but tokens after CompareWords.
  std::snprintf(line, sizeof line, "正确字数： %d   错误字数:%d   丢失字数:%d  多余字数:%d\r\n", m_Counts[kCorrect],
                m_Counts[kWrong], m_Counts[kMissing], m_Counts[kExtra]);
  return line;
}

std::string CTypingCompare::FormatTexts() const {
  // The pieces come from Align even after CompareWords, so they need not match the token counts in
  // FormatCounts. Each piece begins with ';', and a wrong piece shows the standard text, "--" and
  // the typed text.
  return "\r\n正确文字：\r\n" + m_CorrectText + "\r\n错误文字:\r\n" + m_WrongText + "\r\n丢失文本:\r\n" + m_MissingText +
         "\r\n多余文字:" + m_ExtraText + "\r\n";
}

}  // namespace quillon
