// The Access grader on the real database files of the shared test data
// (what the rules find there is what mdbtools' commands print, see
// access_mdb_loader_test.cpp) and on a form and a report given by a
// design source: a table of rule lines with the fraction each earns; the
// group keywords, the cap and the failures of opening a database.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "graders/programs/dabrel/dabrel_testkit.h"
#include "tests/testkit/outside_file.h"
#include "platform/text/text.h"

namespace dabrel {
namespace {

using test::AccessExam;

struct Case {
  const char* file;
  const char* line;
  double fraction;
};

// Every case runs in one process: each opens its database afresh.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::text::GbkToUtf8Lossy(c.line));
    EXPECT_NEAR(AccessExam::Check(c.line, c.file), c.fraction, 1e-9);
  }
}

TEST(AccessGrader, TableAndRecordRulesOnRealFiles) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  RunCases({
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->markrecord(count=3)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->markrecord(count=4)", 0.0},
      {"nwind.mdb", "RANGE::table(name=Shippers)->markrecord(count=3)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=shippers)->markrecord(count=3)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(表=Shippers)->markrecord(count=3)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(名称=Shippers) markrecord(count=3, total=3)", 0.5},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::RECORD(index=2)->markrecord(\"CompanyName=United Package\", ShipperID=2)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::RECORD(index=2)->markrecord(ShipperID=1, Phone=x)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::RECORD(index=9)->markrecord(ShipperID=2)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::RECORD(index=0)->markrecord(ShipperID=2)", 0.0},
      {"nwind.mdb", "RANGE::RECORD(index=1)->markrecord(ShipperID=1)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::RECORD(index=1)->markrecord(Discontinued=否, UnitPrice=18, ProductName=chai)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::RECORD(index=1)->markrecord(Discontinued=是, UnitPrice>18)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=ProductName)->marktablefield(数据类型=文本, 字段大小=40)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=UnitPrice)->marktablefield(数据类型=货币, 数据类型=数字)", 0.5},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=UnitsInStock)->marktablefield(数据类型=数字, 字段大小=整型)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=Discontinued)->marktablefield(数据类型=是/否)", 1.0},
      // 数字 holds for long (4), integer (3) and single (6) fields; 自动编号 is
      // every type-4 field; 超级链接 every memo (12); 备注 and OLE对象 by code.
      {"nwind.mdb", "RANGE::TABLE(\"name=Order Details\")->RANGE::FIELD(name=Discount)->marktablefield(数据类型=数字, 字段大小=单精度型)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(\"name=Order Details\")->RANGE::FIELD(name=Quantity)->marktablefield(数据类型=数字, 数据类型=自动编号)", 0.5},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=SupplierID)->marktablefield(数据类型=自动编号, 数据类型=数字)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Employees)->RANGE::FIELD(name=Notes)->marktablefield(数据类型=超级链接, 数据类型=备注, 数据类型=文本)", 2.0 / 3},
      {"nwind.mdb", "RANGE::TABLE(name=Categories)->RANGE::FIELD(name=Picture)->marktablefield(数据类型=OLE对象, 数据类型=数字)", 0.5},
      // Record values compare as texts: "39" >= "100".
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::RECORD(index=1)->markrecord(UnitsInStock>=100, UnitsInStock=39)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=ProductID)->marktablefield(主键=是, 主键=否)", 0.5},
      {"nwind.mdb", "RANGE::TABLE(name=[Order Details])->RANGE::FIELD(name=OrderID)->marktablefield(主键=是)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(\"name=Order Details\")->RANGE::FIELD(name=OrderID)->marktablefield(主键=是, 主键=否)", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::FIELD(name=ShipperID)->marktablefield(字段大小=长整型)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::FIELD(name=ShipperID)->marktablefield(字段大小=4, 字段大小=同步复制ID)", 0.5},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->RANGE::FIELD(name=Fax)->marktablefield(数据类型=文本)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->marktablefield(数据类型=文本)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(name=Shippers)->marktableformat(字体=宋体)", 0.0},
      {"ASampleDatabase.accdb", "RANGE::TABLE(\"name=Asset Items\")->marktableformat(字体=Arial, 字号=小五, 颜色=黑色, 斜体=否)", 1.0},
      {"ASampleDatabase.accdb", "RANGE::TABLE(\"name=Asset Items\")->marktableformat(字号=五号, 粗体=否, 粗体=是, 下划线=否)", 0.5},
      {"ASampleDatabase.accdb", "RANGE::TABLE(\"name=Asset Items\")->RANGE::FIELD(\"name=Asset No\")->marktablefield(主键=是, 数据类型=文本)", 1.0},
      {"ASampleDatabase.accdb", "RANGE::TABLE(\"name=Asset Items\")->RANGE::RECORD(index=1)->markrecord(Cost=1995, \"Acquired=1997-9-2 0:0:0\")", 1.0},
      {"DateTestDatabase.mdb", "RANGE::TABLE(name=DateTest)->RANGE::RECORD(index=1)->markrecord(\"DateTimeCol=2021-12-2 0:0:0\", IDCol=1)", 1.0},
      {"DateTestDatabase.mdb", "RANGE::TABLE(name=DateTest)->markrecord(count=6)", 1.0},
  });
}

TEST(AccessGrader, QueryRulesOnRealFiles) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  RunCases({
      {"nwind.mdb", "RANGE::QUERY(\"name=Products by Category\")->RANGE::FIELD(name=ProductName)->marksourcefield(表=Products, 排序=升序)", 1.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Products by Category\")->RANGE::FIELD(name=ProductName)->marksourcefield(表=Products, 排序=降序)", 0.5},
      {"nwind.mdb", "RANGE::QUERY(\"name=Products by Category\")->RANGE::FIELD(name=Discontinued)->marksourcefield(表=Products, 准则=<>Yes)", 1.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Products by Category\")->RANGE::FIELD(name=Discontinued)->marksourcefield(表=Categories, 准则=<>Yes)", 0.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Products by Category\")->RANGE::FIELD(name=ProductName)->marksourcefield(排序=升序)", 0.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Order Subtotals\")->RANGE::FIELD(name=Subtotal)->marksourcefield(\"表达式=Sum(CCur([UnitPrice]*[Quantity]*(1-[Discount])/100)*100)\")", 1.0},
      {"nwind.mdb", "RANGE::TABLE(name=Products)->RANGE::FIELD(name=ProductName)->marksourcefield(表=Products)", 0.0},
      // The union query: its columns come from its first SELECT, whose text
      // (up to its FROM) holds the expression; the second SELECT's does not count.
      {"nwind.mdb", "RANGE::QUERY(\"name=Customers and Suppliers by City\")->RANGE::FIELD(name=Relationship)->marksourcefield(\"表达式=Customers AS [Relationship]\")", 1.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Customers and Suppliers by City\")->RANGE::FIELD(name=City)->marksourcefield(表达式=Suppliers)", 0.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Current Product List\")->markqueryformat(字体=宋体)", 0.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=Current Product List\")->markqueryformat()", 1.0},
      {"nwind.mdb", "RANGE::QUERY(name=NoSuchQuery)->markqueryformat()", 0.0},
  });
}

TEST(AccessGrader, FormsAndReportsOfARealFileCannotBeRead) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  // The Access 97 file holds forms and reports of these names (their
  // catalogue rows, see access_mdb_loader_test.cpp), but their designs are
  // not read: opening one in design view raises an error,
  // and an error while the scope chain is worked scores the line 0.0, with
  // or without items, whatever the check after it.
  RunCases({
      {"nwind.mdb", "RANGE::FORM(name=Products)->markform()", 0.0},
      {"nwind.mdb", "RANGE::FORM(name=Products)->markform(记录源=Products)", 0.0},
      {"nwind.mdb", "RANGE::FORM(name=Products)->RANGE::SECTION(name=主体)->marksection()", 0.0},
      {"nwind.mdb", "RANGE::FORM(name=Products)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=ProductName)->markcontrol()", 0.0},
      {"nwind.mdb", "RANGE::REPORT(name=Invoice)->markreport()", 0.0},
      {"nwind.mdb", "RANGE::REPORT(name=Invoice)->RANGE::SECTION(name=主体)->marksource(记录源=Invoices)", 0.0},
      {"nwind.mdb", "RANGE::REPORT(name=Invoice)->RANGE::SECTION(name=页面页眉)->RANGE::CONTROL(name=Label1)->markcontrol()", 0.0},
      // A name the file does not hold fails the same way.
      {"nwind.mdb", "RANGE::FORM(name=NoSuchForm)->markform()", 0.0},
  });
  // The grading goes on after such a line.
  EXPECT_DOUBLE_EQ(AccessExam::Grade("opendatabase nwind.mdb\r\n&5 RANGE::FORM(name=Products)->markform()\r\n"
                                     "&5 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n"),
                   0.5);
}

// The designs of an Access 2007 file are read from their stored streams
// (access_mdb_loader_test.cpp): rules on record sources, captions,
// sections, control names, control sources, row sources and formats score from what
// the file holds (the texts visible in its streams); rules on numeric
// properties (widths, colours, fonts, effects, section heights) find no
// property and score 0.
TEST(AccessGrader, FormAndReportRulesOnARealFile) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  const char* db = "ASampleDatabase.accdb";
  RunCases({
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->markform(\"记录源=Asset Items\")", 1.0},
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->markform(记录源=Assets)", 0.0},
      {db, "RANGE::FORM(name=frmGSTCalculations)->markform(记录源=qryGSTCalculations, 宽度=10厘米)", 0.5},
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=Label1)->markcontrol(标题=InventoryNo)", 1.0},
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=Label1)->markcontrol(标题=Category)", 0.0},
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=Category)->markcontrol(控件来源=Category, 字号=10)", 0.5},
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=NoSuchControl)->markcontrol()", 0.0},
      // The form has a detail section only.
      {db, "RANGE::FORM(name=frmAssetItemsDataForm)->RANGE::SECTION(name=窗体页眉)->marksection()", 0.0},
      {db, "RANGE::FORM(name=frmAssetInventory)->RANGE::SECTION(name=窗体页眉)->marksection()", 1.0},
      {db, "RANGE::FORM(name=frmAssetInventory)->RANGE::SECTION(name=主体)->RANGE::CONTROL(\"name=Asset Category\")"
           "->markcontrol(\"行来源类型=Value List\", \"行来源=Computer Hardware;Computer Software;Office Furniture;General Equipment\")", 1.0},
      {db, "RANGE::FORM(name=frmAssetInventory)->RANGE::SECTION(name=主体)->RANGE::CONTROL(\"name=Asset Category\")"
           "->markcontrol(行来源类型=Table/Query)", 0.0},
      {db, "RANGE::REPORT(name=rptAssetListingInNumberOrder)->markreport(\"记录源=Asset Items\", 宽度=15厘米)", 0.5},
      // Formats of text boxes, in a form of each layout and in a report (its
      // page footer, which the rules write "页眉页脚").
      {db, "RANGE::FORM(name=frmAssetInventory)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=Cost)"
           "->markcontrol(\"格式=$#,##0.00;-$#,##0.00\")", 1.0},
      {db, "RANGE::FORM(name=frmAssetInventory)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=Cost)"
           "->markcontrol(格式=Currency)", 0.0},
      {db, "RANGE::FORM(name=frmGSTCalculations)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=GST)"
           "->markcontrol(\"格式=$#,##0.00;-$#,##0.00\", 控件来源=GST)", 1.0},
      {db, "RANGE::FORM(name=frmGSTCalculations)->RANGE::SECTION(name=主体)->RANGE::CONTROL(\"name=Asset No\")"
           "->markcontrol(\"格式=$#,##0.00;-$#,##0.00\")", 0.0},
      {db, "RANGE::REPORT(name=rptAssetListingInNumberOrder)->RANGE::SECTION(name=页眉页脚)->RANGE::CONTROL(name=Text15)"
           "->markcontrol(\"格式=Long Date\")", 1.0},
      {db, "RANGE::REPORT(name=rptAssetListingInNumberOrder)->RANGE::SECTION(name=页眉页脚)->RANGE::CONTROL(name=Text15)"
           "->markcontrol(\"格式=Short Date\")", 0.0},
      {db, "RANGE::REPORT(name=rptGSTPaidByMonth)->RANGE::SECTION(name=报表页脚)->RANGE::CONTROL(\"name=GST Grand Total Sum\")"
           "->markcontrol(\"控件来源=Sum([GST])\")", 1.0},
      {db, "RANGE::REPORT(name=rptGSTPaidByMonth)->RANGE::SECTION(name=报表页脚)->RANGE::CONTROL(\"name=GST Grand Total Sum\")"
           "->markcontrol(\"控件来源=Sum([Cost])\")", 0.0},
      {db, "RANGE::REPORT(name=rptGSTPaidByMonth)->RANGE::SECTION(name=主体)->marksource(记录源=qryGSTCalculations)", 1.0},
      {db, "RANGE::REPORT(name=rptGSTPaidByMonth)->RANGE::SECTION(name=主体)->marksource(\"记录源=Asset Items\")", 0.0},
      {db, "RANGE::REPORT(name=rptGSTPaidByMonth)->RANGE::SECTION(name=页面页眉)->marksection(高度=1厘米)", 0.0},
  });
  EXPECT_DOUBLE_EQ(AccessExam::Grade("opendatabase ASampleDatabase.accdb\r\n"
                                     "&4 RANGE::REPORT(name=rptGSTPaidByMonth)->markreport()\r\n"
                                     "&6 RANGE::TABLE(\"name=Asset Items\")->markrecord()\r\n"),
                   1.0);
}

TEST(AccessGrader, AnApplicationWithoutItsCommandObject) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  test::InstallDesigns();
  // The database opens, but forms, reports and queries cannot be opened in
  // design view: those lines score 0.0 and the others count.
  platform::automation::access::RunningAccessApp().failingMembers.insert("DoCmd");
  EXPECT_DOUBLE_EQ(AccessExam::Grade("opendatabase DateTestDatabase.mdb\r\n"
                                     "&3 RANGE::REPORT(name=成绩报表)->markreport()\r\n"
                                     "&3 RANGE::FORM(name=学生窗体)->markform()\r\n"
                                     "&4 RANGE::TABLE(name=DateTest)->markrecord(count=6)\r\n"),
                   0.4);
}

TEST(AccessGrader, FormReportSectionAndControlRules) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  test::InstallDesigns();
  const char* db = "DateTestDatabase.mdb";
  RunCases({
      {db, "RANGE::FORM(name=学生窗体)->markform(宽度=10厘米)", 1.0},
      {db, "RANGE::FORM(name=学生窗体)->markform(宽度=5670, 宽度=2.5厘米)", 0.5},
      {db, "RANGE::FORM(name=学生窗体) markform(宽度=10厘米)", 1.0},
      {db, "markform(宽度=10厘米)", 0.0},
      {db, "RANGE::FORM(name=学生窗体)->markform(边框样式=透明, 边框样式=可调边框)", 0.5},
      {db, "RANGE::FORM(name=学生窗体)->markform(记录源=学生, 记录源=学生表)", 0.5},
      {db, "RANGE::FORM(name=学生窗体)->markform(排序=学号)", 0.0},
      {db, "RANGE::FORM(name=学生窗体)->markform(默认视图=单一窗体, 允许删除=是, 弹出方式=否)", 1.0},
      // "(" and ")" are tokens of their own: the items end at the first ")".
      {db, "RANGE::FORM(name=学生窗体)->markform(弹出方式=否, 图片=(无))", 0.25},
      {db, "RANGE::FORM(name=学生窗体)->markform(滚动条=两者都有)", 0.0},
      {db, "RANGE::FORM(name=学生)->markform()", 0.0},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->marksection(高度=2厘米, 背景颜色=白色, 可见性=是, 特殊效果=平面)", 1.0},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=页面页脚)->marksection()", 0.0},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=标签1)->markcontrol(标题=姓名, 字号=12, 前景颜色=红色, 字体粗细=加粗, 字体=宋体)", 1.0},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=标签1)->markcontrol(标题<>姓名, 标题=名)", 0.5},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=标签1)->markcontrol(边框样式=透明, 边框样式=实线)", 0.5},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=金额)->markcontrol(控件来源=[单价]*[数量], 行来源=甲;乙, 文本对齐=居中, 小数位数=自动)", 1.0},
      // A property the control lacks fails its own item only; the next one counts.
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=金额)->markcontrol(标题=金额, 文本对齐=居中)", 0.5},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->RANGE::CONTROL(name=没有)->markcontrol()", 0.0},
      {db, "RANGE::FORM(name=学生窗体)->RANGE::SECTION(name=主体)->marksource(记录源=学生)", 0.0},
      {db, "RANGE::REPORT(name=成绩报表)->markreport(记录源=成绩, 页面页眉=报表页眉不要, 宽度=20厘米, 筛选=分数>60)", 1.0},
      {db, "RANGE::REPORT(name=成绩报表)->markreport(页面页眉=全部, 排序依据=学号)", 0.0},
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=主体)->marksource(记录源=成绩, 字段=分数)", 1.0},
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=主体)->marksource(字段=姓名)", 0.0},
      // A control without a control source ends the check where it is met.
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=报表页眉)->marksource(记录源=成绩, 字段=总分, 记录源=成绩)", 1.0 / 3},
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=报表页眉)->RANGE::CONTROL(name=总分)->markcontrol(控件来源=总分)", 1.0},
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=主体)->marksection(强制分页=节前, 保持同页=是)", 1.0},
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=页面页眉)->marksection(高度=1厘米)", 1.0},
      {db, "RANGE::REPORT(name=成绩报表)->RANGE::SECTION(name=页面页眉)->RANGE::CONTROL(name=x)->markcontrol()", 0.0},
      {db, "RANGE::REPORT(name=无此报表)->markreport()", 0.0},
  });
}

TEST(AccessGrader, GroupsCapAndClosing) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  const std::string open = "opendatabase nwind.mdb\r\n";
  const std::string good = "RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n";
  const std::string half = "RANGE::TABLE(name=Shippers)->markrecord(count=3, count=4)\r\n";
  EXPECT_DOUBLE_EQ(AccessExam::Grade(open + "&12.5 " + good), 1.0);
  EXPECT_DOUBLE_EQ(AccessExam::Grade(open + "&4 " + good + "BeginAnd\r\n&2 " + good + "&2 " + half + "EndAnd\r\n"), 0.4);
  EXPECT_DOUBLE_EQ(AccessExam::Grade(open + "BeginAnd\r\n&2 " + good + "BeginAnd\r\n&2 " + good + "EndAnd\r\n"), 0.4);
  EXPECT_EQ(AccessExam::Grade(open + "BeginOr\r\n&2 " + good + "BeginAnd\r\n&2 " + good + "EndAnd\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(AccessExam::Grade(open + "BeginNot\r\n&3 RANGE::TABLE(name=Shippers)->markrecord(count=4)\r\nEndNot\r\n"), 0.3);
  EXPECT_DOUBLE_EQ(AccessExam::Grade(open + "BeginNot\r\n&3 " + half + "EndNot\r\n"), 0.0);
  EXPECT_DOUBLE_EQ(AccessExam::Grade(open + "BeginOr\r\n&2 " + half + "&3 " + good + "EndOr\r\n"), 0.3);
  // No weight, no score; the opening line scores nothing.
  EXPECT_EQ(AccessExam::Grade(open + good), 0.0);
  EXPECT_EQ(AccessExam::Grade("&5 opendatabase nwind.mdb\r\n"), 0.0);
  // No rules: Access is never started.
  platform::automation::access::ResetRunningAccessApp();
  EXPECT_EQ(AccessExam::Grade(""), 0.0);
  EXPECT_EQ(AccessExam::Grade("// only a comment\r\n"), 0.0);
  EXPECT_EQ(platform::automation::access::RunningAccessApp().created, 0);
  // Access is quit once at the end, and after a nesting error too.
  AccessExam::Grade(open + "&2 " + good);
  EXPECT_EQ(platform::automation::access::RunningAccessApp().created, 1);
  EXPECT_EQ(platform::automation::access::RunningAccessApp().quits, 1);
  AccessExam::Grade(open + "EndOr\r\n");
  EXPECT_EQ(platform::automation::access::RunningAccessApp().quits, 2);
}

TEST(AccessGrader, DatabasesThatCannotBeOpened) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  const std::string good = "&5 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n";
  // A missing file: that line 0, the next ends the grading with 0.0.
  EXPECT_EQ(AccessExam::Grade("opendatabase none.mdb\r\n" + good), 0.0);
  EXPECT_EQ(AccessExam::Grade("opendatabase(nwind.mdb)\r\n" + good), 0.0);
  EXPECT_EQ(AccessExam::Grade("opendatabase\r\n" + good), 0.0);
  // Raised on the last line, the failure leaves the total of the lines before.
  EXPECT_DOUBLE_EQ(AccessExam::Grade("opendatabase nwind.mdb\r\n" + good + "opendatabase none.mdb\r\n"), 0.5);

  // A file that is no database, a cut database, an empty file.
  std::ifstream in(AccessExam::Native("nwind.mdb"), std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  velmora::test::WriteFile(AccessExam::Native("text.mdb"), "Standard Jet DB? No, a letter.\r\n");
  velmora::test::WriteFile(AccessExam::Native("cut.mdb"), whole.substr(0, 100 * 1024));
  velmora::test::WriteFile(AccessExam::Native("empty.mdb"), "");
  for (const char* name : {"text.mdb", "cut.mdb", "empty.mdb"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(AccessExam::Grade(std::string("opendatabase ") + name + "\r\n" + good), 0.0);
  }
  // Names with quotes are names like any other: not found.
  RunCases({
      {"nwind.mdb", "RANGE::TABLE(\"name=Ship'pers\")->markrecord(count=3)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(\"name=Ship\\\"pers\")->markrecord(count=3)", 0.0},
      {"nwind.mdb", "RANGE::TABLE(\"name=Shippers'; DROP TABLE Shippers; --\")->markrecord(count=3)", 0.0},
      {"nwind.mdb", "RANGE::QUERY(\"name=x\\\"\")->markqueryformat()", 0.0},
  });
  // An answer folder beyond 255 characters is refused.
  EXPECT_EQ(AccessExam::Grade("opendatabase nwind.mdb\r\n" + good), 0.5);
  CAccessGrader grader;
  std::string longFolder = std::string(AccessExam::kAnswerFolder) + "\\" + std::string(250, 'a');
  std::string rules = "&&D&&\r\nopendatabase nwind.mdb\r\n" + good;
  EXPECT_EQ(grader.Run(rules.c_str(), longFolder.c_str(), grading::CallerKey()), 0.0);
}

// Links a candidate made in the answer folder to a database outside it, and
// a pipe: the database cannot be opened, and nothing outside is read.
TEST(AccessGrader, DatabasesBehindLinksOrPipesCannotBeOpened) {
  VELMORA_NEEDS_REFERENCE_DATA("mdb");
  AccessExam exam;
  const std::filesystem::path answer = std::filesystem::path(AccessExam::Native("nwind.mdb")).parent_path();
  velmora::test::OutsideFile outside(answer.parent_path() / "outside" / "theirs.mdb",
                                     velmora::test::ReadFile(answer / "nwind.mdb"));
  std::filesystem::create_symlink(outside.path(), answer / "link.mdb");
  std::filesystem::create_directory_symlink(outside.path().parent_path(), answer / "folder");
  ASSERT_EQ(mkfifo((answer / "pipe.mdb").c_str(), 0666), 0);
  const std::string good = "&5 RANGE::TABLE(name=Shippers)->markrecord(count=3)\r\n";
  EXPECT_EQ(AccessExam::Grade("opendatabase nwind.mdb\r\n" + good), 0.5);
  for (const char* name : {"link.mdb", "folder\\theirs.mdb", "pipe.mdb"}) {
    EXPECT_EQ(AccessExam::Grade(std::string("opendatabase ") + name + "\r\n" + good), 0.0) << name;
  }
  EXPECT_TRUE(outside.Unchanged());
  EXPECT_FALSE(outside.WasRead());
}

}  // namespace
}  // namespace dabrel
