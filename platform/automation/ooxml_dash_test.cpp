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

}  // namespace
}  // namespace platform::automation::ooxml
