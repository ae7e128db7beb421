/*
 * Grades recorded Paint operations against expected ones. ScorePaintOperations tries each expected
 * record on the candidate records and adds up the best results. MatchPaintOperation picks the
 * comparison by command type; MatchTool and MatchDialog then turn the parts that agree into a
 * share of the expected weight. Colours are compared as plain numbers, so both sides must have
 * been through MapRecordColours first.
 */
#include "graders/media/paivel/paint_matching.h"

#include <algorithm>
#include <cstdlib>

#include "platform/text/text.h"

namespace paivel {
namespace {

enum class Part { kNotTested, kFails, kPasses };

// Within the tolerance; computed in 64 bits so that no coordinate overflows.
bool Near(int64_t expected, int64_t actual, int64_t tolerance) { return std::llabs(expected - actual) <= tolerance; }

Part Position(const PaintOperationRecord& e, const PaintOperationRecord& c) {
  // Four zeros mean that no position is given, so the part enters neither count. This comes before
  // the tool switch: a select tool without coordinates is untested, while one with coordinates
  // fails.
  if (e.x[0] == 0 && e.y[0] == 0 && e.x[1] == 0 && e.y[1] == 0) return Part::kNotTested;
  const bool start = Near(e.x[0], c.x[0], e.margin) && Near(e.y[0], c.y[0], e.margin);
  switch (e.commandId) {
    case kToolText:
    case kToolFill:
    case kToolAirbrush:
      return start ? Part::kPasses : Part::kFails;
    // With a margin of 5 and an expected width of 100, a candidate shape from x 12 to x 115 is 103
    // wide and passes.
    case kToolLine:
    case kToolRect:
    case kToolEllipse:
    case kToolRoundRect:
      // An expected shape gives its width and height in place of the end.
      return start && Near(e.x[1], int64_t(c.x[1]) - c.x[0], e.margin) &&
                     Near(e.y[1], int64_t(c.y[1]) - c.y[0], e.margin)
                 ? Part::kPasses
                 : Part::kFails;
    default:
      return Part::kFails;
  }
}

// Each side goes by its own button, so a colour drawn with the left button matches the same colour
// drawn with the right.
int32_t DrawingColour(const PaintOperationRecord& r) { return r.mouseButton == 0 ? r.foreColor : r.backColor; }

Part Colour(const PaintOperationRecord& e, const PaintOperationRecord& c) {
  if (e.untestColor == 1) return Part::kNotTested;
  return DrawingColour(e) == DrawingColour(c) ? Part::kPasses : Part::kFails;
}

struct Tally {
  int possible = 1, got = 1;  // the right command was used
  void Add(Part part) {
    if (part == Part::kNotTested) return;
    ++possible;
    if (part == Part::kPasses) ++got;
  }
  void Add(bool specified, bool equal) { Add(!specified ? Part::kNotTested : equal ? Part::kPasses : Part::kFails); }
};

// Only the upper end is capped: weight 50 with 2 of 3 parts gives 0.333, and a negative weight
// stays negative.
double Weighted(const PaintOperationRecord& e, double share) { return std::min(1.0, e.weight * 0.01 * share); }
double Weighted(const PaintOperationRecord& e, const Tally& t) {
  return Weighted(e, static_cast<double>(t.got) / t.possible);
}

double MatchTool(const PaintOperationRecord& e, const PaintOperationRecord& c) {
  if (e.commandId != c.commandId) return 0.0;
  Tally t;
  if (e.commandId == kToolText) {
    // A zero or empty expected value means untested, so a rule can ask for italic but not for its
    // absence.
    t.Add(!e.faceName.empty(), e.faceName == c.faceName);
    t.Add(e.fontHeight != 0, e.fontHeight == c.fontHeight);
    t.Add(e.fontWeight != 0, e.fontWeight == c.fontWeight);
    t.Add(e.italic != 0, e.italic == c.italic);
    t.Add(e.underline != 0, e.underline == c.underline);
    t.Add(!e.text.empty(), platform::text::LowerAscii(e.text) == platform::text::LowerAscii(c.text));
  }
  t.Add(Colour(e, c));
  t.Add(Position(e, c));
  return Weighted(e, t);
}

double MatchDialog(const PaintOperationRecord& e, const PaintOperationRecord& c) {
  if (e.menuOrDialogId != c.menuOrDialogId) return 0.0;
  switch (e.menuOrDialogId) {
    case kMenuRotate:
      return e.rotation == c.rotation ? Weighted(e, 1.0) : 0.0;
    case kMenuStretchSkew:
      return e.stretchH == c.stretchH && e.stretchV == c.stretchV && e.skewH == c.skewH && e.skewV == c.skewV
                 ? Weighted(e, 1.0)
                 : 0.0;
    case kMenuAttributes: {
      int possible = 1, got = 1;
      // Width, height and unit count as one part. With the colour mode also tested, a wrong width
      // and a right mode give 2 of 3.
      if (e.unit != 0) {
        possible = 2;
        got = e.picWidth == c.picWidth && e.picHeight == c.picHeight && e.unit == c.unit ? 2 : 1;
      }
      if (e.colorMode != 0) {
        ++possible;
        if (e.colorMode == c.colorMode) ++got;
      }
      return Weighted(e, static_cast<double>(got) / possible);
    }
    default:
      return 0.0;
  }
}

}  // namespace

// The argument order matters: weight and margin are read from e, and a decoded candidate record
// has 0 in both.
double MatchPaintOperation(const PaintOperationRecord& e, const PaintOperationRecord& c) {
  if (e.commandType != c.commandType) return 0.0;
  switch (e.commandType) {
    case kMenuCommand:
      return e.menuOrDialogId == c.menuOrDialogId ? Weighted(e, 1.0) : 0.0;
    case kToolCommand:
      return MatchTool(e, c);
    case kDialogCommand:
      return MatchDialog(e, c);
    default:
      return 0.0;
  }
}

double ScorePaintOperations(const PaintRecordList& expected, const PaintRecordList& candidate) {
  if (candidate.empty()) return 0.0;
  double grade = 0;
  for (const auto& e : expected) {
    // The largest non-zero result (a negative weight gives negative ones).
    double best = 0;
    bool found = false;
    for (const auto& c : candidate) {
      const double m = MatchPaintOperation(e, c);
      // Zeros are skipped because 0 would beat any negative result: 0, -0.2 and -0.1 give -0.1.
      // The found flag lets the first negative replace the initial 0.
      if (m != 0 && (!found || m > best)) {
        best = m;
        found = true;
      }
    }
    grade += best;
  }
  return grade;
}

}  // namespace paivel
