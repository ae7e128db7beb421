/*
 * Turns the words of rule lines into the numbers that Word's properties hold, and scores how alike
 * two texts are. Names and numbers sit in one table whose rows carry a group number and which ends
 * with a null row; CWordConstTable binds it and selects a group. Short word lists go through
 * WordOf instead, which answers -1 for an unknown word. The text functions work on bytes and share
 * CharLength, so that counting and matching split a string into characters in the same way.
 */
#include "graders/wordproc/grivel/word_vocab.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "graders/office/base/value_conversions.h"
#include "platform/text/blank_text.h"
#include "platform/ui/ui.h"

namespace wordproc {

// Stored in the order 2005, 2001, 2002, 2004, 2003.
const office::SNamedConstRow g_WordConstRows[] = {
    {2005, "wdAlignParagraphLeft", "0"},
    {2005, "wdAlignParagraphCenter", "1"},
    {2005, "wdAlignParagraphDistribute", "4"},
    {2005, "wdAlignParagraphRight", "2"},
    {2005, "wdAlignParagraphJustify", "3"},
    {2005, "wdAlignParagraphJustifyHi", "7"},
    {2005, "wdAlignParagraphJustifyLow", "8"},
    {2005, "wdAlignParagraphJustifyMed", "5"},
    {2005, "wdLineSpace1pt5", "1"},
    {2005, "wdLineSpaceAtLeast", "3"},
    {2005, "wdLineSpaceDouble", "2"},
    {2005, "wdLineSpaceExactly", "4"},
    {2005, "wdLineSpaceMultiple", "5"},
    {2005, "wdLineSpaceSingle", "0"},
    {2005, "wdUnderlineDash", "7"},
    {2005, "wdUnderlineDashHeavy", "23"},
    {2005, "wdUnderlineDashLong", "39"},
    {2005, "wdUnderlineDashLongHeavy", "55"},
    {2005, "wdUnderlineDotDash", "9"},
    {2005, "wdUnderlineDotDashHeavy", "25"},
    {2005, "wdUnderlineDotDotDash", "10"},
    {2005, "wdUnderlineDotDotDashHeavy", "26"},
    {2005, "wdUnderlineDotted", "4"},
    {2005, "wdUnderlineDottedHeavy", "20"},
    {2005, "wdUnderlineDouble", "3"},
    {2005, "wdUnderlineNone", "0"},
    {2005, "wdUnderlineSingle", "1"},
    {2005, "wdUnderlineThick", "6"},
    {2005, "wdUnderlineWavy", "11"},
    {2005, "wdUnderlineWavyDouble", "43"},
    {2005, "wdUnderlineWavyHeavy", "27"},
    {2005, "wdUnderlineWords", "2"},
    {2005, "wdTexture75Percent", "750"},
    {2005, "wdTexture25Percent", "250"},
    {2005, "wdTextureHorizontal", "-7"},
    {2005, "wdTextureVertical", "-8"},
    {2005, "wdTextureCross", "-11"},
    {2005, "wdRelativeVerticalPositionLine", "3"},
    {2005, "wdRelativeVerticalPositionMargin", "0"},
    {2005, "wdRelativeVerticalPositionPage", "1"},
    {2005, "wdRelativeVerticalPositionParagraph", "2"},
    {2005, "wdRelativeHorizontalPositionCharacter", "3"},
    {2005, "wdRelativeHorizontalPositionColumn", "2"},
    {2005, "wdRelativeHorizontalPositionMargin", "0"},
    {2005, "wdRelativeHorizontalPositionPage", "1"},
    {2005, "wdAnimationNone", "0"},
    {2005, "wdAnimationMarchingRedAnts", "5"},
    {2005, "wdAnimationSparkleText", "3"},
    {2005, "wdAnimationLasVegasLights", "1"},
    {2005, "wdAnimationBlinkingBackground", "2"},
    {2005, "wdAnimationMarchingBlackAnts", "4"},
    {2005, "wdAnimationShimmer", "6"},
    {2001, "wdGutterPosLeft", "0"},
    {2001, "wdGutterPosRight", "2"},
    {2001, "wdGutterPosTop", "1"},
    {2002, "wdLayoutModeDefault", "0"},
    {2002, "wdLayoutModeGenko", "3"},
    {2002, "wdLayoutModeGrid", "1"},
    {2002, "wdLayoutModeLineGrid", "2"},
    {2002, "无网格", "0"},
    {2002, "文字对齐网格字符", "3"},
    {2002, "指定行网格和字符网格", "1"},
    {2002, "只指定行网格", "2"},
    {2004, "自动", "0"}, {2004, "AUTO", "0"},
    {2004, "黑色", "1"}, {2004, "BLACK", "1"},
    {2004, "蓝色", "2"}, {2004, "BLUE", "2"},
    {2004, "蓝绿", "03"}, {2004, "TURQUOISE", "03"},
    {2004, "鲜绿", "04"}, {2004, "BRIGHTGREEN", "04"},
    {2004, "粉红", "5"}, {2004, "PINK", "5"},
    {2004, "红色", "06"}, {2004, "RED", "06"},
    {2004, "黄色", "07"}, {2004, "YELLOW", "07"},
    {2004, "白色", "8"}, {2004, "WHITE", "8"},
    {2004, "深蓝", "9"}, {2004, "DARKBLUE", "9"},
    {2004, "青色", "10"}, {2004, "TEAL", "10"},
    {2004, "绿色", "11"}, {2004, "GREEN", "11"},
    {2004, "紫色", "12"}, {2004, "VIOLET", "12"},
    {2004, "深红", "13"}, {2004, "DARKRED", "13"},
    {2004, "深黄", "14"}, {2004, "DARKYELLOW", "14"},
    {2004, "灰-50%", "15"}, {2004, "GRAY50", "15"},
    {2004, "灰-25%", "16"}, {2004, "GRAY25", "16"},
    {2003, "自动", "-16777216"}, {2003, "黑色", "0"}, {2003, "深红", "128"},
    {2003, "红色", "255"}, {2003, "粉红", "16711935"}, {2003, "玫瑰红", "13408767"},
    {2003, "褐色", "13209"}, {2003, "桔黄", "26367"}, {2003, "浅桔黄", "39423"},
    {2003, "金色", "52479"}, {2003, "棕色", "10079487"}, {2003, "橄榄绿", "13107"},
    {2003, "深黄", "32896"}, {2003, "酸橙色", "52377"}, {2003, "黄色", "65535"},
    {2003, "浅黄", "10092543"}, {2003, "深绿", "13056"}, {2003, "绿色", "32768"},
    {2003, "海绿", "6723891"}, {2003, "鲜绿", "65280"}, {2003, "浅绿", "13434828"},
    {2003, "深灰蓝", "6697728"}, {2003, "青色", "8421376"}, {2003, "宝石蓝", "13421619"},
    {2003, "青绿", "16776960"}, {2003, "浅青绿", "16777164"}, {2003, "深蓝", "8388608"},
    {2003, "蓝色", "16711680"}, {2003, "浅蓝", "16737843"}, {2003, "天蓝", "16763904"},
    {2003, "淡蓝", "16764057"}, {2003, "靛蓝", "10040115"}, {2003, "蓝-灰", "10053222"},
    {2003, "紫色", "8388736"}, {2003, "梅红", "6697881"}, {2003, "淡紫", "16751052"},
    {2003, "灰色-80%", "3355443"}, {2003, "灰色-50%", "8421504"}, {2003, "灰色-40%", "10066329"},
    {2003, "灰色-25%", "12632256"}, {2003, "白色", "16777215"},
    {0, nullptr, nullptr},
};

namespace {

// A null pointer reads as empty text. The result is an owned copy, so callers may keep it after
// the source is gone.
std::string Trimmed(const char* text) {
  return std::string(platform::text::TrimRightBlanks(platform::text::TrimLeftBlanks(text ? text : "")));
}

// Changes the bytes a to z only and does not depend on the locale. WordOf passes both sides of a
// comparison through it, so they are folded alike.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Compares without regard to ASCII case, so "landscape" finds the row "LANDSCAPE" and gives 1. The
// first equal row wins. A null or unknown word gives -1, which must stay unused as a row value,
// because 0 is a real one (Top, PORTRAIT).
int32_t WordOf(const char* word, std::initializer_list<std::pair<const char*, int32_t>> rows) {
  if (!word) return -1;
  std::string w = Upper(Trimmed(word));
  for (const auto& [name, value] : rows)
    if (w == Upper(name)) return value;
  return -1;
}

// The cast is needed where char is signed, since high bytes would be negative there. A high byte
// right before the terminator counts as one byte, so a caller stepping by this length cannot jump
// past the end.
size_t CharLength(const char* p) { return static_cast<unsigned char>(*p) >= 128 && p[1] ? 2 : 1; }

}  // namespace

// The group decides what a name means, as the same word can stand in several: 蓝色 is 16711680 in
// group 2003 and 2 in group 2004.
CWordConstTable::CWordConstTable(int32_t group) {
  Bind(g_WordConstRows);
  SetGroup(group);
}

// The prefix is tested before the table, so RGB text does not depend on the group. A text shorter
// than four characters just compares unequal and goes on to the lookup.
int32_t CWordConstTable::ColorValueOf(const char* text) const {
  std::string t = Trimmed(text);
  if (t.compare(0, 4, "RGB:") == 0) return office::ParseRgbText(t.c_str());
  return GetLong(t.c_str());
}

// Accepts either scale, so the caller need not know whether a property returned a colour value or
// an index: 蓝色 matches both 16711680 and 2. The two tables are built on the first call and then
// reused.
bool ColorMatches(int32_t actual, const char* text) {
  static const CWordConstTable values(2003), indexes(2004);
  return actual == values.ColorValueOf(text) || actual == indexes.GetLong(text);
}

// Digits are not read as numbers here: the text "1" gives -1, while "Center" and "居中" give 1.
int32_t CWordValueNames::VerticalAlignmentOf(const char* word) const {
  return WordOf(word, {{"Bottom", 3}, {"底端", 3}, {"Center", 1}, {"居中", 1}, {"Justify", 2}, {"两端对齐", 2},
                       {"Top", 0}, {"顶端", 0}});
}

int32_t CWordValueNames::OrientationOf(const char* word) const {
  return WordOf(word, {{"LANDSCAPE", 1}, {"横向", 1}, {"PORTRAIT", 0}, {"纵向", 0}});
}

// Names must match byte for byte, without trimming. Other text goes to atof, which reads a leading
// number and ignores what follows, so "16pt" gives 16. Null is treated as empty text. The message
// box does not stop the caller, which still receives 0.
double ParseFontSize(const char* text) {
  static const std::pair<const char*, double> kSizes[] = {
      {"初号", 42}, {"小初", 36}, {"一号", 26}, {"小一", 24}, {"二号", 22}, {"小二", 18},
      {"三号", 16}, {"小三", 15}, {"四号", 14}, {"小四", 12}, {"五号", 10.5}, {"小五", 9},
      {"六号", 7.5}, {"小六", 6.5}, {"七号", 5.5}, {"八号", 5}};
  const char* t = text ? text : "";
  for (const auto& [name, points] : kSizes)
    if (std::strcmp(t, name) == 0) return points;
  double points = std::atof(t);
  if (points == 0) platform::ui::MessageBox(std::string("不能正确转换字号：") + t);
  return points;
}

// Null and empty text both give 0. One two-byte character followed by a digit is three bytes but
// counts as 2.
int CountChars(const char* text) {
  int n = 0;
  for (const char* p = text; p && *p; p += CharLength(p)) ++n;
  return n;
}

// Order does not matter, but the arguments are not interchangeable, because the score is divided
// by the length of b. With a "abx" and b "abcd", two matches less one stray give 1 of 4, or 0.25.
// With a "ab" and b "abcd" the score is 0.5; swapped, two matches less two strays give 0.
double TextSimilarity(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return 0.0;
  std::string rest = b;
  // Counted from b itself, as rest shrinks during matching. It is at least 1 because empty text
  // has already returned, so the division below is defined.
  const int n = CountChars(b);
  double d = 0;
  for (const char* p = a; *p;) {
    size_t len = CharLength(p);
    std::string_view c(p, len);
    bool found = false;
    // Steps by whole characters, so the second byte of one character is not taken for the start of
    // another.
    for (size_t i = 0; i < rest.size();) {
      size_t l = CharLength(rest.c_str() + i);
      if (std::string_view(rest).substr(i, l) == c) {
        // A matched character is used up, so repeats in a need repeats in b: "aa" against "ab"
        // gains 1 and loses 1.
        rest.erase(i, l);
        found = true;
        break;
      }
      i += l;
    }
    d += found ? 1 : -1;
    p += len;
  }
  // The lower bound matters when strays outnumber matches: "xyz" against "a" gives -3, which
  // becomes 0.
  return std::clamp(d / n, 0.0, 1.0);
}

}  // namespace wordproc
