/*
 * Fits by trial and error. FitBezier guesses two control points, then moves one coordinate at a
 * time and keeps a move only when BezierFitError falls. That error sums NearestSquared over the
 * run, which samples the curve coarsely and then closes in by the secant method, so each trial
 * move costs a full pass over the run.
 */
#include "client/examscreen/widgets/bezier_fit.h"

#include <algorithm>
#include <cmath>

namespace examscreen {

namespace {

// The curve with its parameter t from -1 (at P0) to 1 (at E).
struct Curve {
  QPointF p0, c1, c2, e;
  QPointF At(double t) const {
    const double s = (t + 1) / 2, r = 1 - s;
    return r * r * r * p0 + 3 * r * r * s * c1 + 3 * r * s * s * c2 + s * s * s * e;
  }
  QPointF Slope(double t) const {
    const double s = (t + 1) / 2, r = 1 - s;
    // The derivative by s carries a factor of 3, and s moves half as fast as t, which leaves 1.5.
    return 1.5 * (r * r * (c1 - p0) + 2 * r * s * (c2 - c1) + s * s * (e - c2));
  }
};

double Dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
double Squared(QPointF a) { return Dot(a, a); }

// The squared distance from the point to the nearest point of the curve.
double NearestSquared(const Curve& curve, QPointF r, int n) {
  const double step = 2.0 / n;
  double bestT = -1, best = Squared(curve.At(-1) - r);
  // The bound lies a little over 1 so that rounding in the repeated sum does not lose the sample
  // at E.
  for (double t = -1; t <= 1.01; t += step) {
    const double d = Squared(curve.At(t) - r);
    if (d < best) best = d, bestT = t;
    if (d == 0) return 0;
  }
  // Secant refinement on (B(t) - R) · B'(t).
  auto f = [&](double t) { return Dot(curve.At(t) - r, curve.Slope(t)); };
  // The secant needs two starting values. When the best sample is the last one, the second is
  // taken one step back inside the curve.
  double t0 = bestT, t1 = bestT + step > 1 ? 1 - step : bestT + step;
  double f0 = f(t0), f1 = f(t1);
  best = std::min(best, Squared(curve.At(t1) - r));
  // Equal values would divide by zero. A poor secant step does no harm, since best can only fall.
  for (int i = 0; i < 100 && f1 != 0 && f1 != f0 && best != 0; ++i) {
    const double t2 = std::clamp(t1 - f1 * (t1 - t0) / (f1 - f0), -1.0, 1.0);
    const double moved = std::abs(t2 - t1);
    t0 = t1, f0 = f1;
    t1 = t2, f1 = f(t2);
    best = std::min(best, Squared(curve.At(t1) - r));
    if (moved < 0.001) break;
  }
  return best;
}

}  // namespace

double BezierFitError(QPointF p0, QPointF c1, QPointF c2, QPointF e, const std::vector<QPointF>& run) {
  const Curve curve{p0, c1, c2, e};
  const int n = 2 * (static_cast<int>(run.size()) + 2);
  double sum = 0;
  for (const QPointF& r : run) sum += NearestSquared(curve, r, n);
  return sum;
}

BezierControls FitBezier(QPointF p0, const std::vector<QPointF>& run, QPointF e) {
  if (run.empty()) return {p0, e};
  // Makes the first run point the midpoint of P0 and C1: from (0,0) and (1,2), C1 starts at (2,4).
  BezierControls c{2 * run.front() - p0, 2 * run.back() - e};
  double best = BezierFitError(p0, c.c1, c.c2, e, run);
  for (int pass = 0; pass < 2; ++pass) {
    for (int coordinate = 0; coordinate < 4; ++coordinate) {
      QPointF& point = coordinate < 2 ? c.c1 : c.c2;
      const QPointF anchor = coordinate < 2 ? p0 : e;
      const bool isX = coordinate % 2 == 0;
      double step = 0.5;
      while (std::abs(step) >= 0.01) {
        const double old = isX ? point.x() : point.y();
        // The move is relative to the distance from the anchor: 10 with anchor 4 and step 0.5 goes
        // to 13.
        const double moved = old + step * (old - (isX ? anchor.x() : anchor.y()));
        isX ? point.setX(moved) : point.setY(moved);
        const double error = BezierFitError(p0, c.c1, c.c2, e, run);
        if (error == best) break;
        if (error > best) {
          isX ? point.setX(old) : point.setY(old);
          // Each failure reverses the step and cuts it to a third: 0.5, -0.167, 0.056, -0.019, and
          // 0.006 ends the loop.
          step *= -1.0 / 3;
        } else {
          best = error;
        }
      }
    }
  }
  return c;
}

}  // namespace examscreen
