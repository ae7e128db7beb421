// One cubic Bezier curve fitted through a run of points: from P0 to E, with
// control points found by a pattern search that lowers the summed squared
// distance from each run point to the curve.
#pragma once

#include <QPointF>

#include <vector>

namespace examscreen {

struct BezierControls {
  QPointF c1, c2;
};

// The control points for the curve P0 → E through the run points.
BezierControls FitBezier(QPointF p0, const std::vector<QPointF>& run, QPointF e);

// The summed squared distance from the run points to the curve.
double BezierFitError(QPointF p0, QPointF c1, QPointF c2, QPointF e, const std::vector<QPointF>& run);

}  // namespace examscreen
