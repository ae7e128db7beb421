/*
 * Supplies the number tables behind the colour and keyword lookups of the web-page checks.
 * Spellings separated by semicolons share one row and so one number: 上 and up both stand for 11.
 * The constructors only hand these static tables to the base class, which does the lookups.
 */
#include "graders/webpage/drassik/html_lists.h"

namespace {

// The values are decimal text with red in the lowest byte: 橄榄色 is 128 + 128 * 256 = 32896. The row
// of null pointers closes the table and must stay last.
const SValueStringItem kColorRows[] = {
    {"黑色", "0", 0},          {"白色", "16777215", 0}, {"绿色", "32768", 0},     {"褐色", "128", 0},
    {"橄榄色", "32896", 0},    {"深蓝色", "8388608", 0}, {"紫色", "8388736", 0},  {"灰度", "8421504", 0},
    {"黄色", "65535", 0},      {"浅绿色", "65280", 0},   {"浅蓝色", "16776960", 0}, {"粉红色", "16711935", 0},
    {"银白色", "12632256", 0}, {"红色", "255", 0},       {"蓝色", "16711680", 0},  {"蓝绿色", "8421376", 0},
    {nullptr, nullptr, 0},
};

// The three line-spacing rows end with an empty alternative: an empty text
// reads as single spacing.
const SValueStringItem kKeywordRows[] = {
    {"Marquee", "1", 0},
    {"上;up", "11", 0},
    {"下;down", "12", 0},
    {"左;左对齐;left", "13", 0},
    {"右;right;右对齐", "14", 0},
    {"滚动条;scroll", "21", 0},
    {"幻灯片;slide", "22", 0},
    {"交替;alternate", "23", 0},
    {"顶边对齐;顶边;top", "31", 0},
    {"垂直居中;相对垂直居中;middle", "32", 0},
    {"底边对齐;相对底边;相对底边对齐;bottom", "33", 0},
    {"文本上方;texttop", "34", 0},
    {"绝对垂直居中;absmiddle", "35", 0},
    {"基线;baseline", "36", 0},
    {"绝对底边;绝对底边对齐;absbottom", "38", 0},
    {"水平居中;居中对齐;center", "39", 0},
    {"两端对齐;justify", "40", 0},
    {"打开文件时;fileopen;打开文件", "51", 0},
    {"鼠标悬停于其上时;mouseover;鼠标悬停", "52", 0},
    {"单倍;100%;", "100", 0},
    {"1.5倍;150%;", "150", 0},
    {"双倍;200%;", "200", 0},
    {nullptr, nullptr, 0},
};

}  // namespace

CHtmlColorList::CHtmlColorList() : CQbxValueStringList(kColorRows) {}
CHtmlKeywordList::CHtmlKeywordList() : CQbxValueStringList(kKeywordRows) {}

namespace {
// Built when the library loads; its table is static data.
const CHtmlColorList g_HtmlColorList;
}  // namespace

// The list is built during static initialization, so initializers in other source files must not
// rely on it.
const CHtmlColorList& TheHtmlColorList() { return g_HtmlColorList; }
