/*
 * Checks how a text is split into lettered sections and looked up by key. The table runs SetText
 * on edge cases and compares the section count and the text found for chosen keys. The fixed tests
 * cover clearing, rule texts, copying and the search for the first marker.
 */
#include "foundation/section/section_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {
namespace {

// One row: the listed keys are looked up, and an expected "" stands both for an empty section and
// for a missing one, so count tells them apart.
struct Case {
  const char* name;
  std::string text;
  std::vector<std::pair<char, std::string>> sections;  // key -> expected FindItem
  int count;
};

class SectionTextCases : public ::testing::TestWithParam<Case> {};

TEST_P(SectionTextCases, SplitsTheText) {
  const Case& c = GetParam();
  CSectionText s;
  s.SetText(c.text.c_str());
  EXPECT_EQ(s.GetCount(), c.count);
  for (const auto& [key, want] : c.sections) EXPECT_EQ(std::string(s.FindItem(key)), want) << "key " << key;
}

// One marker more than is kept, with keys from 'A' upwards and each section's number as its text.
// The 33rd key is 'A' + 32, which must not be found.
std::string ThirtyThreeMarkers() {
  std::string t;
  for (int i = 0; i < 33; ++i)
    t += std::string("&&") + static_cast<char>('A' + i) + "&&\r\n" + std::to_string(i) + "\r\n";
  return t;
}

// "&&A&&&&B&&x" counts one section because the rest of a marker's line is passed over, B's marker
// with it. "xx&&D" has a first marker position but no complete marker, so it counts none. A
// duplicate key adds to the count although FindItem reaches just the first.
INSTANTIATE_TEST_SUITE_P(
    Edges, SectionTextCases,
    ::testing::Values(
        Case{"TwoSections", "题目&&D&&\r\nA>1\r\n&&G&&\r\n2", {{'D', "A>1\r\n"}, {'G', "2"}, {'Z', ""}}, 2},
        Case{"RestOfMarkerLineAndBlankLines", "&&D&& 注释\r\n\r\n\r\nrule", {{'D', "rule"}}, 1},
        Case{"MarkerOnMarkerLine", "&&A&&&&B&&x", {{'A', ""}, {'B', ""}}, 1},
        Case{"NoAmpersands", "plain text", {{'D', ""}}, 0},
        Case{"AmpersandsThatAreNoMarker", "a&&bcdefgh", {{'b', ""}, {'c', ""}}, 0},
        Case{"AmpersandsNearTheEnd", "xx&&D", {{'D', ""}}, 0},
        Case{"DuplicateKeyFirstWins", "&&D&&\nfirst\n&&D&&\nsecond", {{'D', "first\n"}}, 2},
        Case{"LineFeedsOnly", "head\n&&D&&\n\nline1\nline2", {{'D', "line1\nline2"}}, 1},
        Case{"MarkerAtSectionStart", "&&D&&\r\n&&G&&\r\n3", {{'D', ""}, {'G', "3"}}, 2},
        Case{"EmptyText", "", {{'D', ""}}, 0},
        Case{"TextBeforeFirstMarkerBelongsNowhere", "题目&&D&&\r\nr", {{'D', "r"}}, 1},
        Case{"ThirtyThreeMarkers",
             ThirtyThreeMarkers(),
             {{'A', "0\r\n"}, {static_cast<char>('A' + 31), "31\r\n"}, {static_cast<char>('A' + 32), ""}},
             32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SectionText, NullTextAndClearLeaveNoSections) {
  CSectionText s;
  s.SetText("&&D&&\r\nx");
  s.SetText(nullptr);
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_STREQ(s.FindItem('D'), "");
  s.SetText("&&D&&\r\nx");
  s.Clear();
  EXPECT_STREQ(s.FindItem('D'), "");
}

TEST(SectionText, RuleTextKeepsHMarkersInTheirSection) {
  CSectionText s;
  s.SetRuleText("&&D&&\r\nline\r\n&&H&&\r\nmore\r\n&&G&&\r\n2");
  // The H marker and its line breaks stay in D's text, which runs on to the G marker.
  EXPECT_STREQ(s.FindItem('D'), "line\r\n&&H&&\r\nmore\r\n");
  EXPECT_STREQ(s.FindItem('H'), "");
  EXPECT_STREQ(s.FindItem('G'), "2");
}

TEST(SectionText, CopiesOwnTheirText) {
  CSectionText a;
  a.SetText("&&D&&\r\nrule");
  CSectionText b(a);
  // Changing a after the copy shows that b does not read from a's buffer.
  a.SetText("&&D&&\r\nother");
  EXPECT_STREQ(b.FindItem('D'), "rule");
  b = a;
  EXPECT_STREQ(b.FindItem('D'), "other");
}

TEST(SectionText, FirstMarkerPosition) {
  // Positions are bytes: the four characters before the marker take two each, which gives 8.
  EXPECT_EQ(CSectionText::FirstMarkerPosition("做题要求&&D&&\r\nx"), 8u);
  EXPECT_EQ(CSectionText::FirstMarkerPosition("a&&bcdefgh"), std::nullopt);
  // Three characters remain from the "&&", fewer than six, so it qualifies without a closing "&&".
  EXPECT_EQ(CSectionText::FirstMarkerPosition("xx&&D"), 2u);
  EXPECT_EQ(CSectionText::FirstMarkerPosition("no markers"), std::nullopt);
}

}  // namespace
}  // namespace foundation
