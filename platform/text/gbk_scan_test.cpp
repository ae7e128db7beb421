/*
 * Holds the GBK searches against a plain reference that walks every character from the start of
 * the text. A table of hand-worked cases ties both to expected positions; after that, exhaustive
 * short texts and random longer ones go through ExpectSameAsReference, which compares the two at
 * each start position. The reference shares CharBytes and EqualsNoCase with the tested code, so it
 * checks how character starts are found, not those helpers.
 */
#include "platform/text/gbk_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace platform::text;
constexpr size_t npos = std::string_view::npos;

std::string Hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    // c is unsigned, so the shift gives an index from 0 to 15 for high bytes too: 0xB1 gives 11
    // and then 1, "b1".
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// The scan as the contract states it, walking every character from the
// text's start: the reference the searches must agree with byte for byte.
size_t WalkTo(std::string_view text, size_t pos) {
  // A pos on a trail byte is overshot by one: in "a\xB1\xED" pos 2 walks 0, 1, 3. A pos past the
  // end stops at the text's size.
  size_t i = 0;
  while (i < pos && i < text.size()) i += CharBytes(text, i);
  return i;
}
bool RefIsCharStart(std::string_view text, size_t pos) { return WalkTo(text, pos) == pos; }
size_t RefFindText(std::string_view text, std::string_view part, size_t from) {
  size_t i = WalkTo(text, from);
  if (part.empty()) return i;
  // The part is not empty here, so the bound also keeps i below the text's size, as CharBytes
  // requires.
  for (; i + part.size() <= text.size(); i += CharBytes(text, i))
    if (text.compare(i, part.size(), part) == 0) return i;
  return npos;
}
bool RefEndsWithNoCase(std::string_view text, std::string_view tail) {
  if (tail.size() > text.size()) return false;
  const size_t start = text.size() - tail.size();
  return RefIsCharStart(text, start) && EqualsNoCase(text.substr(start), tail);
}

void ExpectSameAsReference(std::string_view text, std::string_view part) {
  // Runs two positions past the end, where a non-empty part must give npos and IsCharStart must be
  // false.
  for (size_t from = 0; from <= text.size() + 2; ++from) {
    // A failed ASSERT leaves only this helper; the callers' loops go on with the next pair.
    ASSERT_EQ(FindText(text, part, from), RefFindText(text, part, from))
        << "text " << Hex(text) << " part " << Hex(part) << " from " << from;
    ASSERT_EQ(IsCharStart(text, from), RefIsCharStart(text, from)) << "text " << Hex(text) << " pos " << from;
  }
  ASSERT_EQ(EndsWithNoCase(text, part), RefEndsWithNoCase(text, part)) << Hex(text) << " " << Hex(part);
}

TEST(GbkScan, FindsOnlyWhereACharacterBegins) {
  // 表 is B1 ED; 0x81 0x40 is a character whose trail byte is '@'; a lead
  // byte followed by another lead-range byte takes it as its trail.
  struct {
    const char* name;
    std::string text, part;
    // The search starts at from and is expected to return at.
    size_t from, at;
  } cases[] = {
      {"ascii", "abcabc", "bc", 0, 1},
      {"ascii from the middle", "abcabc", "bc", 2, 4},
      {"trail byte looks like the part", "\x81@@", "@", 0, 2},
      {"trail byte only", "\x81@", "@", 0, npos},
      {"lead-range trail", "\xB1\xB1\xB1", "\xB1", 0, 0},
      {"lead-range trail skipped", "\xB1\xB1\xB1", "\xB1", 1, 2},
      {"pair across characters", "\xB1\xED\xB1\xED", "\xED\xB1", 0, npos},
      {"whole characters", "a\xB1\xED\xB1\xEDz", "\xB1\xEDz", 0, 3},
      {"from a trail byte", "\xB1\xED\xB1\xED", "\xB1\xED", 1, 2},
      {"from a trail byte after a run", "a\x81\x81\x81\x81@", "@", 2, 5},
      {"odd run puts the match on a trail", "a\x81\x81\x81@", "@", 2, npos},
      {"match at the start", "\x81@x", "\x81@", 0, 0},
      {"match at the end", "xx\x81@", "\x81@", 1, 2},
      {"lone lead byte at the end", "ab\x81", "\x81", 0, 2},
      {"lone lead byte at the end, from it", "ab\x81", "\x81", 2, 2},
      {"part longer than text", "ab", "abc", 0, npos},
      {"empty part", "a\xB1\xED", "", 0, 0},
      {"empty part from a trail byte", "a\xB1\xED", "", 2, 3},
      {"empty part at the end", "a\xB1\xED", "", 3, 3},
      {"empty part past the end", "ab", "", 7, 2},
      {"part past the end", "ab", "b", 3, npos},
      {"empty text", "", "a", 0, npos},
      {"empty text, empty part", "", "", 0, 0},
      {"nul bytes", std::string("a\0b\0", 4), std::string("\0", 1), 2, 3},
      {"nul trail byte", std::string("a\0\x81\0b", 5), std::string("\0b", 2), 0, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindText(c.text, c.part, c.from), c.at) << c.name;
    // The reference must meet the table as well, or its agreement with FindText in the later tests
    // would prove little.
    EXPECT_EQ(RefFindText(c.text, c.part, c.from), c.at) << c.name;
  }
}

TEST(GbkScan, CharacterStartsAndTails) {
  EXPECT_TRUE(IsCharStart("a\xB1\xED", 1));
  EXPECT_FALSE(IsCharStart("a\xB1\xED", 2));
  EXPECT_TRUE(IsCharStart("a\xB1\xED", 3));
  EXPECT_FALSE(IsCharStart("a\xB1\xED", 4));
  // The first two bytes pair up, which leaves the third as a lone lead byte and a character of its
  // own.
  EXPECT_TRUE(IsCharStart("\x81\x81\x81", 2));
  EXPECT_TRUE(EndsWithNoCase("Name.TXT", ".txt"));
  EXPECT_FALSE(EndsWithNoCase("\x81.txt", ".txt"));  // '.' is a trail byte
  // The two lead-range bytes form one character, so '.' begins the next one.
  EXPECT_TRUE(EndsWithNoCase("\x81\x81.txt", ".txt"));
  // An empty tail starts at the text's size, which counts as a character start.
  EXPECT_TRUE(EndsWithNoCase("abc", ""));
}

// Every text of up to six bytes over lead bytes, letters and trail-looking
// ASCII, with every part of up to two bytes and every start.
TEST(GbkScan, EveryShortTextAgreesWithTheWalkFromTheStart) {
  const std::string alphabet = "a@\x81\xB1";
  std::vector<std::string> texts = {""};
  // The list grows while it is walked, so it is read by index and its size is taken anew each
  // round. Four letters and lengths 0 to 6 give 1 + 4 + 16 + ... + 4096 = 5461 texts.
  for (size_t at = 0; at < texts.size(); ++at)
    if (texts[at].size() < 6)
      for (char c : alphabet) texts.push_back(texts[at] + c);
  std::vector<std::string> parts;
  for (const std::string& t : texts)
    if (t.size() <= 2) parts.push_back(t);
  parts.push_back("A");  // the tails ignore ASCII case
  for (const std::string& text : texts)
    for (const std::string& part : parts) ExpectSameAsReference(text, part);
}

// Longer texts, parts cut from them so that most searches find something.
TEST(GbkScan, RandomTextsAgreeWithTheWalkFromTheStart) {
  // The fixed seed gives the same sequence on each run, so a failure can be repeated.
  std::mt19937 random(20261214);
  // 0x80 and 0xFF lie just outside the lead-byte range, 0x81 and 0xFE are its two ends.
  const std::string alphabet = "aZ@[\\\r\n\x40\x7F\x80\x81\xA1\xB1\xED\xFE\xFF";
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 48, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    // An empty text would otherwise mean a modulo by zero. The start may fall on a trail byte, so
    // some parts occur in the text bytewise but not on a character.
    const size_t start = text.empty() ? 0 : random() % text.size();
    // substr cuts the length off at the end of the text, so a part has at most 4 bytes and is
    // empty only for an empty text.
    const std::string part = text.substr(start, 1 + random() % 4);
    ExpectSameAsReference(text, part);
  }
}

}  // namespace
