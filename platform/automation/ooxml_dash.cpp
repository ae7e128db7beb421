#include "platform/automation/ooxml_dash.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace platform::automation::ooxml {

namespace {

constexpr double kWidth = 100000;  // one line width in the file's units
// Stops beyond these are repeats to the eye; a hostile list stays cheap.
constexpr size_t kMaxStops = 64;
// Shorter dashes and spaces than this (a dot of a round cap, no gap) count
// as this long, so that the lengths compare by ratio.
constexpr double kShortest = 0.05;

struct Preset {
  std::string_view name;
  std::vector<DashStop> stops;  // in line widths
};

// The presets' patterns, each 1 a line width of dash and each 0 one of
// space: dot 1000, sysDot 10, sysDash 1110, dash 1111000, lgDash
// 11111111000, and the dash-dot kinds made of these.
const std::vector<Preset>& Presets() {
  static const std::vector<Preset> presets = {
      {"sysDot", {{1, 1}}},
      {"sysDash", {{3, 1}}},
      {"dot", {{1, 3}}},
      {"dash", {{4, 3}}},
      {"lgDash", {{8, 3}}},
      {"sysDashDot", {{3, 1}, {1, 1}}},
      {"sysDashDotDot", {{3, 1}, {1, 1}, {1, 1}}},
      {"dashDot", {{4, 3}, {1, 3}}},
      {"lgDashDot", {{8, 3}, {1, 3}}},
      {"lgDashDotDot", {{8, 3}, {1, 3}, {1, 3}}},
  };
  return presets;
}

double Ratio(double a, double b) { return std::fabs(std::log(std::max(a, kShortest) / std::max(b, kShortest))); }

// How far the pattern is from the preset: the mean ratio between their
// lengths, stop by stop over both repeated to a common length, at the
// preset's best alignment.
double Distance(const std::vector<DashStop>& stops, const std::vector<DashStop>& preset) {
  const size_t n = stops.size(), k = preset.size();
  const size_t common = n / std::gcd(n, k) * k;
  double best = std::numeric_limits<double>::infinity();
  for (size_t shift = 0; shift < k; ++shift) {
    double sum = 0;
    for (size_t i = 0; i < common; ++i) {
      const DashStop& a = stops[i % n];
      const DashStop& b = preset[(i + shift) % k];
      sum += Ratio(a.dash, b.dash) + Ratio(a.space, b.space);
    }
    best = std::min(best, sum / static_cast<double>(common));
  }
  return best;
}

}  // namespace

std::vector<DashStop> DashStops(const Node* custDash, std::string_view cap) {
  const double reach = cap == "rnd" || cap == "sq" ? kWidth : 0;
  std::vector<DashStop> stops;
  for (const Node* ds : Children(custDash, "ds")) {
    if (stops.size() == kMaxStops) break;
    const double dash = std::max(0.0, AttrNumber(ds, "d", 0)), space = std::max(0.0, AttrNumber(ds, "sp", 0));
    stops.push_back({dash + reach, std::max(0.0, space - reach)});
  }
  return stops;
}

std::string_view NearestPresetDash(const std::vector<DashStop>& stops) {
  if (stops.empty()) return "dash";
  std::vector<DashStop> widths;
  for (size_t i = 0; i < stops.size() && i < kMaxStops; ++i)
    widths.push_back({stops[i].dash / kWidth, stops[i].space / kWidth});
  std::string_view nearest = "dash";
  double best = std::numeric_limits<double>::infinity();
  for (const Preset& p : Presets()) {
    const double d = Distance(widths, p.stops);
    if (d < best) best = d, nearest = p.name;
  }
  return nearest;
}

}  // namespace platform::automation::ooxml
