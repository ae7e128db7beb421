// ChartObject and the chart objects under it: Chart, ChartTitle, Legend,
// Axis, AxisTitle, TickLabels, Series, DataLabels.
#include "platform/automation/excel_objects.h"
#include "platform/automation/ooxml_colors.h"

namespace platform::automation::excel {

namespace {

using office::IndexArgument;

// Hands over a fresh copy of the font in shared ownership, so the font object does not depend on
// the holder that made it staying alive.
ObjectPtr FontOf(const FontModel& f) { return MakeFont(std::make_shared<FontModel>(f)); }

// Serves several automation classes through the name passed in. The handlers capture this, here
// and in the classes below, so an object must stay at the address where it was built: a copied
// object's handlers would still read the original.
class TextHolder : public XlObject {
 public:
  // ChartTitle and AxisTitle: a text with a font.
  TextHolder(const char* cls, std::string text, FontModel font) : XlObject(cls), text_(std::move(text)), font_(font) {
    PropId(kDispIdValue, "Text", [this](const auto&) -> Variant { return text_; });
    Prop("Caption", [this](const auto&) -> Variant { return text_; });
    Prop("Font", [this](const auto&) -> Variant { return FontOf(font_); });
    // Ignores its arguments and wraps the whole text again under another class name, so the result
    // answers the same members as the title itself.
    Prop("Characters", [this](const auto&) -> Variant {
      return ObjectPtr(std::make_shared<TextHolder>("Characters", text_, font_));
    });
  }

 private:
  std::string text_;
  FontModel font_;
};

class TickLabelsObject : public XlObject {
 public:
  explicit TickLabelsObject(FontModel font) : XlObject("TickLabels"), font_(font) {
    Prop("Font", [this](const auto&) -> Variant { return FontOf(font_); });
  }

 private:
  FontModel font_;
};

// Works on its own copy of the axis, so it stays readable after the chart that produced it is
// released.
class AxisObject : public XlObject {
 public:
  explicit AxisObject(AxisModel a) : XlObject("Axis"), a_(std::move(a)) {
    Prop("HasTitle", [this](const auto&) -> Variant { return a_.hasTitle; });
    Prop("AxisTitle", [this](const auto&) -> Variant {
      // HasTitle has to be asked first: an axis without a title raises here instead of giving an
      // object with an empty text.
      if (!a_.hasTitle) throw Error(kErrorException, "the axis has no title");
      return ObjectPtr(std::make_shared<TextHolder>("AxisTitle", a_.title, a_.titleFont));
    });
    Prop("TickLabels", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<TickLabelsObject>(a_.tickFont)); });
    Prop("CategoryType", [this](const auto&) -> Variant {
      // The stored category type has a default on every axis, so without this test a value axis
      // would report xlAutomatic as if it had categories.
      if (a_.type != 1) throw Error(kErrorException, "not a category axis");
      return a_.categoryType;
    });
    Prop("Type", [this](const auto&) -> Variant { return a_.type; });
    Prop("AxisGroup", [this](const auto&) -> Variant { return a_.group; });
  }

 private:
  AxisModel a_;
};

// Derives the three Show flags from one label type. Type 5 turns on both percentage and category
// name, 3 only the percentage, 4 only the category name, and xlNone leaves all three false.
class DataLabelsObject : public XlObject {
 public:
  explicit DataLabelsObject(int32_t type) : XlObject("DataLabels"), type_(type) {
    Prop("Type", [this](const auto&) -> Variant { return type_; });
    Prop("ShowValue", [this](const auto&) -> Variant { return type_ == 2; });
    Prop("ShowPercentage", [this](const auto&) -> Variant { return type_ == 3 || type_ == 5; });
    Prop("ShowCategoryName", [this](const auto&) -> Variant { return type_ == 4 || type_ == 5; });
  }

 private:
  int32_t type_;
};

class SeriesObject : public XlObject {
 public:
  explicit SeriesObject(SeriesModel s) : XlObject("Series"), s_(std::move(s)) {
    Prop("Name", [this](const auto&) -> Variant { return s_.name; });
    Prop("Formula", [this](const auto&) -> Variant { return s_.Formula(); });
    Prop("PlotOrder", [this](const auto&) -> Variant { return s_.order; });
    Prop("HasDataLabels", [this](const auto&) -> Variant { return s_.dataLabelType != xlNone; });
    // Does not raise for a series without labels, unlike Legend on a chart: the object then
    // carries xlNone. Callers tell the cases apart through HasDataLabels.
    Call("DataLabels", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 1);
      return ObjectPtr(std::make_shared<DataLabelsObject>(s_.dataLabelType));
    });
  }

 private:
  SeriesModel s_;
};

class SeriesCollectionObject : public XlObject {
 public:
  explicit SeriesCollectionObject(std::vector<SeriesModel> series) : XlObject("SeriesCollection"), s_(std::move(series)) {
    Prop("Count", [this](const auto&) -> Variant { return static_cast<int32_t>(s_.size()); });
    // Registered under the value id, which COM uses for a collection's default member.
    PropId(kDispIdValue, "Item", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      // The result of IndexArgument subscripts the vector directly, so it has to be a zero-based
      // position below the size passed in.
      return ObjectPtr(std::make_shared<SeriesObject>(s_[IndexArgument(args[0], s_.size(), "series")]));
    });
  }

 private:
  std::vector<SeriesModel> s_;
};

class LegendObject : public XlObject {
 public:
  explicit LegendObject(int32_t position) : XlObject("Legend"), position_(position) {
    Prop("Position", [this](const auto&) -> Variant { return position_; });
  }

 private:
  int32_t position_;
};

class BorderOfChart : public XlObject {
 public:
  explicit BorderOfChart(BorderModel b) : XlObject("Border"), b_(b) {
    Prop("LineStyle", [this](const auto&) -> Variant { return b_.lineStyle; });
    Prop("Weight", [this](const auto&) -> Variant { return b_.weight; });
    // Leaves as a double, as Excel itself reports colours, while the index below is an integer.
    Prop("Color", [this](const auto&) -> Variant { return static_cast<double>(b_.color); });
    // A border without a line still stores colour 0, so the line style decides first; otherwise a
    // missing border would be reported as the palette entry nearest black.
    Prop("ColorIndex", [this](const auto&) -> Variant {
      return b_.lineStyle == xlNone ? static_cast<int32_t>(xlNone) : ooxml::NearestPaletteIndex(b_.color);
    });
  }

 private:
  BorderModel b_;
};

class InteriorOfChart : public XlObject {
 public:
  explicit InteriorOfChart(InteriorModel i) : XlObject("Interior"), i_(i) {
    Prop("Pattern", [this](const auto&) -> Variant { return i_.pattern; });
    Prop("Color", [this](const auto&) -> Variant { return static_cast<double>(i_.color); });
    // An interior without a fill keeps colour 16777215, so the pattern is tested first; otherwise
    // it would be reported as the palette entry nearest white.
    Prop("ColorIndex", [this](const auto&) -> Variant {
      return i_.pattern == xlNone ? static_cast<int32_t>(xlNone) : ooxml::NearestPaletteIndex(i_.color);
    });
  }

 private:
  InteriorModel i_;
};

// Copies the whole chart model when built, so changes made to the sheet's chart afterwards do not
// show through this object. Reading Chart again from the chart object takes a new copy.
class ChartObjectModelView : public XlObject {
 public:
  // Chart
  explicit ChartObjectModelView(const ChartModel& c) : XlObject("Chart"), c_(c) {
    Prop("HasTitle", [this](const auto&) -> Variant { return c_.hasTitle; });
    Prop("ChartTitle", [this](const auto&) -> Variant {
      if (!c_.hasTitle) throw Error(kErrorException, "the chart has no title");
      // The chart model stores no font for its title, so one is made up here: 12 points and bold,
      // with the FontModel defaults for everything else.
      FontModel f;
      f.size = 12;
      f.bold = true;
      return ObjectPtr(std::make_shared<TextHolder>("ChartTitle", c_.title, f));
    });
    Prop("ChartType", [this](const auto&) -> Variant { return c_.chartType; });
    Prop("PlotBy", [this](const auto&) -> Variant { return c_.plotBy; });
    Prop("HasDataTable", [this](const auto&) -> Variant { return c_.hasDataTable; });
    Prop("HasLegend", [this](const auto&) -> Variant { return c_.hasLegend; });
    Prop("Legend", [this](const auto&) -> Variant {
      if (!c_.hasLegend) throw Error(kErrorException, "the chart has no legend");
      return ObjectPtr(std::make_shared<LegendObject>(c_.legendPosition));
    });
    // The axis type is required and the group falls back to 1, the primary group. Axes(2)
    // therefore looks for the primary value axis and Axes(2, 2) for the secondary one; the first
    // match wins.
    Call("Axes", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 2);
      int32_t type = args[0].ToInt32();
      int32_t group = office::OptionalInt(args, 1, 1);
      for (const AxisModel& a : c_.axes)
        if (a.type == type && a.group == group) return ObjectPtr(std::make_shared<AxisObject>(a));
      throw Error(kErrorException, "the chart has no such axis");
    });
    // An omitted or empty argument gives the whole collection, anything else a single series. The
    // emptiness test has to come first, because args[0] does not exist when the call has no
    // arguments.
    Call("SeriesCollection", [this](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 1);
      if (Argument(args, 0).IsEmpty()) return ObjectPtr(std::make_shared<SeriesCollectionObject>(c_.series));
      return ObjectPtr(std::make_shared<SeriesObject>(c_.series[IndexArgument(args[0], c_.series.size(), "series")]));
    });
  }

 private:
  ChartModel c_;
};

// Identifies its chart by position in the sheet and looks it up again on each read that needs the
// model. If an earlier chart is removed, the same object then shows the chart that moved into its
// place.
class ChartObjectObject : public XlObject {
 public:
  ChartObjectObject(SheetRef s, size_t index) : XlObject("ChartObject"), s_(std::move(s)), index_(index) {
    Prop("Chart", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<ChartObjectModelView>(Model())); });
    // Turns the zero-based position into the one-based number callers expect, so position 0
    // reports 1. It does not look up the model, so it answers even when the chart is gone.
    Prop("Index", [this](const auto&) -> Variant { return static_cast<int32_t>(index_ + 1); });
    Prop("Name", [this](const auto&) -> Variant { return Model().name; });
    Prop("Border", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<BorderOfChart>(Model().border)); });
    Prop("Interior", [this](const auto&) -> Variant { return ObjectPtr(std::make_shared<InteriorOfChart>(Model().interior)); });
  }

 private:
  // The bound is checked on every lookup because the sheet's chart list can shrink while this
  // object lives. The reference points into that vector, so callers copy what they need at once
  // and must not keep it across a change to the list.
  const ChartModel& Model() const {
    if (index_ >= s_.sheet->charts.size()) throw Error(kErrorException, "the chart object is gone");
    return s_.sheet->charts[index_];
  }
  SheetRef s_;
  size_t index_;
};

}  // namespace

// Takes a zero-based index and does not check it here; a position past the end raises only when a
// member first needs the model.
ObjectPtr MakeChartObject(SheetRef sheet, size_t index) {
  return std::make_shared<ChartObjectObject>(std::move(sheet), index);
}

}  // namespace platform::automation::excel
