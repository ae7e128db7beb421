// Tables the reader builds from RTF that LibreOffice wrote (the fixtures
// tests/fixtures/feltran/*.rtf, converted by LibreOffice from the .docx
// beside them, which make_fixtures.py builds: the expected grids are those
// of the source documents) and from the forms Word writes, as the RTF
// format documents them: tables nested in cells (\itap, \nestcell,
// \nestrow, \nesttableprops, \nonesttables) and merged cells (\clmgf and
// \clmrg across, \clvmgf and \clvmrg down, and a cell wider than the grid
// column beneath it).
#include <gtest/gtest.h>

#include <QTextTable>

#include <fstream>
#include <sstream>

#include "controls/feltran/rtf_testutil.h"
#include "controls/feltran/rtf_writer.h"
#include "tests/testkit/office_fixture.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/temp_root.h"

namespace {

static const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kOffscreen);

using namespace feltran::test;

std::string Fixture(const std::string& name) {
  std::ifstream in(velmora::test::SourceDir() / "tests/fixtures/feltran" / name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// What a cell holds, in order: its paragraphs' texts (empty ones left out)
// and "[RxC: ...]" for a table inside it.
QString Items(QTextFrame::iterator it);

QString Describe(QTextTable* table) {
  QStringList cells;
  for (int r = 0; r < table->rows(); ++r)
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      if (cell.row() != r || cell.column() != c) continue;
      QString span;
      if (cell.rowSpan() > 1 || cell.columnSpan() > 1) span = QStringLiteral("(%1x%2)").arg(cell.rowSpan()).arg(cell.columnSpan());
      cells << Items(cell.begin()) + span;
    }
  return QStringLiteral("[%1x%2: %3]").arg(table->rows()).arg(table->columns()).arg(cells.join(" | "));
}

QString Items(QTextFrame::iterator it) {
  QStringList items;
  for (; !it.atEnd(); ++it) {
    if (QTextFrame* frame = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(frame)) items << Describe(table);
    } else if (!it.currentBlock().text().isEmpty()) {
      items << it.currentBlock().text();
    }
  }
  return items.join(" / ");
}

// The document's top level: paragraphs and tables.
QString Body(const QTextDocument& doc) { return Items(doc.rootFrame()->begin()); }

TEST(RtfTables, LibreOfficeNestedTableStaysInItsCell) {
  const std::string rtf = Fixture("nested_tables.rtf");
  ASSERT_FALSE(rtf.empty());
  auto doc = Load(rtf);
  EXPECT_EQ(Body(*doc).toStdString(), "Start / [2x3: A1 | B1 | C1 | D2 | before / [2x2: n11 | n12 | n21 | n22] / after | F2] / End");
  // The grid of the outer table is its three columns, not one per cell read.
  QTextTable* outer = FirstTable(*doc);
  ASSERT_NE(outer, nullptr);
  const auto widths = outer->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 3);
  EXPECT_DOUBLE_EQ(widths[2].rawValue(), (8532 - 5652) / 15.0);
}

TEST(RtfTables, LibreOfficeMergedCellsKeepTheirSpans) {
  const std::string rtf = Fixture("merged_cells.rtf");
  ASSERT_FALSE(rtf.empty());
  auto doc = Load(rtf);
  EXPECT_EQ(Body(*doc).toStdString(), "Start / [4x4: L(3x1) | ab(1x2) | x(2x1) | p | q | bc(1x3) | m | n | o | z] / End");
}

// LibreOffice writes the first two rows of block_merge.docx with two cells
// each (\clvmgf\cellx2772 \clvmgf\cellx8532, then \clvmrg), and the third
// row's three cells split the block's column: the block stays at column 1,
// two columns wide and two rows tall, as Word made it.
TEST(RtfTables, LibreOfficeBlockMergedAcrossAndDown) {
  const std::string rtf = Fixture("block_merge.rtf");
  ASSERT_NE(rtf.find("\\clvmgf\\cellx2772"), std::string::npos);
  auto doc = Load(rtf);
  EXPECT_EQ(Body(*doc).toStdString(), "Start / [3x3: A(2x1) | block(2x2) | x | y | z] / End");
  QTextTable* table = FirstTable(*doc);
  ASSERT_NE(table, nullptr);
  const QTextTableCell block = table->cellAt(0, 1);
  EXPECT_EQ(block.column(), 1);
  EXPECT_EQ(block.columnSpan(), 2);
  EXPECT_EQ(block.rowSpan(), 2);
  EXPECT_EQ(CellText(table, 0, 1), "block");
}

// A cell merged down a tall table is merged once, not again from its top
// with every row: the rows that merging goes over grow with the rows read.
TEST(RtfTables, TallMergesCostLinearWork) {
  struct Case {
    const char* name;
    int run;  // rows per merged cell of the first column; 0: the whole table
    bool both;  // the last column merged down the same way
  } cases[] = {{"one cell down the table", 0, false}, {"two columns down the table", 0, true},
               {"runs of three rows", 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int rows : {600, 2400}) {
      std::string rtf = "{\\rtf1\\ansi before\\par";
      for (int r = 0; r < rows; ++r) {
        const bool first = c.run == 0 ? r == 0 : r % c.run == 0;
        const std::string mark = first ? "\\clvmgf" : "\\clvmrg";
        rtf += "\\trowd" + mark + "\\cellx1000\\cellx2000" + (c.both ? mark : "") + "\\cellx3000";
        rtf += "\\pard\\intbl " + (first ? "m" + std::to_string(r) : "") + "\\cell " + std::to_string(r) + "\\cell " +
               (first || !c.both ? "e" + std::to_string(r) : "") + "\\cell\\row";
      }
      rtf += "\\pard after}";
      feltran::rtf::ReadResult result;
      auto doc = Load(rtf, &result);
      QTextTable* table = FirstTable(*doc);
      ASSERT_NE(table, nullptr);
      ASSERT_EQ(table->rows(), rows);
      const int run = c.run == 0 ? rows : c.run;
      EXPECT_EQ(table->cellAt(0, 0).rowSpan(), run);
      EXPECT_EQ(table->cellAt(rows - 1, 0).row(), rows - run);
      EXPECT_EQ(table->cellAt(rows - 1, 2).rowSpan(), c.both ? run : 1);
      EXPECT_EQ(CellText(table, rows - 1, 1), QString::number(rows - 1));
      // Each merged column's rows at most twice (merging every row again
      // from the top of its cell goes over rows × rows / 2).
      EXPECT_LE(result.mergeRows, 2 * (c.both ? 2 : 1) * rows) << rows << " rows";
    }
  }
}

TEST(RtfTables, WordFormsOfNestingAndMerging) {
  const std::string head = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard before\\par";
  const std::string tail = "\\pard after\\par}";
  const std::string row3 = "\\trowd\\cellx1000\\cellx2000\\cellx3000";
  struct Case {
    const char* name;
    std::string body;
    const char* expected;
  } cases[] = {
      {"merged across with \\clmgf and \\clmrg",
       "\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\pard\\intbl ab\\cell\\cell c\\cell\\row" + row3 +
           "\\pard\\intbl d\\cell e\\cell f\\cell\\row",
       "before / [2x3: ab(1x2) | c | d | e | f] / after"},
      {"merged down with \\clvmgf and \\clvmrg",
       "\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell d\\cell\\row"
       "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl\\cell f\\cell\\row",
       "before / [3x2: a(3x1) | b | d | f] / after"},
      {"a wide cell over narrower ones in a later row",
       "\\trowd\\cellx1000\\cellx3000\\pard\\intbl a\\cell bc\\cell\\row" + row3 +
           "\\pard\\intbl d\\cell e\\cell f\\cell\\row",
       "before / [2x3: a | bc(1x2) | d | e | f] / after"},
      {"a wide cell under narrower ones",
       row3 + "\\pard\\intbl a\\cell b\\cell c\\cell\\row\\trowd\\cellx2000\\cellx3000\\pard\\intbl de\\cell f\\cell\\row",
       "before / [2x3: a | b | c | de(1x2) | f] / after"},
      {"edges a twip apart are one grid line",
       "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\cellx1001\\cellx1999\\pard\\intbl c\\cell d\\cell\\row",
       "before / [2x2: a | b | c | d] / after"},
      {"text in a merged-away cell stays",
       "\\trowd\\clvmgf\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\clvmrg\\cellx1000\\cellx2000\\pard\\intbl kept\\cell d\\cell\\row",
       "before / [2x2: a / kept(2x1) | b | d] / after"},
      {"a nested table (row definitions at the rows' ends)",
       "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx2500\\cellx3000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap2 z\\nestcell w\\nestcell{\\*\\nesttableprops\\trowd\\cellx2500\\cellx3000\\nestrow}"
       "{\\nonesttables\\par}\\pard\\intbl tail\\cell\\row",
       "before / [1x2: a | [2x2: x | y | z | w] / tail] / after"},
      {"a nested row merged across",
       "\\trowd\\cellx4000\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx3000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap2 p\\nestcell q\\nestcell r\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\cellx3000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap1\\cell\\row",
       "before / [1x1: [2x3: x | y(1x2) | p | q | r]] / after"},
      {"a nested row wider than the first",
       "\\trowd\\cellx4000\\pard\\intbl\\itap2 x\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap2 p\\nestcell q\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx3000\\nestrow}{\\nonesttables\\par}"
       "\\pard\\intbl\\itap1\\cell\\row",
       "before / [1x1: [2x2: x(1x2) | p | q]] / after"},
      {"three levels",
       "\\trowd\\cellx5000\\pard\\intbl o\\par\\pard\\intbl\\itap2 m\\par\\pard\\intbl\\itap3 i\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx1000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap2\\nestcell"
       "{\\*\\nesttableprops\\trowd\\cellx3000\\nestrow}{\\nonesttables\\par}\\pard\\intbl\\itap1\\cell\\row",
       "before / [1x1: o / [1x1: m / [1x1: i]]] / after"},
  };
  for (const Case& c : cases) {
    auto doc = Load(head + c.body + tail);
    EXPECT_EQ(Body(*doc).toStdString(), c.expected) << c.name;
  }
}

// What the writer makes of them, read back by this reader and by
// LibreOffice: merged cells stay merged, a table inside a cell stays a
// table in that cell.
TEST(RtfTables, WrittenTablesReadBack) {
  const bool office = std::filesystem::exists("/usr/bin/soffice");
  velmora::test::TempRoot root;
  struct Case {
    const char* fixture;
    const char* expected;
  } cases[] = {
      {"merged_cells.rtf", "Start / [4x4: L(3x1) | ab(1x2) | x(2x1) | p | q | bc(1x3) | m | n | o | z] / End"},
      {"nested_tables.rtf",
       "Start / [2x3: A1 | B1 | C1 | D2 | before / [2x2: n11 | n12 | n21 | n22] / after | F2] / End"},
      {"block_merge.rtf", "Start / [3x3: A(2x1) | block(2x2) | x | y | z] / End"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string written = feltran::rtf::Write(*Load(Fixture(c.fixture)));
    EXPECT_EQ(Body(*Load(written)).toStdString(), c.expected);
    if (!office) continue;  // (LibreOffice is not installed)
    const std::filesystem::path source = root.root() / c.fixture, out = root.root() / "lo";
    std::ofstream(source, std::ios::binary) << written;
    std::string output;
    ASSERT_EQ(velmora::test::ConvertWithLibreOffice(source, "rtf", out, &output), 0) << output;
    std::ifstream in(out / c.fixture, std::ios::binary);
    std::ostringstream again;
    again << in.rdbuf();
    ASSERT_NE(again.str().find("LibreOffice"), std::string::npos) << "not LibreOffice's own RTF";
    EXPECT_EQ(Body(*Load(again.str())).toStdString(), c.expected);
  }
}

// Tables three levels deep, with text around each inner table, come back
// from the writer as they were.
TEST(RtfTables, NestedTablesWrittenAndReadBack) {
  const std::string rtf =
      "{\\rtf1\\ansi\\pard before\\par\\trowd\\cellx5000\\cellx8000\\pard\\intbl o\\par"
      "\\pard\\intbl\\itap2 m\\par\\pard\\intbl\\itap3 i\\nestcell j\\nestcell"
      "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}{\\nonesttables\\par}"
      "\\pard\\intbl\\itap2 n\\nestcell p\\nestcell{\\*\\nesttableprops\\trowd\\cellx3000\\cellx4000\\nestrow}"
      "{\\nonesttables\\par}\\pard\\intbl\\itap2\\nestcell q\\nestcell"
      "{\\*\\nesttableprops\\trowd\\cellx3000\\cellx4000\\nestrow}{\\nonesttables\\par}"
      "\\pard\\intbl after\\cell r\\cell\\row\\pard end\\par}";
  const std::string expected = "before / [1x2: o / [2x2: m / [1x2: i | j] / n | p |  | q] / after | r] / end";
  auto doc = Load(rtf);
  ASSERT_EQ(Body(*doc).toStdString(), expected);
  const std::string written = feltran::rtf::Write(*doc);
  EXPECT_EQ(Body(*Load(written)).toStdString(), expected) << written;
  EXPECT_NE(written.find("\\itap3"), std::string::npos);
}

// The saved block merge as LibreOffice takes it (converted to a Word
// document and read with python-docx): the block is the second cell of
// the first row, over two grid columns, starting a merge down; the first
// column's cell starts one too; the second row continues both.
TEST(RtfTables, LibreOfficeReadsTheSavedBlockMerge) {
  if (!std::filesystem::exists("/usr/bin/soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  velmora::test::TempRoot root;
  const std::filesystem::path source = root.root() / "saved.rtf", out = root.root() / "lo";
  std::ofstream(source, std::ios::binary) << feltran::rtf::Write(*Load(Fixture("block_merge.rtf")));
  std::string output;
  ASSERT_EQ(velmora::test::ConvertWithLibreOffice(source, "docx", out, &output), 0) << output;
  static constexpr char kCells[] =
      "import docx, sys\n"
      "for tr in docx.Document(sys.argv[1]).tables[0]._tbl.tr_lst:\n"
      "    print(' | '.join('%s:%d:%s' % (''.join(t.text or '' for t in tc.iter(docx.oxml.ns.qn('w:t'))),\n"
      "                                   tc.grid_span, tc.vMerge) for tc in tr.tc_lst))\n";
  ASSERT_EQ(velmora::test::Run({velmora::test::Python(), "-c", kCells, (out / "saved.docx").string()}, &output), 0)
      << output;
  EXPECT_EQ(output,
            "A:1:restart | block:2:restart\n"
            ":1:continue | :2:continue\n"
            "x:1:None | y:1:None | z:1:None\n");
}

}  // namespace
