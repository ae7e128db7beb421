// Range and the format objects reached from it (Font, Interior, Borders,
// Border, FormatConditions, Comment). The format objects hold the distinct
// values of the range's cells when they were asked for: a member whose
// values differ reads as null.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/automation/excel_objects.h"
#include "platform/automation/ooxml_colors.h"
#include "platform/text/text.h"

namespace platform::automation::excel {

namespace {

using office::Common;
using office::IndexArgument;

int64_t Area(const RangeRef& r) {
  // The first factor is widened to 64 bits before the multiplication, since the cell count of a
  // large range does not fit in 32 bits. Both corners are inclusive, hence the + 1: A1:C4 gives 4
  // * 3 = 12.
  return static_cast<int64_t>(r.last.row - r.first.row + 1) * (r.last.column - r.first.column + 1);
}

// The stored cells of the range, in row order.
template <class F>
int64_t ForStoredCells(const SheetModel& sheet, const RangeRef& r, F f) {
  int64_t count = 0;
  // The map is ordered by row, so the walk can start at the first corner and stop at the first
  // cell below the last row. Its cost follows the number of stored cells in those rows, not the
  // area of the range.
  for (auto it = sheet.cells.lower_bound(r.first); it != sheet.cells.end() && it->first.row <= r.last.row; ++it) {
    // Between two rows of the range the walk also passes cells to its right and left. For B2:C3 it
    // may meet D2 and A3, which must be neither handed to f nor counted.
    if (it->first.column < r.first.column || it->first.column > r.last.column) continue;
    f(it->first, it->second);
    ++count;
  }
  // Callers compare this count with Area to learn whether the range also has cells that are not
  // stored.
  return count;
}

// The distinct formats of the range's cells (the default one too when some
// cells are not stored).
std::vector<CellFormat> FormatsIn(const SheetRef& s, const RangeRef& r) {
  // The set works on format indexes, so two table entries with equal content both stay in the
  // result. Code that needs distinct fonts or borders has to compare those itself.
  std::set<int32_t> indexes;
  int64_t stored = ForStoredCells(*s.sheet, r, [&](CellRef, const CellModel& c) { indexes.insert(c.format); });
  // A cell that is not stored has format 0. In A1:A3 with only A1 stored, 1 < 3, so index 0 joins
  // whatever A1 uses.
  if (stored < Area(r)) indexes.insert(0);
  std::vector<CellFormat> formats;
  // An index outside the table falls back to entry 0. The cast turns a negative index into a huge
  // one, so the same test catches it. Entry 0 is read unchecked, so the table must not be empty.
  for (int32_t i : indexes) formats.push_back(s.book->formats[static_cast<size_t>(i) < s.book->formats.size() ? i : 0]);
  return formats;
}

// Reads one member from each item and lets Common reduce the results to a single Variant. The
// format objects and the cell format members of Range get their answers through here.
template <class T, class F>
Variant CommonOf(const std::vector<T>& items, F f) {
  std::vector<Variant> values;
  values.reserve(items.size());
  for (const T& item : items) values.push_back(f(item));
  return Common(values);
}

Variant ColorIndexOf(int32_t rgb) { return ooxml::NearestPaletteIndex(rgb); }

// Returns the style names as the Chinese user interface shows them. The combined case has to be
// tested first, otherwise a bold italic font would be reported as bold only.
std::string FontStyleOf(const FontModel& f) {
  if (f.bold && f.italic) return "加粗 倾斜";
  if (f.bold) return "加粗";
  if (f.italic) return "倾斜";
  return "常规";
}

// Works on its own copy of the fonts, so later changes to the cells do not show in an object
// already handed out. The getters capture this, so the object must stay at its address; it is
// created in place with make_shared.
class FontObject : public XlObject {
 public:
  explicit FontObject(std::vector<FontModel> fonts) : XlObject("Font"), f_(std::move(fonts)) {
    // Registers a read-only member: get picks the value from one font and is applied to the whole
    // list at each read, not at construction.
    auto member = [this](const char* name, auto get) {
      Prop(name, [this, get](const auto&) -> Variant { return CommonOf(f_, get); });
    };
    member("Name", [](const FontModel& f) -> Variant { return f.name; });
    member("Size", [](const FontModel& f) -> Variant { return f.size; });
    member("Bold", [](const FontModel& f) -> Variant { return f.bold; });
    member("Italic", [](const FontModel& f) -> Variant { return f.italic; });
    member("Strikethrough", [](const FontModel& f) -> Variant { return f.strikethrough; });
    member("Subscript", [](const FontModel& f) -> Variant { return f.subscript; });
    member("Superscript", [](const FontModel& f) -> Variant { return f.superscript; });
    member("Shadow", [](const FontModel& f) -> Variant { return f.shadow; });
    member("OutlineFont", [](const FontModel& f) -> Variant { return f.outline; });
    member("Underline", [](const FontModel& f) -> Variant { return f.underline; });
    // Colors are passed as doubles although the model keeps them as integers; the Interior and
    // Border objects do the same.
    member("Color", [](const FontModel& f) -> Variant { return static_cast<double>(f.color); });
    member("ColorIndex", [](const FontModel& f) -> Variant { return ColorIndexOf(f.color); });
    member("FontStyle", [](const FontModel& f) -> Variant { return FontStyleOf(f); });
    member("Background", [](const FontModel&) -> Variant { return static_cast<int32_t>(xlAutomatic); });
  }

 private:
  std::vector<FontModel> f_;
};

class InteriorObject : public XlObject {
 public:
  explicit InteriorObject(std::vector<InteriorModel> interiors) : XlObject("Interior"), i_(std::move(interiors)) {
    auto member = [this](const char* name, auto get) {
      Prop(name, [this, get](const auto&) -> Variant { return CommonOf(i_, get); });
    };
    member("Pattern", [](const InteriorModel& i) -> Variant { return i.pattern; });
    member("Color", [](const InteriorModel& i) -> Variant { return static_cast<double>(i.color); });
    member("ColorIndex", [](const InteriorModel& i) -> Variant {
      // Without a pattern there is no fill to describe, so the index is xlNone, whatever color the
      // model holds.
      return i.pattern == xlNone ? Variant(static_cast<int32_t>(xlNone)) : ColorIndexOf(i.color);
    });
    member("PatternColor", [](const InteriorModel& i) -> Variant { return static_cast<double>(i.patternColor); });
    member("PatternColorIndex", [](const InteriorModel& i) -> Variant {
      // The pattern color plays no part when there is no pattern or a solid one, so the index is
      // then xlAutomatic and the stored color is not looked up.
      return i.pattern == xlNone || i.pattern == xlSolid ? Variant(static_cast<int32_t>(xlAutomatic))
                                                         : ColorIndexOf(i.patternColor);
    });
  }

 private:
  std::vector<InteriorModel> i_;
};

// Describes one edge, or one diagonal, of a range. The lines are a copy made by
// BordersObject::Edge, so the object needs neither the sheet nor the collection it came from.
class BorderObject : public XlObject {
 public:
  explicit BorderObject(std::vector<BorderModel> borders) : XlObject("Border"), b_(std::move(borders)) {
    auto member = [this](const char* name, auto get) {
      Prop(name, [this, get](const auto&) -> Variant { return CommonOf(b_, get); });
    };
    member("LineStyle", [](const BorderModel& b) -> Variant { return b.lineStyle; });
    // An edge without a line still answers with a weight, xlThin, instead of the weight left in
    // the model.
    member("Weight", [](const BorderModel& b) -> Variant { return b.lineStyle == xlNone ? xlThin : b.weight; });
    member("Color", [](const BorderModel& b) -> Variant { return static_cast<double>(b.color); });
    member("ColorIndex", [](const BorderModel& b) -> Variant {
      return b.lineStyle == xlNone ? Variant(static_cast<int32_t>(xlNone)) : ColorIndexOf(b.color);
    });
  }

 private:
  std::vector<BorderModel> b_;
};

// The border drawn on one edge of a cell: its own, else the neighbour's
// facing edge (the application shows either as the same line).
BorderModel EdgeOf(const SheetRef& s, CellRef at, int32_t edge) {
  // Find gives null for a cell that is not stored and the result goes straight into FormatOf,
  // which therefore has to accept null.
  BorderModel own = s.book->FormatOf(s.sheet->Find(at)).Border(edge);
  // A diagonal lies inside its cell and has no facing edge, so only the cell itself can supply it.
  // For the other edges the cell's own line wins over the neighbour's.
  if (own.lineStyle != xlNone || edge == xlDiagonalDown || edge == xlDiagonalUp) return own;
  CellRef other = at;
  int32_t facing = edge;
  switch (edge) {
    case xlEdgeLeft: other.column -= 1, facing = xlEdgeRight; break;
    case xlEdgeRight: other.column += 1, facing = xlEdgeLeft; break;
    case xlEdgeTop: other.row -= 1, facing = xlEdgeBottom; break;
    case xlEdgeBottom: other.row += 1, facing = xlEdgeTop; break;
  }
  // Row 1 has no neighbour above and column 1 none to the left, so the cell's own empty edge is
  // the answer there.
  if (other.row < 1 || other.column < 1) return own;
  return s.book->FormatOf(s.sheet->Find(other)).Border(facing);
}

// The distinct lines along one edge of the range (inside edges: between its cells).
std::vector<BorderModel> EdgeLines(const SheetRef& s, const RangeRef& r, int32_t edge) {
  // The range is first cut down to the cells that carry the wanted edge, then the lines on those
  // cells are collected. For B2:D5 the left edge is looked up on B2:B5 and the bottom edge on
  // B5:D5.
  std::vector<CellRef> positions;
  int32_t cellEdge = edge;
  RangeRef line = r;
  switch (edge) {
    case xlEdgeLeft: line.last.column = r.first.column; break;
    case xlEdgeRight: line.first.column = r.last.column; break;
    case xlEdgeTop: line.last.row = r.first.row; break;
    case xlEdgeBottom: line.first.row = r.last.row; break;
    case xlInsideVertical:
      // A single column has nothing between its cells; one default border stands for that, so the
      // result is not an empty list. Single rows are handled alike below.
      if (r.first.column == r.last.column) return {BorderModel()};
      // An inside line is the right edge of each column but the last. For B2:D5 these are the
      // right edges of B2:C5, and the outer edge of column D stays out.
      line.last.column = r.last.column - 1, cellEdge = xlEdgeRight;
      break;
    case xlInsideHorizontal:
      if (r.first.row == r.last.row) return {BorderModel()};
      line.last.row = r.last.row - 1, cellEdge = xlEdgeBottom;
      break;
    default: break;
  }
  std::vector<BorderModel> lines;
  auto add = [&](const BorderModel& b) {
    if (std::find(lines.begin(), lines.end(), b) == lines.end()) lines.push_back(b);
  };
  // Cells whose own edge or whose neighbour's facing edge may carry a line.
  RangeRef near = line;
  // A line may be stored only in the neighbour just outside the range, so the search area grows by
  // one cell on each side, clamped to the sheet.
  near.first.row = std::max(1, near.first.row - 1);
  near.first.column = std::max(1, near.first.column - 1);
  near.last.row = std::min(kMaxRows, near.last.row + 1);
  near.last.column = std::min(kMaxColumns, near.last.column + 1);
  std::set<CellRef> seen;
  ForStoredCells(*s.sheet, near, [&](CellRef at, const CellModel&) {
    // Each stored cell proposes itself and its four neighbours. With the left edge of B2:B5 wanted
    // and only A3 stored, A3 proposes B3, and EdgeOf finds the right edge of A3 there. Contains is
    // tested before the insert, so seen holds only cells of the line, and each is evaluated once.
    for (CellRef p : {at, CellRef{at.row, at.column - 1}, CellRef{at.row, at.column + 1}, CellRef{at.row - 1, at.column},
                      CellRef{at.row + 1, at.column}})
      if (line.Contains(p) && seen.insert(p).second) add(EdgeOf(s, p, cellEdge));
  });
  // Cells that were not reached are not stored and have no stored neighbour, so they count as
  // having the default border. This spares a visit to each cell of a whole row or column.
  if (static_cast<int64_t>(seen.size()) < Area(line)) add(BorderModel());
  return lines;
}

// Keeps the sheet and the range rather than copied formats, so its own members reflect the cells
// at the time of the read. The objects returned by Edge are fixed copies.
class BordersObject : public XlObject {
 public:
  BordersObject(SheetRef s, RangeRef r) : XlObject("Borders"), s_(std::move(s)), r_(r) {
    auto whole = [this](const char* name, auto get) {
      Prop(name, [this, get](const auto&) -> Variant {
        // The collection's own members combine the four outer edges; inside lines and diagonals
        // take no part. A line found on several edges is listed repeatedly, which does not matter
        // when the values are compared.
        std::vector<BorderModel> all;
        for (int32_t edge : {xlEdgeLeft, xlEdgeTop, xlEdgeBottom, xlEdgeRight})
          for (const BorderModel& b : EdgeLines(s_, r_, edge)) all.push_back(b);
        return CommonOf(all, get);
      });
    };
    whole("LineStyle", [](const BorderModel& b) -> Variant { return b.lineStyle; });
    whole("Weight", [](const BorderModel& b) -> Variant { return b.lineStyle == xlNone ? xlThin : b.weight; });
    whole("Color", [](const BorderModel& b) -> Variant { return static_cast<double>(b.color); });
    whole("ColorIndex", [](const BorderModel& b) -> Variant {
      return b.lineStyle == xlNone ? Variant(static_cast<int32_t>(xlNone)) : ColorIndexOf(b.color);
    });
    Prop("Count", [](const auto&) -> Variant { return 6; });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return Edge(args[0].ToInt32());
    });
  }
  ObjectPtr Edge(int32_t edge) const {
    // The range check works because the border constants are consecutive, from xlDiagonalDown (5)
    // to xlInsideHorizontal (12).
    if (edge < xlDiagonalDown || edge > xlInsideHorizontal) throw Error(kErrorException, "no border " + std::to_string(edge));
    if (edge == xlDiagonalDown || edge == xlDiagonalUp) {
      std::vector<BorderModel> lines;
      // Diagonals depend on the cell's own format alone, so the distinct formats are enough and no
      // neighbours are searched. Different formats may share the same diagonal, hence the
      // comparison before adding.
      for (const CellFormat& f : FormatsIn(s_, r_)) {
        BorderModel b = f.Border(edge);
        if (std::find(lines.begin(), lines.end(), b) == lines.end()) lines.push_back(b);
      }
      return std::make_shared<BorderObject>(lines);
    }
    return std::make_shared<BorderObject>(EdgeLines(s_, r_, edge));
  }

 private:
  SheetRef s_;
  RangeRef r_;
};

class FormatConditionObject : public XlObject {
 public:
  explicit FormatConditionObject(FormatConditionModel c) : XlObject("FormatCondition"), c_(std::move(c)) {
    Prop("Type", [this](const auto&) -> Variant { return c_.type; });
    Prop("Operator", [this](const auto&) -> Variant {
      // Only conditions of type 1 carry an operator; asking any other type raises an automation
      // error instead of returning a meaningless number.
      if (c_.type != 1) throw Error(kErrorException, "the condition has no operator");
      return c_.op;
    });
    Prop("Formula1", [this](const auto&) -> Variant { return c_.formula1; });
    Prop("Formula2", [this](const auto&) -> Variant {
      // An empty text in the model means that the condition has no second formula, and this is
      // reported as an error, not as an empty string.
      if (c_.formula2.empty()) throw Error(kErrorException, "the condition has no second formula");
      return c_.formula2;
    });
    Prop("Interior", [this](const auto&) -> Variant {
      // A condition that sets no interior still returns an object, filled with the default model,
      // so clients can read its members without testing for null. Font below does the same.
      return ObjectPtr(std::make_shared<InteriorObject>(std::vector<InteriorModel>{c_.interior.value_or(InteriorModel())}));
    });
    Prop("Font", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<FontObject>(std::vector<FontModel>{c_.font.value_or(FontModel())}));
    });
  }

 private:
  FormatConditionModel c_;
};

// Two ranges overlap when neither ends before the other starts, in rows and in columns. Corners
// are inclusive: A1:B2 and B2:C3 share B2 and intersect, while A1:B2 and C1:D2 do not, since
// column 3 lies past column 2.
bool Intersects(const RangeRef& a, const RangeRef& b) {
  return a.first.row <= b.last.row && b.first.row <= a.last.row && a.first.column <= b.last.column &&
         b.first.column <= a.last.column;
}

// Copies the conditions when it is created. Sharing one cell with the range is enough for a
// conditional format to be included.
class FormatConditionsObject : public XlObject {
 public:
  FormatConditionsObject(const SheetRef& s, const RangeRef& r) : XlObject("FormatConditions") {
    for (const ConditionalFormatModel& cf : s.sheet->conditionalFormats) {
      bool applies = false;
      // The flag gathers the result over all target ranges first, so a format with several
      // matching targets adds its conditions once.
      for (const RangeRef& target : cf.ranges) applies = applies || Intersects(target, r);
      if (applies) conditions_.insert(conditions_.end(), cf.conditions.begin(), cf.conditions.end());
    }
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(conditions_.size()); });
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      return ObjectPtr(std::make_shared<FormatConditionObject>(
          conditions_[IndexArgument(args[0], conditions_.size(), "format condition")]));
    });
  }

 private:
  std::vector<FormatConditionModel> conditions_;
};

class CommentObject : public XlObject {
 public:
  explicit CommentObject(CommentModel c) : XlObject("Comment"), c_(std::move(c)) {
    Call("Text", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 3);
      return c_.text;
    });
    Prop("Visible", [this](const auto&) -> Variant { return c_.visible; });
    Prop("Author", [this](const auto&) -> Variant { return c_.author; });
  }

 private:
  CommentModel c_;
};

class NameOfRange : public XlObject {
 public:
  explicit NameOfRange(NameModel n) : XlObject("Name"), n_(std::move(n)) {
    PropId(kDispIdValue, "Name", [this](const auto&) -> Variant { return n_.name; });
    Prop("RefersTo", [this](const auto&) -> Variant { return n_.refersTo; });
  }

 private:
  NameModel n_;
};

// Characters to points for a column width (the standard font's digit is 7
// pixels wide, with 5 pixels of padding; a pixel is 0.75 points).
double ColumnPoints(double chars) { return chars <= 0 ? 0 : std::round(chars * 7 + 5) * 0.75; }

// Converts through Variant, so that formula texts and AutoFit use the same number formatting as
// ToText.
std::string NumberText(double d) {
  Variant v(d);
  return v.ToText();
}

// The object behind ranges, single cells, rows and columns alike. It shares the sheet model, so
// reads see the current state and writes go straight to it. The view does not change which cells
// are covered; it affects Count, indexing with one argument, Hidden and AutoFit.
class RangeObject : public XlObject {
 public:
  RangeObject(SheetRef s, RangeRef r, RangeView view) : XlObject("Range"), s_(std::move(s)), r_(r), view_(view) {
    // Registered under the default dispatch id, so it also answers when a client uses the range
    // itself as a value. Reading turns numbers with a date format into dates, which Value2 below
    // does not.
    PropId(kDispIdValue, "Value", [this](const auto&) -> Variant { return Values(false); },
           [this](const Variant& v) { Put(v); });
    Prop("Value2", [this](const auto&) -> Variant { return Values(true); });
    Prop("Formula", [this](const auto&) -> Variant { return Formulas(); });
    Prop("Text", [this](const auto&) -> Variant {
      // Only the top left cell supplies the text, also for a range of many cells.
      const CellModel* c = s_.sheet->Find(r_.first);
      if (!c || c->value.IsEmpty()) return std::string();
      if (c->value.type() == VariantType::kBool) return std::string(c->value.ToBool() ? "TRUE" : "FALSE");
      if (c->value.type() == VariantType::kError) return std::string("#VALUE!");
      return c->value.ToText();
    });
    Prop("Address", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 5);
      return Address(r_, office::OptionalBool(args, 0, true), office::OptionalBool(args, 1, true));
    });
    Prop("Count", [this](const auto&) -> Variant {
      int64_t n = view_ == RangeView::kColumns ? r_.last.column - r_.first.column + 1
                  : view_ == RangeView::kRows  ? r_.last.row - r_.first.row + 1
                                               : Area(r_);
      // Counts beyond the 32-bit limit are returned as a double: 1048576 rows by 16384 columns
      // make 17179869184 cells.
      return static_cast<double>(n) <= 2147483647.0 ? Variant(static_cast<int32_t>(n)) : Variant(static_cast<double>(n));
    });
    Prop("Row", [this](const auto&) -> Variant { return r_.first.row; });
    Prop("Column", [this](const auto&) -> Variant { return r_.first.column; });
    Prop("Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 2);
      // Item takes 0 as the sign that no second index was given, so a missing or empty argument is
      // passed on as 0.
      return Item(args[0].ToInt32(), args.size() > 1 && !Argument(args, 1).IsEmpty() ? args[1].ToInt32() : 0);
    });
    Prop("Cells", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 2);
      // The default view is restored here, so Columns.Cells and Rows.Cells count and index by cell
      // again.
      if (args.empty()) return MakeRange(s_, r_);
      return Item(args[0].ToInt32(), args.size() > 1 ? args[1].ToInt32() : 0);
    });
    Prop("Range", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 2);
      RangeRef rel = ResolveRange(s_, args[0], Argument(args, 1));
      // The address is relative to the top left cell of this range, with A1 meaning that cell
      // itself. On a range starting at C3, "B2" becomes row 2 + 3 - 1 = 4 and column 2 + 3 - 1 =
      // 4, which is D4.
      RangeRef moved{{rel.first.row + r_.first.row - 1, rel.first.column + r_.first.column - 1},
                     {rel.last.row + r_.first.row - 1, rel.last.column + r_.first.column - 1}};
      if (moved.last.row > kMaxRows || moved.last.column > kMaxColumns) throw Error(kErrorException, "range outside the sheet");
      return MakeRange(s_, moved);
    });
    Prop("Columns", [this](const auto&) -> Variant { return MakeRange(s_, r_, RangeView::kColumns); });
    Prop("Rows", [this](const auto&) -> Variant { return MakeRange(s_, r_, RangeView::kRows); });
    Prop("EntireColumn", [this](const auto&) -> Variant {
      return MakeRange(s_, {{1, r_.first.column}, {kMaxRows, r_.last.column}}, RangeView::kColumns);
    });
    Prop("EntireRow", [this](const auto&) -> Variant {
      return MakeRange(s_, {{r_.first.row, 1}, {r_.last.row, kMaxColumns}}, RangeView::kRows);
    });
    // The area is looked up for the top left cell only; the other cells of the range are not
    // considered.
    Prop("MergeArea", [this](const auto&) -> Variant { return MakeRange(s_, s_.sheet->MergeArea(r_.first)); });
    Prop("Worksheet", [this](const auto&) -> Variant { return MakeWorksheet(s_); });
    Prop("Font", [this](const auto&) -> Variant {
      std::vector<FontModel> fonts;
      for (const CellFormat& f : FormatsIn(s_, r_)) fonts.push_back(f.font);
      return ObjectPtr(std::make_shared<FontObject>(fonts));
    });
    Prop("Interior", [this](const auto&) -> Variant {
      std::vector<InteriorModel> interiors;
      for (const CellFormat& f : FormatsIn(s_, r_)) interiors.push_back(f.interior);
      return ObjectPtr(std::make_shared<InteriorObject>(interiors));
    });
    Prop("Borders", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 1);
      auto borders = std::make_shared<BordersObject>(s_, r_);
      if (Argument(args, 0).IsEmpty()) return ObjectPtr(borders);
      // The border object has its own copy of the lines, so the temporary collection can be
      // released on return.
      return borders->Edge(args[0].ToInt32());
    });
    Prop("FormatConditions", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<FormatConditionsObject>(s_, r_));
    });
    Prop("Comment", [this](const auto&) -> Variant {
      auto it = s_.sheet->comments.find(r_.first);
      // A cell without a comment yields a null object, not an error, so clients can test for it.
      if (it == s_.sheet->comments.end()) return ObjectPtr();
      return ObjectPtr(std::make_shared<CommentObject>(it->second));
    });
    Prop("Name", [this](const auto&) -> Variant {
      std::string mine = Address(r_);
      for (const NameModel& n : s_.book->names) {
        // The stored reference starts with an equals sign, which is cut off before parsing. The
        // conditional offset covers an empty reference.
        auto target = ParseRange(n.refersTo.substr(n.refersTo.empty() ? 0 : 1));
        size_t bang = n.refersTo.rfind('!');
        // For "=Sheet1!$A$1" the exclamation mark is at position 7, so 6 characters from position
        // 1 give Sheet1. The next line removes the quotes around a name such as 'My Sheet'.
        std::string sheetName = bang == std::string::npos ? "" : n.refersTo.substr(1, bang - 1);
        if (sheetName.size() >= 2 && sheetName.front() == '\'') sheetName = sheetName.substr(1, sheetName.size() - 2);
        // A reference without a sheet name matches on any sheet. The first name in workbook order
        // that fits is returned.
        if (target && *target == r_ && (sheetName.empty() || text::EqualsNoCase(sheetName, s_.sheet->name)))
          return ObjectPtr(std::make_shared<NameOfRange>(n));
      }
      throw Error(kErrorException, "the range " + mine + " has no name");
    });
    auto format = [this](const char* name, auto get) {
      // Unlike the Font and Interior objects, these members collect the formats again at each read
      // and so follow later changes.
      Prop(name, [this, get](const auto&) -> Variant { return CommonOf(FormatsIn(s_, r_), get); });
    };
    format("HorizontalAlignment", [](const CellFormat& f) -> Variant { return f.horizontalAlignment; });
    format("VerticalAlignment", [](const CellFormat& f) -> Variant { return f.verticalAlignment; });
    format("WrapText", [](const CellFormat& f) -> Variant { return f.wrapText; });
    format("ShrinkToFit", [](const CellFormat& f) -> Variant { return f.shrinkToFit; });
    format("Locked", [](const CellFormat& f) -> Variant { return f.locked; });
    format("FormulaHidden", [](const CellFormat& f) -> Variant { return f.formulaHidden; });
    format("IndentLevel", [](const CellFormat& f) -> Variant { return f.indent; });
    format("Orientation", [](const CellFormat& f) -> Variant {
      // Angles up to 90 are returned as they are, and larger ones count downwards: 120 becomes 90
      // - 120 = -30 and 180 becomes -90. The value 255 must be caught before that rule, which
      // would turn it into -165.
      return f.orientation == 0 ? -4128 : f.orientation == 255 ? -4166 : f.orientation <= 90 ? f.orientation : 90 - f.orientation;
    });
    format("NumberFormat", [](const CellFormat& f) -> Variant { return f.numberFormat; });
    format("NumberFormatLocal", [](const CellFormat& f) -> Variant {
      // The built-in general format has its own name in the Chinese user interface; other formats
      // are returned unchanged.
      return f.numberFormat == "General" ? std::string("G/通用格式") : f.numberFormat;
    });
    Prop("MergeCells", [this](const auto&) -> Variant {
      int64_t covered = 0;
      for (const RangeRef& m : s_.sheet->merged) {
        // Each merged area is clipped to the range and the clipped cells are added up, which
        // relies on merged areas not overlapping. With A1:B2 merged, A1:B2 gives 4 of 4 and reads
        // true, A1:B4 gives 4 of 8 and reads null, and C1 gives 0 and reads false.
        RangeRef x{{std::max(m.first.row, r_.first.row), std::max(m.first.column, r_.first.column)},
                   {std::min(m.last.row, r_.last.row), std::min(m.last.column, r_.last.column)}};
        if (x.first.row <= x.last.row && x.first.column <= x.last.column) covered += Area(x);
      }
      if (covered == 0) return false;
      return covered == Area(r_) ? Variant(true) : Variant::Null();
    });
    Prop("Hidden", [this](const auto&) -> Variant { return Hidden(); });
    Prop("RowHeight", [this](const auto&) -> Variant { return RowHeights(); });
    Prop("Height", [this](const auto&) -> Variant { return TotalHeight(); });
    Prop("ColumnWidth", [this](const auto&) -> Variant { return ColumnWidths(); });
    Prop("Width", [this](const auto&) -> Variant {
      double points = 0;
      // Each column is rounded to whole pixels before adding. A width of 8.43 gives 64 pixels or
      // 48 points, so two such columns make 96.
      for (int32_t c = r_.first.column; c <= r_.last.column; ++c) points += ColumnPoints(s_.sheet->ColumnWidth(c));
      return points;
    });
    Call("AutoFit", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 0);
      AutoFit();
      return true;
    });
  }

  const RangeRef& range() const { return r_; }

 private:
  Variant CellValue(const CellModel* c, bool raw) const {
    if (!c) return {};
    // Dates are stored as plain numbers and only the number format marks them. In the 1904 date
    // system day 0 lies 1462 days later, so that many days are added to reach the usual count.
    if (!raw && c->value.type() == VariantType::kDouble && IsDateFormat(s_.book->FormatOf(c).numberFormat))
      return Variant::Date(c->value.ToDouble() + (s_.book->date1904 ? 1462 : 0));
    return c->value;
  }

  template <class F>
  Variant Grid(F cell) const {
    // A single cell returns its bare value; larger ranges return a list of rows, each a list of
    // cell values, even when there is only one row or column.
    if (r_.first == r_.last) return cell(s_.sheet->Find(r_.first));
    // Checked before anything is allocated. A full column of 1048576 cells is already over the
    // limit.
    if (Area(r_) > 1000000) throw Error(kErrorException, "the range is too large to read at once");
    std::vector<Variant> rows;
    for (int32_t row = r_.first.row; row <= r_.last.row; ++row) {
      std::vector<Variant> items;
      for (int32_t column = r_.first.column; column <= r_.last.column; ++column)
        items.push_back(cell(s_.sheet->Find({row, column})));
      rows.emplace_back(std::move(items));
    }
    return Variant(std::move(rows));
  }

  Variant Values(bool raw) const {
    return Grid([&](const CellModel* c) { return CellValue(c, raw); });
  }

  Variant Formulas() const {
    return Grid([&](const CellModel* c) -> Variant {
      if (!c) return std::string();
      // A stored formula wins over the value. Constants follow as the text one would type in, and
      // missing or empty cells give an empty string.
      if (!c->formula.empty()) return c->formula;
      switch (c->value.type()) {
        case VariantType::kEmpty: return std::string();
        case VariantType::kBool: return std::string(c->value.ToBool() ? "TRUE" : "FALSE");
        case VariantType::kDouble: return NumberText(c->value.ToDouble());
        case VariantType::kError: return std::string("#VALUE!");
        default: return c->value.ToText();
      }
    });
  }

  void Put(const Variant& v) {
    // Filling stores a cell for each position of the range, so the limit is tighter than the one
    // for reading and is tested before the first write.
    if (Area(r_) > 100000) throw Error(kErrorException, "the range is too large to fill");
    for (int32_t row = r_.first.row; row <= r_.last.row; ++row)
      for (int32_t column = r_.first.column; column <= r_.last.column; ++column) {
        CellModel& c = s_.sheet->At({row, column});
        c.value = v;
        // Formulas prefers a stored formula over the value, so an old one left here would still be
        // reported after the write. The cell's format is not touched.
        c.formula.clear();
      }
  }

  ObjectPtr Item(int32_t a, int32_t b) const {
    CellRef at;
    if (view_ == RangeView::kColumns && b == 0) {
      // The index counts from the first column of the range and may run past its last one, up to
      // the edge of the sheet. Columns(2) of C2:E5 is D2:D5.
      int32_t column = r_.first.column + a - 1;
      if (a < 1 || column > kMaxColumns) throw Error(kErrorException, "no such column");
      return MakeRange(s_, {{r_.first.row, column}, {r_.last.row, column}});
    }
    if (view_ == RangeView::kRows && b == 0) {
      int32_t row = r_.first.row + a - 1;
      if (a < 1 || row > kMaxRows) throw Error(kErrorException, "no such row");
      return MakeRange(s_, {{row, r_.first.column}, {row, r_.last.column}});
    }
    if (b == 0) {  // the n-th cell, row by row
      int32_t width = r_.last.column - r_.first.column + 1;
      // The n-th cell is found by division with the width. For B2:D4 the width is 3, so index 5
      // gives row 2 + 4 / 3 = 3 and column 2 + 4 % 3 = 3, which is C3. Larger indexes continue in
      // the rows below the range.
      at = {r_.first.row + (a - 1) / width, r_.first.column + (a - 1) % width};
    } else {
      at = {r_.first.row + a - 1, r_.first.column + b - 1};
    }
    // Tested after the arithmetic, so an index below 1 is rejected here whatever cell was
    // computed. With a at least 1, the row cannot lie above the range and needs only the upper
    // limit.
    if (a < 1 || at.row > kMaxRows || at.column < 1 || at.column > kMaxColumns) throw Error(kErrorException, "no such cell");
    return MakeRange(s_, {at, at});
  }

  bool WholeRows() const { return r_.first.column == 1 && r_.last.column == kMaxColumns; }

  Variant Hidden() const {
    // Counts the hidden entries between the two bounds and compares them with the length of the
    // span. The set has no duplicates, so equal numbers mean that the whole span is hidden.
    auto all = [](const std::set<int32_t>& hidden, int32_t from, int32_t to) {
      auto it = hidden.lower_bound(from);
      int64_t n = 0;
      for (; it != hidden.end() && *it <= to; ++it) ++n;
      return n == static_cast<int64_t>(to - from + 1);
    };
    bool rows = all(s_.sheet->hiddenRows, r_.first.row, r_.last.row);
    bool columns = all(s_.sheet->hiddenColumns, r_.first.column, r_.last.column);
    // Whole rows are judged by their rows alone, and a column view by its columns alone. Any other
    // block counts as hidden when either all its rows or all its columns are.
    if (view_ == RangeView::kRows || WholeRows()) return rows;
    if (view_ == RangeView::kColumns) return columns;
    return rows || columns;
  }

  Variant RowHeights() const {
    std::vector<Variant> heights;
    int64_t listed = 0;
    // Only rows with a height of their own are visited, and listed counts them, so a range of full
    // columns needs no pass over all its rows.
    for (auto it = s_.sheet->rowHeights.lower_bound(r_.first.row); it != s_.sheet->rowHeights.end() && it->first <= r_.last.row; ++it, ++listed)
      heights.emplace_back(s_.sheet->RowHeight(it->first));
    // Hidden rows without a height of their own add a height of 0. Those with one were counted
    // above and must be skipped, or listed would be too high.
    for (auto it = s_.sheet->hiddenRows.lower_bound(r_.first.row); it != s_.sheet->hiddenRows.end() && *it <= r_.last.row; ++it)
      if (!s_.sheet->rowHeights.count(*it)) heights.emplace_back(0.0), ++listed;
    // The rows left over have the standard height, which is added once for all of them. In rows 1
    // to 10 with row 3 given its own height and row 5 hidden, listed is 2, so the standard height
    // joins the comparison.
    if (listed < r_.last.row - r_.first.row + 1) heights.emplace_back(s_.sheet->standardHeight);
    return Common(heights);
  }

  double TotalHeight() const {
    // Starts as if all rows had the standard height and then corrects the exceptions. Ten rows of
    // 15 make 150, and one row set to 30 adds 30 - 15, giving 165.
    double total = s_.sheet->standardHeight * (r_.last.row - r_.first.row + 1);
    // A row can be both hidden and listed with a height; the set makes sure that it is corrected
    // only once.
    std::set<int32_t> special;
    for (auto it = s_.sheet->rowHeights.lower_bound(r_.first.row); it != s_.sheet->rowHeights.end() && it->first <= r_.last.row; ++it)
      special.insert(it->first);
    for (auto it = s_.sheet->hiddenRows.lower_bound(r_.first.row); it != s_.sheet->hiddenRows.end() && *it <= r_.last.row; ++it)
      special.insert(*it);
    for (int32_t row : special) total += s_.sheet->RowHeight(row) - s_.sheet->standardHeight;
    return total;
  }

  Variant ColumnWidths() const {
    std::vector<Variant> widths;
    for (int32_t c = r_.first.column; c <= r_.last.column; ++c) widths.emplace_back(s_.sheet->ColumnWidth(c));
    return Common(widths);
  }

  // Approximates the application's AutoFit: columns as wide as their
  // longest text (a double-byte character counts two), rows as high as
  // their largest font needs.
  void AutoFit() {
    // A range viewed by cells passes both tests and gets its columns and rows fitted; a column
    // view changes widths only and a row view heights only.
    if (view_ != RangeView::kRows) {
      // Only columns with a value in the range get an entry, so the widths of the others stay as
      // they are.
      std::map<int32_t, double> widest;
      ForStoredCells(*s_.sheet, r_, [&](CellRef at, const CellModel& c) {
        if (c.value.IsEmpty()) return;
        std::string shown = c.value.type() == VariantType::kText ? c.value.ToText() : std::string();
        if (c.value.type() == VariantType::kDouble) shown = NumberText(c.value.ToDouble());
        if (c.value.type() == VariantType::kBool) shown = c.value.ToBool() ? "TRUE" : "FALSE";
        double size = s_.book->FormatOf(&c).font.size;
        // Widths are counted in characters of an 11 point font, so larger fonts scale up, and half
        // a character is added as margin. Five characters give 5.5 at size 11 and 10.5 at size 22.
        double chars = static_cast<double>(shown.size()) * size / 11.0 + 0.5;
        widest[at.column] = std::max(widest[at.column], chars);
      });
      // Rounds to two decimals: three characters at size 12 give 3.7727, stored as 3.77.
      for (auto& [column, chars] : widest) s_.sheet->columnWidths[column] = std::trunc(chars * 100 + 0.5) / 100;
    }
    if (view_ != RangeView::kColumns) {
      std::map<int32_t, double> tallest;
      ForStoredCells(*s_.sheet, r_, [&](CellRef at, const CellModel& c) {
        double size = s_.book->FormatOf(&c).font.size;
        // The height is 1.25 times the font size, rounded to quarter points: size 10.5 gives
        // 13.125, rounded to 13.25. Stored cells without a value count here too, unlike in the
        // width pass.
        tallest[at.row] = std::max(tallest[at.row], std::round(size * 1.25 * 4) / 4);
      });
      // A small font does not push a row below the standard height.
      for (auto& [row, points] : tallest) s_.sheet->rowHeights[row] = std::max(points, s_.sheet->standardHeight);
    }
  }

  SheetRef s_;
  RangeRef r_;
  RangeView view_;
};

}  // namespace

ObjectPtr MakeRange(SheetRef sheet, RangeRef range, RangeView view) {
  return std::make_shared<RangeObject>(std::move(sheet), range, view);
}

ObjectPtr MakeFont(std::shared_ptr<FontModel> font) {
  // The font is copied, so the object does not follow later changes to the model. The pointer must
  // not be null.
  return std::make_shared<FontObject>(std::vector<FontModel>{*font});
}

const RangeRef* RangeOf(const ObjectPtr& object) {
  // The returned pointer refers to a member of the range object and is valid only as long as that
  // object lives.
  auto* range = dynamic_cast<const RangeObject*>(object.get());
  return range ? &range->range() : nullptr;
}

RangeRef ResolveRange(const SheetRef& s, const Variant& cell1, const Variant& cell2) {
  auto one = [&](const Variant& v) -> RangeRef {
    if (v.IsObject()) {
      if (const RangeRef* r = RangeOf(v.ToObject())) return *r;
      throw Error(kErrorException, "not a range");
    }
    std::string a1 = v.ToText();
    // Text that parses as an address is taken as one before the names are searched, so a name that
    // looks like an address is not reached.
    if (auto r = ParseRange(a1)) return *r;
    // A name with sheet 0 holds for the whole workbook; any other number is a position counted
    // from 1 and must point to this sheet. A matching name whose reference does not parse as a
    // range is passed over and the search goes on.
    for (const NameModel& n : s.book->names)
      if (text::EqualsNoCase(n.name, a1) && (n.sheet == 0 || s.book->sheets[n.sheet - 1] == s.sheet))
        if (auto r = ParseRange(n.refersTo.substr(1))) return *r;
    throw Error(kErrorException, "no range " + a1);
  };
  RangeRef a = one(cell1);
  if (cell2.IsEmpty()) return a;
  RangeRef b = one(cell2);
  // The result is the smallest rectangle around both ranges, so the order of the arguments does
  // not matter: "C5" with "A2" gives A2:C5.
  return {{std::min(a.first.row, b.first.row), std::min(a.first.column, b.first.column)},
          {std::max(a.last.row, b.last.row), std::max(a.last.column, b.last.column)}};
}

}  // namespace platform::automation::excel
