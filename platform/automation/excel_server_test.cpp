// The spreadsheet server reading a workbook written by an independent
// writer (openpyxl, tests/peers/office/xlsx_writer.py): every member a
// grader reads gives what the writer set.
#include "platform/automation/excel_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/automation/automation_testkit.h"
#include "platform/automation/excel_model.h"
#include "platform/automation/servers.h"
#include "tests/testkit/temp_root.h"

namespace platform::automation::excel {
namespace {

namespace fsys = std::filesystem;
using test::ErrorOf;
using test::MemberAt;

// Shares one generated workbook among all tests but gives each test a newly reset application. The
// tests go through createObject and member names, as a script would, and touch RunningSpreadsheet
// directly only to set up failures or check its state.
class Spreadsheet : public ::testing::Test {
 protected:
  // Runs the Python writer once for the whole suite. The file's path has to outlive each single
  // fixture object, so it and the temporary root are static.
  static void SetUpTestSuite() {
    root_ = new velmora::test::TempRoot();
    path_ = (root_->root() / "answer.xlsx").string();
    std::string output;
    int rc = velmora::test::Run({velmora::test::Python(),
                                 (velmora::test::SourceDir() / "tests/peers/office/xlsx_writer.py").string(), path_},
                                &output);
    ASSERT_EQ(rc, 0) << output;
  }
  static void TearDownTestSuite() {
    delete root_;
    root_ = nullptr;
  }
  // Resetting on both sides matters because the model is global: a test that clears installed or
  // adds to failingMembers would otherwise change the tests that run after it.
  void SetUp() override { ResetRunningSpreadsheet(); }
  void TearDown() override { ResetRunningSpreadsheet(); }

  ObjectPtr Open() {
    ObjectPtr app = createObject("Excel.Application");
    app->put("Visible", false);
    ObjectPtr books = app->get("Workbooks").ToObject();
    // Thirteen arguments, as a script may pass them, which is within the 15 that Open accepts. The
    // server reads only the first.
    std::vector<Variant> args = {Variant(path_), 0, true, 1, "", "", true, 1, "", true, false, 0, false};
    return books->call("Open", args).ToObject();
  }
  // Item counts from 1, and an index past the end raises out of this helper, which
  // WorkbookAndSheets relies on.
  static ObjectPtr Sheet(const ObjectPtr& book, int32_t i) {
    return book->get("Sheets").ToObject()->get("Item", {i}).ToObject();
  }
  static ObjectPtr Range(const ObjectPtr& sheet, const char* a1) { return sheet->get("Range", {a1}).ToObject(); }

  static velmora::test::TempRoot* root_;
  static std::string path_;
};

// A plain pointer lets TearDownTestSuite destroy the root at a known time instead of at program
// exit.
velmora::test::TempRoot* Spreadsheet::root_ = nullptr;
std::string Spreadsheet::path_;

// One table row: the member is followed from the range, so "Font.Bold" reads Font first and then
// Bold on the result.
struct Case {
  const char* range;
  const char* member;  // dotted path from the range
  Variant expected;
};

void ExpectCases(const ObjectPtr& sheet, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " " + c.member);
    Variant got;
    try {
      got = MemberAt(sheet->get("Range", {c.range}).ToObject(), c.member);
    } catch (const Error& e) {
      // An error is recorded as a failure and the loop goes on, so one broken member does not hide
      // the results of the rows after it.
      ADD_FAILURE() << e.what();
      continue;
    }
    // The tolerance applies only when both sides are doubles. Everything else must be equal, so an
    // integer is written as 4 and a double as 14.0 in the tables. The failure message leaves out
    // the text of null and array values.
    if (c.expected.type() == VariantType::kDouble && got.type() == VariantType::kDouble)
      EXPECT_NEAR(got.ToDouble(), c.expected.ToDouble(), 1e-9);
    else
      EXPECT_TRUE(got == c.expected) << "got " << VariantTypeName(got.type()) << " "
                                     << (got.IsNull() || got.IsArray() ? "" : got.ToText());
  }
}

TEST_F(Spreadsheet, WorkbookAndSheets) {
  ObjectPtr book = Open();
  EXPECT_EQ(book->get("FullName").ToText(), path_);
  ObjectPtr sheets = book->get("Sheets").ToObject();
  EXPECT_EQ(sheets->get("Count").ToInt32(), 2);
  EXPECT_EQ(Sheet(book, 1)->get("Name").ToText(), "成绩");
  EXPECT_EQ(Sheet(book, 2)->get("Name").ToText(), "趋势");
  EXPECT_EQ(Sheet(book, 2)->get("Index").ToInt32(), 2);
  // The workbook has two sheets, so 3 is the first position past the end.
  EXPECT_EQ(ErrorOf([&] { Sheet(book, 3); }), kErrorBadIndex);
  EXPECT_FALSE(Sheet(book, 1)->get("DisplayRightToLeft").ToBool());
  EXPECT_TRUE(Sheet(book, 2)->get("DisplayRightToLeft").ToBool());
  // Closing through the book object must take it off the list that the model itself holds, so both
  // sides are checked before and after.
  EXPECT_EQ(RunningSpreadsheet().workbooks.size(), 1u);
  book->call("Close", {false});
  EXPECT_TRUE(RunningSpreadsheet().workbooks.empty());
}

TEST_F(Spreadsheet, ValuesAndFormulas) {
  ObjectPtr sheet = Sheet(Open(), 1);
  // D2 holds one date read in two ways: 45366 is the serial number of 15 March 2024, a date
  // through Value and a bare number through Value2. A constant cell gives its text as Formula, and
  // Z99, which has no content, gives an empty value.
  ExpectCases(sheet, {
                         {"A2", "Value", "张三"},
                         {"B2", "Value", 85.5},
                         {"C2", "Value", true},
                         {"C3", "Value", false},
                         {"D2", "Value", Variant::Date(45366)},
                         {"D2", "Value2", 45366.0},
                         {"D3", "Value", 0.256},
                         {"D3", "NumberFormat", "0.00%"},
                         {"D2", "NumberFormat", "yyyy-mm-dd"},
                         {"B2", "NumberFormatLocal", "G/通用格式"},
                         {"B6", "Formula", "=SUM(B2:B5)"},
                         {"B2", "Formula", "85.5"},
                         {"Z99", "Value", Variant()},
                         {"A10", "Value", "合并"},
                         {"B2:B5", "Count", 4},
                         {"A1:C5", "Columns.Count", 3},
                         {"A1:C5", "Rows.Count", 5},
                         {"b2:c3", "Address", "$B$2:$C$3"},
                     });
  ObjectPtr range = Range(sheet, "A1:B2");
  EXPECT_EQ(range->get("Address", {false, false}).ToText(), "A1:B2");
  // A range of several cells gives an array of rows, each an array of cells. Offsets count from 0
  // here, so [1][1] within A1:B2 is B2.
  Variant grid = range->get("Value");
  ASSERT_TRUE(grid.IsArray());
  ASSERT_EQ(grid.Items().size(), 2u);
  EXPECT_TRUE(grid.Items()[1].Items()[1] == Variant(85.5));
  // Item counts from 1 within the range, so row 2, column 1 of A1:B2 is A2.
  EXPECT_EQ(range->get("Item", {2, 1}).ToObject()->get("Value").ToText(), "张三");
  // Two arguments name opposite corners of one range.
  EXPECT_EQ(sheet->get("Range", {"A1", "C3"}).ToObject()->get("Address").ToText(), "$A$1:$C$3");
  // A defined name works wherever an address does, while text that is neither raises an error.
  EXPECT_EQ(Range(sheet, "分数区")->get("Address").ToText(), "$B$2:$B$5");
  EXPECT_EQ(ErrorOf([&] { Range(sheet, "not a range"); }), kErrorException);
}

TEST_F(Spreadsheet, FontsFillsBordersAndAlignment) {
  ObjectPtr sheet = Sheet(Open(), 1);
  // Colours are red + green * 256 + blue * 65536, so 255 is red, 65535 yellow, 65280 green and
  // 16711680 blue. Rows that expect Null cover cells that differ: A5 is bold and A4 is not, so
  // A4:A5 has no single answer.
  ExpectCases(sheet, {
                         {"A1", "Font.Name", "黑体"},
                         {"A1", "Font.Size", 14.0},
                         {"A1", "Font.Bold", true},
                         {"A1", "Font.Italic", true},
                         {"A1", "Font.Color", 255.0},
                         {"A1", "Font.ColorIndex", 3},
                         {"A1", "Font.FontStyle", "加粗 倾斜"},
                         {"B1", "Font.Name", "Arial"},
                         {"B1", "Font.Size", 9.0},
                         {"B1", "Font.Underline", xlUnderlineStyleDouble},
                         {"B1", "Font.Strikethrough", true},
                         {"B1", "Font.Bold", false},
                         {"C1", "Font.Superscript", true},
                         {"C1", "Font.Subscript", false},
                         {"A5:B5", "Font.Bold", true},
                         {"A4:A5", "Font.Bold", Variant::Null()},
                         {"A1", "Interior.Pattern", xlSolid},
                         {"A1", "Interior.Color", 65535.0},
                         {"A1", "Interior.ColorIndex", 6},
                         {"B1", "Interior.Pattern", 9},
                         {"B1", "Interior.Color", 65280.0},
                         {"B1", "Interior.PatternColor", 16711680.0},
                         {"C1", "Interior.ColorIndex", xlNone},
                         {"A1:B1", "Interior.Pattern", Variant::Null()},
                         {"A3", "HorizontalAlignment", xlCenter},
                         {"A3", "VerticalAlignment", xlTop},
                         {"A3", "WrapText", true},
                         {"A4", "HorizontalAlignment", xlRight},
                         {"A4", "ShrinkToFit", true},
                         {"A4", "Locked", false},
                         {"A3", "Locked", true},
                         {"A3:A4", "HorizontalAlignment", Variant::Null()},
                     });
  ObjectPtr cell = Range(sheet, "A2");
  // Four edges with different styles, weights and colours, so a mix-up between sides shows up as a
  // wrong value.
  struct Edge {
    int32_t edge, lineStyle, weight;
    double color;
  } edges[] = {
      {xlEdgeLeft, xlContinuous, xlThin, 16711680},
      {xlEdgeTop, xlContinuous, xlMedium, 0},
      {xlEdgeBottom, xlDouble, xlThick, 255},
      {xlEdgeRight, xlDash, xlThin, 0},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.edge);
    ObjectPtr border = cell->get("Borders", {e.edge}).ToObject();
    EXPECT_EQ(border->get("LineStyle").ToInt32(), e.lineStyle);
    EXPECT_EQ(border->get("Weight").ToInt32(), e.weight);
    EXPECT_EQ(border->get("Color").ToDouble(), e.color);
  }
  // The line under A2 is A3's top edge too; the cells around have none.
  EXPECT_EQ(Range(sheet, "A3")->get("Borders", {xlEdgeTop}).ToObject()->get("LineStyle").ToInt32(), xlDouble);
  EXPECT_EQ(Range(sheet, "C3")->get("Borders", {xlEdgeTop}).ToObject()->get("LineStyle").ToInt32(), xlNone);
  // Without an index, Borders speaks for all edges together. The four edges of A2 differ in style,
  // so the answer is null.
  EXPECT_TRUE(cell->get("Borders").ToObject()->get("LineStyle").IsNull());
  // Inside A2:A3 the only horizontal line is the one the two cells share, the double line under
  // A2.
  EXPECT_TRUE(Range(sheet, "A2:A3")->get("Borders", {xlInsideHorizontal}).ToObject()->get("LineStyle") ==
              Variant(static_cast<int32_t>(xlDouble)));
  // The border constants run from 5 (xlDiagonalDown) to 12 (xlInsideHorizontal), so 13 is just
  // past the last one.
  EXPECT_EQ(ErrorOf([&] { cell->get("Borders", {13}); }), kErrorException);
}

TEST_F(Spreadsheet, MergesSizesAndHiddenRowsAndColumns) {
  ObjectPtr sheet = Sheet(Open(), 1);
  // A10:C11 is one merged block. A9:A10 is only partly merged and gives null, and B11 inside the
  // block reports the whole of it as its MergeArea. Height adds up rows, 15 + 30 = 45 for A4:A5,
  // and the hidden row 8 has height 0.
  ExpectCases(sheet, {
                         {"A10", "MergeCells", true},
                         {"A10:C11", "MergeCells", true},
                         {"A9:A10", "MergeCells", Variant::Null()},
                         {"A1", "MergeCells", false},
                         {"B11", "MergeArea.Address", "$A$10:$C$11"},
                         {"B1", "ColumnWidth", 19.29},
                         {"A1:B1", "ColumnWidth", Variant::Null()},
                         {"E1", "EntireColumn.Hidden", true},
                         {"D1", "EntireColumn.Hidden", false},
                         {"A5", "RowHeight", 30.0},
                         {"A1", "RowHeight", 15.0},
                         {"A4:A5", "Height", 45.0},
                         {"A8", "EntireRow.Hidden", true},
                         {"A8", "RowHeight", 0.0},
                         {"A7", "EntireRow.Hidden", false},
                     });
}

TEST_F(Spreadsheet, PageSetupBreaksFilterAndConditions) {
  ObjectPtr sheet = Sheet(Open(), 1);
  ObjectPtr setup = sheet->get("PageSetup").ToObject();
  EXPECT_EQ(setup->get("Orientation").ToInt32(), xlLandscape);
  EXPECT_EQ(setup->get("PaperSize").ToInt32(), 8);
  EXPECT_TRUE(setup->get("BlackAndWhite").ToBool());
  EXPECT_FALSE(setup->get("Draft").ToBool());
  // Margins are in points, 72 to the inch: 72, 108 and 54 are 1, 1.5 and 0.75 inches.
  EXPECT_DOUBLE_EQ(setup->get("LeftMargin").ToDouble(), 72);
  EXPECT_DOUBLE_EQ(setup->get("TopMargin").ToDouble(), 108);
  EXPECT_DOUBLE_EQ(setup->get("RightMargin").ToDouble(), 54);
  EXPECT_TRUE(setup->get("CenterHorizontally").ToBool());
  EXPECT_FALSE(setup->get("CenterVertically").ToBool());
  EXPECT_TRUE(setup->get("PrintGridlines").ToBool());
  EXPECT_FALSE(setup->get("PrintHeadings").ToBool());
  EXPECT_EQ(setup->get("LeftHeader").ToText(), "左页眉");
  EXPECT_EQ(setup->get("CenterHeader").ToText(), "成绩表");
  EXPECT_EQ(setup->get("RightHeader").ToText(), "");
  EXPECT_EQ(setup->get("RightFooter").ToText(), "第&P页");
  EXPECT_EQ(setup->get("PrintArea").ToText(), "$A$1:$D$20");
  EXPECT_EQ(setup->get("PrintTitleRows").ToText(), "$1:$2");
  EXPECT_EQ(setup->get("PrintTitleColumns").ToText(), "$A:$B");

  ObjectPtr breaks = sheet->get("HPageBreaks").ToObject();
  ASSERT_EQ(breaks->get("Count").ToInt32(), 1);
  // The break is stored as row 15, and its location is the first cell of that row.
  EXPECT_EQ(MemberAt(breaks->get("Item", {1}).ToObject(), "Location.Address").ToText(), "$A$15");

  EXPECT_TRUE(sheet->get("AutoFilterMode").ToBool());
  ObjectPtr filter = sheet->get("AutoFilter").ToObject();
  EXPECT_EQ(MemberAt(filter, "Range.Address").ToText(), "$A$1:$C$5");
  ObjectPtr filters = filter->get("Filters").ToObject();
  // One filter for each column of $A$1:$C$5, including columns whose filter is off.
  EXPECT_EQ(filters->get("Count").ToInt32(), 3);
  ObjectPtr second = filters->get("Item", {2}).ToObject();
  EXPECT_TRUE(second->get("On").ToBool());
  EXPECT_EQ(second->get("Criteria1").ToText(), ">60");
  EXPECT_EQ(second->get("Criteria2").ToText(), "<=90");
  EXPECT_EQ(second->get("Operator").ToInt32(), 1);  // xlAnd
  // The first column's filter is off, so reading its criterion raises an error instead of giving
  // an empty value.
  EXPECT_EQ(ErrorOf([&] { filters->get("Item", {1}).ToObject()->get("Criteria1"); }), kErrorException);
  // Open is called a second time for the same path and gets the book that is already open. The
  // second sheet has no filter.
  EXPECT_FALSE(Sheet(Open(), 2)->get("AutoFilterMode").ToBool());

  ObjectPtr conditions = Range(sheet, "B3")->get("FormatConditions").ToObject();
  ASSERT_EQ(conditions->get("Count").ToInt32(), 1);
  ObjectPtr condition = conditions->get("Item", {1}).ToObject();
  EXPECT_EQ(condition->get("Type").ToInt32(), 1);      // xlCellValue
  EXPECT_EQ(condition->get("Operator").ToInt32(), 1);  // xlBetween
  EXPECT_EQ(condition->get("Formula1").ToText(), "=60");
  EXPECT_EQ(condition->get("Formula2").ToText(), "=80");
  // The bytes are spelled out in red, green, blue order: 255 + 199 * 256 + 206 * 65536 = 13551615.
  EXPECT_EQ(MemberAt(condition, "Interior.Color").ToDouble(), 0xFF + 0xC7 * 256 + 0xCE * 65536);
  EXPECT_EQ(MemberAt(condition, "Font.Color").ToDouble(), 0x9C + 0x00 * 256 + 0x06 * 65536);
  EXPECT_TRUE(MemberAt(condition, "Font.Bold").ToBool());
  // A cell without conditions still gives a collection, with a count of 0.
  EXPECT_EQ(Range(sheet, "A3")->get("FormatConditions").ToObject()->get("Count").ToInt32(), 0);
}

TEST_F(Spreadsheet, CommentsAndNames) {
  ObjectPtr sheet = Sheet(Open(), 1);
  ObjectPtr comment = Range(sheet, "A2")->get("Comment").ToObject();
  // Must be fatal, because the next lines call through this pointer.
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->call("Text").ToText(), "优秀学生");
  EXPECT_EQ(comment->get("Author").ToText(), "老师");
  // A cell without a comment gives a null object and raises no error.
  EXPECT_FALSE(Range(sheet, "A3")->get("Comment").ToObject());
  EXPECT_EQ(MemberAt(Range(sheet, "B2:B5"), "Name.Name").ToText(), "分数区");
  // A range has a Name only when a defined name covers exactly that range. B2:B4 lies inside the
  // named B2:B5 but does not match it, so reading Name raises.
  EXPECT_EQ(ErrorOf([&] { Range(sheet, "B2:B4")->get("Name"); }), kErrorException);
}

TEST_F(Spreadsheet, Charts) {
  ObjectPtr book = Open();
  ObjectPtr sheet = Sheet(book, 1);
  ObjectPtr chartObject = sheet->call("ChartObjects", {1}).ToObject();
  EXPECT_EQ(chartObject->get("Index").ToInt32(), 1);
  // The sheet has one chart object, so 2 is out of range and ChartIndex raises kErrorException.
  EXPECT_EQ(ErrorOf([&] { sheet->call("ChartObjects", {2}); }), kErrorException);
  // The same member without an argument gives the collection.
  EXPECT_EQ(sheet->call("ChartObjects").ToObject()->get("Count").ToInt32(), 1);
  ObjectPtr chart = chartObject->get("Chart").ToObject();
  EXPECT_EQ(chart->get("ChartType").ToInt32(), 51);  // xlColumnClustered
  EXPECT_TRUE(chart->get("HasTitle").ToBool());
  EXPECT_EQ(MemberAt(chart, "ChartTitle.Text").ToText(), "成绩图");
  EXPECT_TRUE(chart->get("HasLegend").ToBool());
  EXPECT_EQ(MemberAt(chart, "Legend.Position").ToInt32(), -4107);  // bottom
  EXPECT_FALSE(chart->get("HasDataTable").ToBool());
  EXPECT_EQ(chart->get("PlotBy").ToInt32(), 2);  // xlColumns
  EXPECT_EQ(MemberAt(chart->call("Axes", {1}).ToObject(), "AxisTitle.Text").ToText(), "姓名");
  EXPECT_EQ(MemberAt(chart->call("Axes", {2, 1}).ToObject(), "AxisTitle.Text").ToText(), "分数");
  // The second argument picks the axis group: 1 is primary and 2 is secondary. The chart has no
  // secondary value axis, so asking for one raises.
  EXPECT_EQ(ErrorOf([&] { chart->call("Axes", {2, 2}); }), kErrorException);
  ObjectPtr series = chart->call("SeriesCollection", {1}).ToObject();
  EXPECT_EQ(series->get("Name").ToText(), "分数");
  // The parts are the cell with the name, the categories, the values and the plot order.
  EXPECT_EQ(series->get("Formula").ToText(), "=SERIES('成绩'!B1,'成绩'!$A$2:$A$5,'成绩'!$B$2:$B$5,1)");
  EXPECT_EQ(series->call("DataLabels").ToObject()->get("Type").ToInt32(), 2);  // xlDataLabelsShowValue

  ObjectPtr line = Sheet(book, 2)->call("ChartObjects", {1}).ToObject()->get("Chart").ToObject();
  EXPECT_EQ(line->get("ChartType").ToInt32(), 4);  // xlLine (no markers)
  EXPECT_FALSE(line->get("HasLegend").ToBool());
  EXPECT_FALSE(line->get("HasTitle").ToBool());
  EXPECT_EQ(line->call("SeriesCollection", {1}).ToObject()->get("Name").ToText(), "系列1");
}

TEST_F(Spreadsheet, ApplicationFailures) {
  RunningSpreadsheet().installed = false;
  EXPECT_EQ(ErrorOf([] { createObject("Excel.Application"); }), kErrorClassNotRegistered);
  // The flag is read at each creation, so setting it back is enough for the next createObject to
  // succeed.
  RunningSpreadsheet().installed = true;
  ObjectPtr app = createObject("Excel.Application");
  ObjectPtr books = app->get("Workbooks").ToObject();
  EXPECT_EQ(ErrorOf([&] { books->call("Open", {(root_->root() / "missing.xlsx").string()}); }), kErrorException);
  // Set before the book is opened, which shows that Open itself is unaffected and that only
  // reading the listed member raises.
  RunningSpreadsheet().failingMembers.insert("Sheets");
  ObjectPtr book = books->call("Open", {path_}).ToObject();
  EXPECT_EQ(ErrorOf([&] { book->get("Sheets"); }), kErrorException);
  // SetUp has reset the model, so this is the first Quit counted, and it also drops the book still
  // held open.
  app->call("Quit");
  EXPECT_EQ(RunningSpreadsheet().quitCount, 1);
  EXPECT_TRUE(RunningSpreadsheet().workbooks.empty());
}

}  // namespace
}  // namespace platform::automation::excel
