/*
 * Judges positions, matrices, guide paths and drawn shapes in the description and returns the
 * satisfied fraction of a check. The element in scope is read first, because the search for a
 * second element moves the cursor away from it. The position checks then turn the difference
 * between the two into a relation word and compare that with the rule's argument. The guide check
 * reduces an outline to two end points and compares them with the object's move, while the shape
 * check only compares stored counts.
 */
#include "graders/media/kindral/flash_shape_checks.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundation/text/number_format.h"
#include "graders/media/kindral/flash_checks.h"
#include "graders/media/kindral/flash_search.h"

namespace kindral {
namespace {

using foundation::CMarkup;
using foundation::CRuleScriptLine;
using foundation::CRuleScriptToken;

// Coordinates closer than this count as equal, in the relation words as well as in finding where
// an outline returns to its start.
constexpr double kNoChange = 0.001;
// Allowed miss on each axis, with the limit itself excluded: 4.9 passes and 5.0 fails.
constexpr double kGuideSlack = 5.0;

struct Point {
  double x = 0, y = 0;
};

std::optional<Point> Position(CMarkup& doc) {
  std::string left, top;
  // Both texts are read from the same element, so the first ReadChildText must leave the cursor on
  // it. One missing coordinate makes the whole position unknown.
  if (!ReadChildText(doc, "left", left) || !ReadChildText(doc, "top", top)) return std::nullopt;
  return Point{foundation::ParseDouble(CleanFlashValue(left)), foundation::ParseDouble(CleanFlashValue(top))};
}

// The relation word of a difference: words[0] larger, [1] smaller, [2] equal.
const char* Relation(double d, const char* const words[3]) {
  // Tested before the sign, so that a tiny difference such as 0.0005 is "equal" and not "larger".
  if (std::fabs(d) < kNoChange) return words[2];
  return d > 0 ? words[0] : words[1];
}

// 1.0 when the arguments from first on, each named x or y, give the
// relation word of B − A; an argument of another name ends the loop.
double Relations(const CRuleScriptLine& line, const CRuleScriptToken* check, int first, Point a, Point b,
                 const char* x, const char* y, const char* const words[3]) {
  const int n = line.GetArgumentCount(check);
  int satisfied = 0;
  for (int i = first; i <= n; ++i) {
    const CRuleScriptToken* arg = line.GetArgument(check, i);
    if (!arg) return 0.0;
    double d;
    if (arg->GetName() == x)
      d = b.x - a.x;
    else if (arg->GetName() == y)
      d = b.y - a.y;
    else
      break;
    if (arg->GetValue() == Relation(d, words)) ++satisfied;
  }
  // An argument with a foreign name has ended the loop early, so the count falls short and the
  // result is 0.0. With five arguments and first = 4, both relations must hold.
  return satisfied == n - first + 1 ? 1.0 : 0.0;
}

// The order must match the indexes used in Relation: larger, smaller, equal. The rule's value is
// compared byte for byte with these GBK strings.
const char* const kPositionWords[3] = {"\xB4\xF3\xD3\xDA", "\xD0\xA1\xD3\xDA", "\xB5\xC8\xD3\xDA"};  // 大于 小于 等于
const char* const kMovementWords[3] = {"\xD4\xF6\xB4\xF3", "\xBC\xF5\xD0\xA1", "\xB2\xBB\xB1\xE4"};  // 增大 减小 不变

}  // namespace

double CheckElementLocation(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  const int n = line.GetArgumentCount(check);
  // The first three arguments only select the second element. Without a fourth no relation is
  // asked, and the check passes without searching.
  if (n < 4) return 1.0;
  // Must come before FindDocument, which resets the cursor and loses the element in scope.
  const std::optional<Point> a = Position(doc);
  if (!a) return 0.0;
  if (!FindDocument(doc) || !FindChildWith(doc, "Layer", line.GetArgument(check, 1)) ||
      !FindInGroup(doc, "Elements", "Element", line.GetArgument(check, 2), line.GetArgument(check, 3)))
    return 0.0;
  const std::optional<Point> b = Position(doc);
  if (!b) return 0.0;
  return Relations(line, check, 4, *a, *b, "loc_x", "loc_y", kPositionWords);
}

double CheckShapePath(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  const int n = line.GetArgumentCount(check);
  if (n < 2) return 1.0;
  const std::optional<Point> a = Position(doc);
  if (!a) return 0.0;
  // Leaves Elements and then the layer's inside, so that the layer is the current child again.
  // FindInGroup can then enter it afresh and also find an element that stands before the first
  // one.
  doc.OutOfElem();
  doc.OutOfElem();
  if (!FindInGroup(doc, "Elements", "Element", line.GetArgument(check, 1), line.GetArgument(check, 2))) return 0.0;
  // With only the two selectors, it is enough that the element exists.
  if (n == 2) return 1.0;
  const std::optional<Point> b = Position(doc);
  if (!b) return 0.0;
  return Relations(line, check, 3, *a, *b, "path_x", "path_y", kMovementWords);
}

double CheckMatrixValues(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  const int n = line.GetArgumentCount(check);
  if (n < 2) return 1.0;
  int count = 0;
  for (int i = 1; i <= n; ++i) {
    const CRuleScriptToken* arg = line.GetArgument(check, i);
    if (!arg || (arg->GetName() != "tx" && arg->GetName() != "ty")) break;
    // Counts the levels really entered, so that the same number is left again however far the
    // search came. Otherwise the next argument would start from inside the matrix and not from the
    // element.
    int entered = 0;
    if (doc.IntoElem()) {
      ++entered;
      if (doc.FindChildElem("matrix") && doc.IntoElem()) {
        ++entered;
        if (doc.FindChildElem(arg->GetName().c_str()) && doc.IntoElem()) {
          ++entered;
          if (CompareFlashValue(ArgumentCompareCode(*arg), arg->GetValue(), doc.GetData())) ++count;
        }
      }
    }
    while (entered-- > 0) doc.OutOfElem();
  }
  // An argument of another name ends the loop but still counts in n: tx matching and a foreign
  // second argument give 0.5.
  return static_cast<double>(count) / n;
}

double CheckMotionGuide(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  const int n = line.GetArgumentCount(check);
  if (n <= 0) return 0.0;
  // The guided object's first and second positions.
  Point guided[2];
  if (!doc.IntoElem()) return 0.0;
  for (Point& p : guided) {
    if (!doc.FindChildElem("point")) return 0.0;
    p = {foundation::ParseDouble(doc.GetChildAttrib("left")), foundation::ParseDouble(doc.GetChildAttrib("top"))};
  }
  // The guide layer: argument 1 (and 2 when there are exactly two), with
  // "parentLayer" standing for "layername".
  struct Selector {
    std::string name, value;
  };
  std::vector<Selector> selectors;
  for (int i = 1; i <= (n == 2 ? 2 : 1); ++i) {
    const CRuleScriptToken* arg = line.GetArgument(check, i);
    if (!arg) return 0.0;
    selectors.push_back({arg->GetName() == "parentLayer" ? "layername" : arg->GetName(), arg->GetValue()});
  }
  if (!FindDocument(doc)) return 0.0;
  bool found = false;
  // Takes the first layer that satisfies all selectors. If that layer has no ShapePoint the check
  // fails, and later layers are not tried.
  while (!found && doc.FindChildElem("Layer")) {
    found = true;
    for (const auto& s : selectors) found = found && doc.GetChildAttrib(s.name.c_str()) == s.value;
  }
  if (!found || !doc.IntoElem() || !doc.FindChildElem("ShapePoint")) return 0.0;
  const int count = foundation::ParseLong(doc.GetChildAttrib("PointNumber"));
  if (count <= 0 || !doc.IntoElem()) return 0.0;
  std::vector<Point> p;
  while (static_cast<int>(p.size()) < count && doc.FindChildElem("point"))
    p.push_back({foundation::ParseDouble(doc.GetChildAttrib("x")), foundation::ParseDouble(doc.GetChildAttrib("y"))});
  // Fewer points than announced fail the check, since the indexes below rely on count entries.
  // Together with count > 0 this guarantees that p[0] exists.
  if (static_cast<int>(p.size()) < count) return 0.0;

  // The path line: back from the middle of the first run to p[0], then on
  // from where the outline returned to p[0].
  int k = 1;
  for (int i = 1; i < count; ++i) {
    if (std::fabs(p[i].x - p[0].x) < kNoChange && std::fabs(p[i].y - p[0].y) < kNoChange) {
      k = i + 1;
      break;
    }
  }
  // h - 1 is the middle of the first k points, and k + c - 1 the middle of the count - k points
  // after them, so both stay inside p. For a plain line of two points k = 1, h = 1 and c = 1,
  // which gives p[0] and p[1].
  const int h = (k + 1) / 2;
  const int c = (count - k + 1) / 2;
  const Point first = p[static_cast<size_t>(h - 1)];
  const Point last = c > 0 ? p[static_cast<size_t>(k + c - 1)] : p[0];
  const Point& p1 = guided[0];
  const Point& p2 = guided[1];
  // Compares the object's offsets from the two path ends, so a constant shift between object and
  // path cancels out. For a path from 0 to 100, a move from 0 to 94 gives bx = 0 - (94 - 100) = 6
  // and fails, while 100 to 0 gives ax = 0 and passes. Either direction is accepted.
  const double ax = (p2.x - first.x) - (p1.x - last.x), ay = (p2.y - first.y) - (p1.y - last.y);
  const double bx = (p1.x - first.x) - (p2.x - last.x), by = (p1.y - first.y) - (p2.y - last.y);
  const bool forward = std::fabs(ax) < kGuideSlack && std::fabs(ay) < kGuideSlack;
  const bool backward = std::fabs(bx) < kGuideSlack && std::fabs(by) < kGuideSlack;
  return forward || backward ? 1.0 : 0.0;
}

double CheckShapeKind(const CRuleScriptLine& line, const CRuleScriptToken* check, CMarkup& doc) {
  const int n = line.GetArgumentCount(check);
  if (n <= 0) return 1.0;
  const CRuleScriptToken* arg = line.GetArgument(check, 1);
  if (!arg) return 0.0;
  // ShapePoint is still the current child and has not been entered, so its attributes can be read
  // directly.
  const int points = foundation::ParseLong(doc.GetChildAttrib("PointNumber"));
  const int edges = foundation::ParseLong(doc.GetChildAttrib("edgenumber"));
  const int lines = foundation::ParseLong(doc.GetChildAttrib("lineCnt"));
  struct Kind {
    const char* name;
    int lines, points, edges;
  };
  // All three counts must agree with the row; an ellipse, for example, has no straight lines but
  // eight points and eight edges.
  static const Kind kKinds[] = {
      {"\xC8\xFD\xBD\xC7\xD0\xCD", 3, 3, 3},  // 三角型
      {"\xCB\xC4\xB1\xDF\xD0\xCD", 4, 4, 4},  // 四边型
      {"\xCD\xD6\xD4\xB2", 0, 8, 8},          // 椭圆
      {"\xD6\xB1\xCF\xDF", 1, 2, 1},          // 直线
  };
  // Only the first argument is judged, but the result is divided by the number of arguments, so a
  // right shape with one extra argument earns 0.5.
  for (const auto& kind : kKinds)
    if (arg->GetValue() == kind.name) return kind.lines == lines && kind.points == points && kind.edges == edges ? 1.0 / n : 0.0;
  return 0.0;
}

}  // namespace kindral
