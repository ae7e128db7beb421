// The cell-span checks on the tables page whose rows and spans the
// browser's test compares with Chromium (tests/fixtures/html/tables.htm):
// a head row, a cell spanning two rows, a foot row, and a table nested in a
// cell of the second table.
#include <gtest/gtest.h>

#include <string>

#include "graders/webpage/drassik/drassik_testkit.h"

namespace drassik::test {
namespace {

class CellSpanCheckTest : public CheckTest {};

TEST_F(CellSpanCheckTest, RowsColumnsAndSpans) {
  Open(FixturePage("tables.htm"));
  struct Case {
    const char* range;
    const char* args;
    const char* counts;
  } cases[] = {
      // The positioning items do not count.
      {"", "行=3 列=2 合并列数=2", "100%:OK=1 Total=1 Lost=0"},
      {"", "行=2 列=1 合并行数=2 rowspan=2 合并列数=1", "100%:OK=3 Total=3 Lost=0"},
      {"", "行=1 列=2 colspan=2 合并列数=1", "50%:OK=1 Total=2 Lost=0"},
      {"", "行=4 列=1 合并列数=4", "100%:OK=1 Total=1 Lost=0"},  // the foot row comes last
      {"", "行=2 列数=4 行=3 列数=2", "100%:OK=2 Total=2 Lost=0"},
      {"", "行数=4", "100%:OK=1 Total=1 Lost=0"},
      {"", "行数=3", "0%:OK=0 Total=1 Lost=0"},
      // A missing row or column ends the test with one lost.
      {"", "行=5 合并列数=1", "0%:OK=0 Total=1 Lost=1"},
      {"", "行=0 合并列数=1", "0%:OK=0 Total=1 Lost=1"},
      {"", "列=1 合并列数=1", "0%:OK=0 Total=1 Lost=1"},
      {"", "行=1 列=9 合并列数=1 行数=4", "0%:OK=0 Total=2 Lost=1"},
      // After "列" the current collection is the cell: "列数" reads 0.
      {"", "行=1 列=1 列数=0", "100%:OK=1 Total=1 Lost=0"},
      // A span item without a cell, "存在" and unknown names are unmet.
      {"", "合并列数=1 存在=真 颜色=红", "0%:OK=0 Total=3 Lost=0"},
      // "行数" makes the rows the collection: "列" then picks a row, which
      // has neither a length nor spans.
      {"", "行数=4 列=4 列数=0 合并列数=0", "100%:OK=3 Total=3 Lost=0"},
      {"", "行数=4 列=5 列数=0", "33%:OK=1 Total=2 Lost=1"},
      // Tables in document order: the outer one of one row, then the nested
      // one with its spanning cell.
      {"序号=1", "行数=1 行=1 列数=2", "100%:OK=2 Total=2 Lost=0"},
      {"序号=2", "行=2 列=1 合并列数=2 合并行数=1", "100%:OK=2 Total=2 Lost=0"},
      {"序号=9", "行数=1", "0%:OK=0 Total=1 Lost=0"},
      {"", "序号=0 行数=4", "50%:OK=1 Total=2 Lost=0"},  // "序号" only locates
  };
  for (const Case& c : cases)
    for (CWebPageMarker::Check check : {&CWebPageMarker::MarkCellSpan, &CWebPageMarker::MarkNestedCellSpan})
      EXPECT_EQ(ShortCounts(check, c.range, c.args), c.counts) << c.range << " | " << c.args;
}

// Spans that overlap (a row span running into a column span below it, and
// spans far past the table) are read as written, never a crash.
TEST_F(CellSpanCheckTest, OverlappingSpans) {
  Open("<HTML><BODY><TABLE border=1>"
       "<TR><TD rowspan=3>a</TD><TD>b</TD></TR>"
       "<TR><TD colspan=3>c</TD></TR>"
       "<TR><TD colspan=99999 rowspan=-4>d</TD><TD rowspan=0>e</TD></TR>"
       "</TABLE></BODY></HTML>");
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkCellSpan, "", "行数=3 行=1 列=1 合并行数=3"), "100%:OK=2 Total=2 Lost=0");
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkCellSpan, "", "行=2 列数=1 列=1 合并列数=3"), "100%:OK=2 Total=2 Lost=0");
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkCellSpan, "", "行=3 列数=2 列=1 合并列数=99999"), "100%:OK=2 Total=2 Lost=0");
  EXPECT_EQ(ShortCounts(&CWebPageMarker::MarkCellSpan, "", "行=2 列=2 合并列数=1"), "0%:OK=0 Total=1 Lost=1");
}

TEST_F(CellSpanCheckTest, ThroughTheRuleLine) {
  Put("page.htm", FixturePage("tables.htm"));
  const std::string open = "打开(page.htm)\r\n";
  EXPECT_EQ(Grade(open + "&1 R::拆分合并单元格D() 拆分合并单元格D(行=3 列=2 合并列数=2)\r\n"), 1.0);
  EXPECT_EQ(Grade(open + "&1 R::嵌套表格拆分合并单元格D(序号=2) 嵌套表格拆分合并单元格D(行=2 列=1 合并列数=2)\r\n"), 1.0);
  EXPECT_EQ(Grade(open + "&1 R::拆分合并单元格D() 拆分合并单元格D(行=3 列=2 合并列数=1)\r\n"), 0.0);
  // The range must name the check; a wrong one skips the function.
  EXPECT_EQ(Grade(open + "&1 R::表格() 拆分合并单元格D(行=3 列=2 合并列数=1)\r\n"), 1.0);
}

}  // namespace
}  // namespace drassik::test
