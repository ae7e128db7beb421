/*
 * Checks the comparison on three levels. Hand-written cases pin counts, kept pieces, scores and
 * formatted texts; random texts are then compared field by field with the output of a Python
 * script; long texts are held to sums that must hold for any alignment. Several tests reuse one
 * compare object for call after call, so they also rely on each call starting from zero counts.
 */
#include "grading/dispatcher/typing_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/hex_text.h"
#include "tests/testkit/temp_root.h"

namespace quillon {
namespace {

using velmora::test::Hex;

// The pieces of a text (";a;b--c") as sorted hex, as the peer prints them.
std::string PieceHexes(const std::string& text) {
  // A kept text starts with its separator, so a piece runs from at + 1 to the next ";" or the end.
  // In ";a;b--c" at is 0 and next 2, giving "a"; then at is 2 and next 7, giving "b--c". The byte
  // search cannot stop inside a double-byte character, as GBK second bytes start at 0x40, above
  // ";".
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find(';', at + 1);
    if (next == std::string::npos) next = text.size();
    pieces.push_back(Hex(text.substr(at + 1, next - at - 1)));
    at = next;
  }
  // Sorting takes the order in which pieces were found out of the comparison; only which pieces
  // exist, and how often, is compared.
  std::sort(pieces.begin(), pieces.end());
  std::string out;
  for (const auto& p : pieces) out += (out.empty() ? "" : ",") + p;
  // "-" keeps the field present when there are no pieces, so the blank-separated result line
  // always has the same number of fields.
  return out.empty() ? "-" : out;
}

TEST(TypingCompare, PartCases) {
  // In "中文输入" against "中午输" the common runs are one unit long, so 中, first in the standard text,
  // is taken first. The rest, "文输入" against "午输", matches 输, leaving 文--午 wrong and 入 missing: 2 /
  // (4 + 0) = 0.5. For "XABC" the extra X enlarges the divisor instead: 3 / (3 + 1) = 0.75.
  struct Case {
    const char* standard;
    const char* typed;
    int correct, wrong, missing, extra;
    double simple;
    const char* correctText;
    const char* wrongText;
    const char* missingText;
    const char* extraText;
  } cases[] = {
      {"计算机abc", "计算机abc", 6, 0, 0, 0, 1.0, ";计算机abc", "", "", ""},
      {"计算机", "", 0, 0, 3, 0, 0.0, "", "", ";计算机", ""},
      {"", "ab", 0, 0, 0, 2, 0.0, "", "", "", ";ab"},
      {"ABCD", "ABXD", 3, 1, 0, 0, 0.75, ";AB;D", ";C--X", "", ""},
      {"ABC", "XABC", 3, 0, 0, 1, 0.75, ";ABC", "", "", ";X"},
      {"计算 机\r\n是", " 计 算\t机\r\n\r\n是　", 4, 0, 0, 0, 1.0, ";计算机是", "", "", ""},
      {"中文输入", "中午输", 2, 1, 1, 0, 0.5, ";中;输", ";文--午", ";入", ""},
  };
  for (const Case& c : cases) {
    CTypingCompare compare;
    EXPECT_DOUBLE_EQ(compare.CompareSimple(c.standard, c.typed, nullptr, true, true), c.simple) << c.standard;
    EXPECT_EQ(compare.m_Counts[CTypingCompare::kCorrect], c.correct) << c.standard;
    EXPECT_EQ(compare.m_Counts[CTypingCompare::kWrong], c.wrong) << c.standard;
    EXPECT_EQ(compare.m_Counts[CTypingCompare::kMissing], c.missing) << c.standard;
    EXPECT_EQ(compare.m_Counts[CTypingCompare::kExtra], c.extra) << c.standard;
    EXPECT_EQ(compare.m_CorrectText, c.correctText) << c.standard;
    EXPECT_EQ(compare.m_WrongText, c.wrongText) << c.standard;
    EXPECT_EQ(compare.m_MissingText, c.missingText) << c.standard;
    EXPECT_EQ(compare.m_ExtraText, c.extraText) << c.standard;
  }
}

TEST(TypingCompare, BlanksAndLineBreaksCountWhenNotSkipped) {
  CTypingCompare compare;
  // Only skipBlanks is off, so the blank is a unit of its own: 3 in total, and missing from "ab".
  compare.CompareSimple("a b", "ab", nullptr, true, false);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kTotal], 3);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kMissing], 1);
  // CR and LF are two units when kept, giving a, CR, LF, b. That skipBlanks is on here shows that
  // it does not drop line breaks.
  compare.CompareSimple("a\r\nb", "ab", nullptr, false, true);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kTotal], 4);
  // A lead byte at the very end ends the text.
  compare.CompareSimple("ab\xB0", "ab", nullptr, true, true);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kTotal], 2);
}

TEST(TypingCompare, FormatTexts) {
  CTypingCompare compare;
  compare.CompareSimple("ABCD", "ABXDE", nullptr, true, true);
  EXPECT_EQ(compare.FormatCounts(), "正确字数： 3   错误字数:1   丢失字数:0  多余字数:1\r\n");
  // The extra pieces follow their label on the same line, while the other three kinds start on a
  // new one; the expected text fixes this layout exactly.
  EXPECT_EQ(compare.FormatTexts(),
            "\r\n正确文字：\r\n;AB;D\r\n错误文字:\r\n;C--X\r\n丢失文本:\r\n\r\n多余文字:;E\r\n");
}

TEST(TypingCompare, ProgressFollowsTheStandardText) {
  platform::ui::MemoryProgressBar bar;
  CTypingCompare compare;
  compare.CompareSimple("ABCDEFGH", "ABXDEF", &bar, true, true);
  // The range is the standard text's 8 units, though only 6 were typed. The bar still reaches the
  // end because missing units advance it too: 5 correct, 1 wrong (C--X) and 2 missing (GH).
  EXPECT_EQ(bar.upper(), 8);
  EXPECT_EQ(bar.GetPos(), 8);
}

TEST(TypingCompare, WordsScoreBy74Tokens) {
  std::string eighty, thirtySeven;
  for (int i = 0; i < 80; ++i) eighty += "字";
  for (int i = 0; i < 37; ++i) thirtySeven += "字";
  CTypingCompare compare;
  EXPECT_DOUBLE_EQ(compare.CompareWords(eighty.c_str(), eighty.c_str(), nullptr, true, true, 3.0, 13, 22), 1.0);
  // 37 / 74 is 0.5: the divisor stays 74 although the standard text has 80 tokens. The other 43
  // tokens are missing.
  EXPECT_DOUBLE_EQ(compare.CompareWords(eighty.c_str(), thirtySeven.c_str(), nullptr, true, true, 3.0, 13, 22), 0.5);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kCorrect], 37);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kMissing], 43);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kTotal], 80);
  // Words, numbers and TABs: "hello 3.14" is three tokens plus the blank.
  EXPECT_DOUBLE_EQ(compare.CompareWords("hello\t3.14 world", "hello 3.14 world", nullptr, true, true, 3, 13, 22),
                   5.0 / 74);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kCorrect], 5);
  // A word is compared whole: hello--help is one wrong token in spite of the shared letters,
  // leaving the blank and world correct.
  EXPECT_DOUBLE_EQ(compare.CompareWords("hello world", "help world", nullptr, true, true, 3, 13, 22), 2.0 / 74);
  EXPECT_EQ(compare.m_Counts[CTypingCompare::kWrong], 1);
}

TEST(TypingCompare, WordTokens) {
  CWordTokenList list;
  // A number takes one decimal point, so "12.5.3" splits into "12.5", "." and "3". The two line
  // breaks shrink to a single "\r", the TAB and the full-width blank to a single " ", and the
  // blanks at the end vanish.
  list.Build("ab12.5.3 中文\r\n\r\n\t　x  ");
  std::vector<std::string> tokens;
  for (size_t i = 0; i < list.tokens().size(); ++i) tokens.push_back(list.TokenText(i));
  EXPECT_EQ(tokens, (std::vector<std::string>{"ab", "12.5", ".", "3", " ", "中", "文", "\r", " ", "x"}));
}

TEST(TypingCompare, SpeedIsCorrectUnitsPerMinute) {
  std::string hundred(100, 'a');
  CTypingCompare compare;
  // 100 / 3 is 33.33, rounded to 33.
  EXPECT_EQ(compare.CompareSpeed(hundred.c_str(), hundred.c_str(), nullptr, true, true, 3.0, 13, 20), 33.0);
  EXPECT_EQ(compare.m_TypedCount, 100);
  EXPECT_EQ(compare.CompareSpeed(hundred.c_str(), hundred.c_str(), nullptr, true, true, 0.0, 13, 20), 0.0);
  // A tie rounds away from zero: 25 characters in 2 minutes is 13.
  std::string twentyFive(25, 'b');
  EXPECT_EQ(compare.CompareSpeed(twentyFive.c_str(), twentyFive.c_str(), nullptr, true, true, 2.0, 13, 20), 13.0);
  EXPECT_EQ(compare.CompareSpeed("abc", "xyz", nullptr, true, true, 2.0, 13, 20), 0.0);
}

TEST(TypingCompare, RemoveCharAndCount) {
  // A writable array is needed because the removal works in place; the double "-" checks that
  // neighbouring matches both go.
  char text[] = "a-b--c";
  CTypingCompare::RemoveCharInPlace(text, '-');
  EXPECT_STREQ(text, "abc");
  // 中, a and b count; the blank and the "\r\n" pair do not.
  EXPECT_EQ(CTypingCompare::CountNonBlank("中 a\r\nb"), 3);
  std::vector<uint16_t> units = CTypingCompare::ToUnits("a中", true, true);
  EXPECT_EQ(CTypingCompare::UnitsToText(units.data()), "a中");
  // Two characters and the closing 0 unit, which UnitsToText needs to find the end.
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[1] & 0xFF, static_cast<unsigned char>("中"[0]));
}

// Random GBK texts: a small alphabet so that runs repeat and ties occur.
std::string RandomText(std::mt19937& rng, size_t characters) {
  // Blanks and line breaks are in the alphabet so that the skipping is exercised too; the
  // comparison may therefore see fewer units than characters asked for.
  static const std::vector<std::string> alphabet = {"计", "算", "机", "的", "中", "文", "输", "入", "，", "。",
                                                    "a",  "b",  "1",  " ",  "\r\n", "　"};
  std::string out;
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  for (size_t i = 0; i < characters; ++i) out += alphabet[pick(rng)];
  return out;
}

std::string Edited(std::mt19937& rng, const std::string& text) {
  // Drop, double or replace a few characters (byte-wise on whole characters).
  std::string out;
  // Of 20 equally likely rolls one drops, one doubles and one replaces the character, so about 85%
  // stay as they are.
  std::uniform_int_distribution<int> roll(0, 19);
  for (size_t i = 0; i < text.size();) {
    // Stepping by whole characters keeps an edit from splitting a pair, which would shift the
    // pairing of all bytes after it. The text must hold complete pairs.
    size_t len = static_cast<unsigned char>(text[i]) >= 0x80 ? 2 : 1;
    std::string c = text.substr(i, len);
    int r = roll(rng);
    // Nothing is appended: the character is dropped.
    if (r == 0) {
    } else if (r == 1) {
      out += c + c;
    } else if (r == 2) {
      out += "错";
    } else {
      out += c;
    }
    i += len;
  }
  return out;
}

TEST(TypingCompare, AgreesWithDifflibOnRandomTexts) {
  velmora::test::TempRoot root;
  // The fixed seed makes a failing case repeatable.
  std::mt19937 rng(20100612);
  std::ostringstream cases;
  std::vector<std::pair<std::string, std::string>> texts;
  for (int i = 0; i < 120; ++i) {
    std::string standard = RandomText(rng, 1 + i * 3);
    // Every third typed text is unrelated to its standard text; the others are edits of it, so
    // both poor and close matches occur.
    std::string typed = i % 3 == 0 ? RandomText(rng, 1 + i * 2) : Edited(rng, standard);
    // Forces an empty typed text, written as "-" below so that the line keeps two fields.
    if (i == 7) typed.clear();
    texts.emplace_back(standard, typed);
    cases << (standard.empty() ? "-" : Hex(standard)) << ' ' << (typed.empty() ? "-" : Hex(typed)) << '\n';
  }
  const auto input = root.root() / "cases.txt";
  velmora::test::WriteFile(input, cases.str());
  std::string output;
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(),
                                (velmora::test::SourceDir() / "grading/dispatcher/typing_peer.py").string(),
                                input.string()},
                               &output),
            0);
  std::istringstream lines(output);
  // Answers are matched to cases by position, so the script must print one line per case in input
  // order.
  for (const auto& [standard, typed] : texts) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    CTypingCompare compare;
    compare.CompareSimple(standard.c_str(), typed.c_str(), nullptr, true, true);
    std::ostringstream mine;
    // The field order must be that of the script's line. Correct pieces are compared by count
    // only.
    mine << compare.m_Counts[CTypingCompare::kCorrect] << ' ' << compare.m_Counts[CTypingCompare::kWrong] << ' '
         << compare.m_Counts[CTypingCompare::kMissing] << ' ' << compare.m_Counts[CTypingCompare::kExtra] << ' '
         << PieceHexes(compare.m_WrongText) << ' ' << PieceHexes(compare.m_MissingText) << ' '
         << PieceHexes(compare.m_ExtraText);
    EXPECT_EQ(mine.str(), line) << Hex(standard) << " / " << Hex(typed);
  }
}

// Long answers align whole: every standard unit is correct, wrong or
// missing, every typed unit correct, wrong or extra. (Their speed is
// measured by bench/typing_compare_bench.)
TEST(TypingCompare, FiveThousandCharactersAlignWhole) {
  std::mt19937 rng(7);
  // A realistic alphabet: a few hundred different characters.
  std::string standard;
  // 9 lead bytes times 94 second bytes give 846 characters, all double-byte, so size() / 2 below
  // is the number of units.
  std::uniform_int_distribution<int> lead(0xB0, 0xB8), trail(0xA1, 0xFE);
  for (int i = 0; i < 5000; ++i) {
    standard += static_cast<char>(lead(rng));
    standard += static_cast<char>(trail(rng));
  }
  std::string typed = Edited(rng, standard);
  std::string other;
  for (int i = 0; i < 5000; ++i) {
    other += static_cast<char>(lead(rng));
    other += static_cast<char>(trail(rng));
  }
  for (const std::string* t : {&typed, &other}) {
    CTypingCompare compare;
    compare.CompareSimple(standard.c_str(), t->c_str(), nullptr, true, true);
    const int32_t* n = compare.m_Counts;
    EXPECT_EQ(n[CTypingCompare::kTotal], 5000);
    EXPECT_EQ(n[CTypingCompare::kCorrect] + n[CTypingCompare::kWrong] + n[CTypingCompare::kMissing], 5000);
    EXPECT_EQ(n[CTypingCompare::kCorrect] + n[CTypingCompare::kWrong] + n[CTypingCompare::kExtra],
              static_cast<int32_t>(t->size() / 2));
    // About 90% of the edited text's characters survive, some 4500, so 4000 leaves room for
    // chance. The unrelated text need only share something.
    EXPECT_GT(n[CTypingCompare::kCorrect], t == &typed ? 4000 : 0);
    CTypingCompare words;
    EXPECT_GT(words.CompareWords(standard.c_str(), t->c_str(), nullptr, true, true, 3, 13, 22), 0.0);
  }
}

}  // namespace
}  // namespace quillon
