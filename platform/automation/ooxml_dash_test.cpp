// Custom dashes as the nearest preset: the presets' own patterns as the
// standard draws them (each 1 a line width of dash, each 0 one of space);
// LibreOffice's lines are powerpoint_pptx_loader_test's.
#include "platform/automation/ooxml_dash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::automation::ooxml {
namespace {

// Lengths in line widths, as a:ds holds them (thousandths of a percent).
std::vector<DashStop> Widths(std::initializer_list<std::pair<double, double>> stops) {
  std::vector<DashStop> out;
  for (const auto& [d, sp] : stops) out.push_back({d * 100000, sp * 100000});
  return out;
}

TEST(CustomDash, ReadsAsThePresetOfItsPattern) {
  const struct {
    std::vector<DashStop> stops;
    const char* preset;
  } cases[] = {
      {Widths({{1, 3}}), "dot"},                              // 1000
      {Widths({{4, 3}}), "dash"},                             // 1111000
      {Widths({{8, 3}}), "lgDash"},                           // 11111111000
      {Widths({{4, 3}, {1, 3}}), "dashDot"},                  // 11110001000
      {Widths({{8, 3}, {1, 3}}), "lgDashDot"},                // 111111110001000
      {Widths({{8, 3}, {1, 3}, {1, 3}}), "lgDashDotDot"},     // 1111111100010001000
      {Widths({{3, 1}}), "sysDash"},                          // 1110
      {Widths({{1, 1}}), "sysDot"},                           // 10
      {Widths({{3, 1}, {1, 1}}), "sysDashDot"},               // 111010
      {Widths({{3, 1}, {1, 1}, {1, 1}}), "sysDashDotDot"},    // 11101010
      // The same patterns written from another stop, or twice over.
      {Widths({{1, 3}, {8, 3}}), "lgDashDot"},
      {Widths({{1, 1}, {1, 1}, {3, 1}}), "sysDashDotDot"},
      {Widths({{4, 3}, {4, 3}}), "dash"},
      // Near one: a little longer dashes, or dots of no length (round caps).
      {Widths({{4.5, 3.2}}), "dash"},
      {Widths({{0, 3}}), "dot"},
      // A dash without a pattern, or without spaces, is still a dash.
      {{}, "dash"},
      {Widths({{2, 0}}), "sysDash"},
  };
  for (const auto& c : cases) {
    std::string pattern;
    for (const DashStop& s : c.stops) pattern += std::to_string(s.dash) + "/" + std::to_string(s.space) + " ";
    EXPECT_EQ(NearestPresetDash(c.stops), c.preset) << pattern;
  }
}

// A round or square cap reaches half a line width past each end of a dash:
// the dashes are drawn a width longer, the spaces a width shorter (never
// below none); a flat cap, or none written, leaves the lengths.
TEST(CustomDash, CapsLengthenTheDashes) {
  const std::string xml =
      "<a:custDash xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:ds d=\"201000\" sp=\"199000\"/><a:ds d=\"1000\" sp=\"50000\"/></a:custDash>";
  std::string error;
  const auto doc = ParseXml(xml, &error);
  ASSERT_TRUE(doc) << error;
  const struct {
    const char* cap;
    std::vector<DashStop> stops;
  } cases[] = {
      {"rnd", {{301000, 99000}, {101000, 0}}},
      {"sq", {{301000, 99000}, {101000, 0}}},
      {"flat", {{201000, 199000}, {1000, 50000}}},
  };
  for (const auto& c : cases) {
    const std::vector<DashStop> stops = DashStops(doc->Root(), c.cap);
    ASSERT_EQ(stops.size(), c.stops.size()) << c.cap;
    for (size_t i = 0; i < stops.size(); ++i) {
      EXPECT_DOUBLE_EQ(stops[i].dash, c.stops[i].dash) << c.cap << " " << i;
      EXPECT_DOUBLE_EQ(stops[i].space, c.stops[i].space) << c.cap << " " << i;
    }
  }
  EXPECT_EQ(DashStops(doc->Root()).front().dash, 201000);
}

}  // namespace
}  // namespace platform::automation::ooxml
