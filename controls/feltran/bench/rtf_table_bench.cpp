// Benchmark (not a test): loading tables of 2,500 to 20,000 rows of three
// cells with the editor's RTF reader, each beside the same cell texts read
// as plain paragraphs (the reference, measured in the same run), and the
// same tables with merged cells: the first cell merged down the whole
// table and every other row's last two cells one wide cell. Loading grows
// linearly when the time per row stays flat as the rows double. Then tall
// merges alone: tables of 8,000 to 32,000 rows whose first cell is merged
// down the whole table, beside the same texts as paragraphs, with the rows
// that merging went over. With the argument "tall" only the tall merges
// run.
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <chrono>
#include <cstdio>
#include <string>

#include "controls/feltran/rtf_reader.h"

namespace {

constexpr char kHead[] = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\uc1 ";

std::string Table(int rows, bool merged = false) {
  std::string rtf = kHead;
  rtf += "before\\par\r\n";
  for (int r = 0; r < rows; ++r) {
    const bool wide = merged && r % 2 == 1;
    rtf += "\\trowd\\trgaph108\\trleft8";
    rtf += merged ? (r == 0 ? "\\clvmgf" : "\\clvmrg") : "";
    rtf += wide ? "\\cellx2916\\cellx8748\r\n" : "\\cellx2916\\cellx5832\\cellx8748\r\n";
    for (int c = 0; c < (wide ? 2 : 3); ++c)
      rtf += "\\pard\\intbl row " + std::to_string(r) + " \\'d6\\'d0 " + std::to_string(c) + "\\cell ";
    rtf += "\\row\r\n";
  }
  return rtf + "\\pard after}";
}

// Three cells a row, the first merged down the whole table.
std::string TallMerge(int rows) {
  std::string rtf = kHead;
  rtf += "before\\par\r\n";
  for (int r = 0; r < rows; ++r) {
    rtf += r == 0 ? "\\trowd\\clvmgf" : "\\trowd\\clvmrg";
    rtf += "\\cellx2916\\cellx5832\\cellx8748\r\n\\pard\\intbl ";
    if (r == 0) rtf += "merged \\'d6\\'d0";
    for (int c = 1; c < 3; ++c) rtf += "\\cell row " + std::to_string(r) + " \\'d6\\'d0 " + std::to_string(c);
    rtf += "\\cell\\row\r\n";
  }
  return rtf + "\\pard after}";
}

std::string Paragraphs(int rows) {
  std::string rtf = kHead;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) rtf += "\\pard row " + std::to_string(r) + " \\'d6\\'d0 " + std::to_string(c) + "\\par\r\n";
  return rtf + "}";
}

// *tableRows: the rows of the document's tables; *firstSpan: the rows the
// first table's first cell spans.
double LoadMs(const std::string& rtf, int* tableRows, int* firstSpan = nullptr, long long* mergeRows = nullptr) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  const auto start = std::chrono::steady_clock::now();
  const feltran::rtf::ReadResult result = feltran::rtf::Read(rtf, cursor);
  if (mergeRows) *mergeRows = result.mergeRows;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  *tableRows = 0;
  for (QTextFrame* frame : doc.rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      if (firstSpan && *tableRows == 0) *firstSpan = table->cellAt(0, 0).rowSpan();
      *tableRows += table->rows();
    }
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool tallOnly = argc > 1 && std::string(argv[1]) == "tall";
  if (!tallOnly) std::printf("%8s %12s %14s %18s %16s %12s %14s\n", "rows", "table ms", "us per row", "paragraphs ms", "us per row",
              "merged ms", "us per row");
  for (int rows : {2500, 5000, 10000, 20000}) {
    if (tallOnly) break;
    int tableRows = 0, mergedRows = 0, none = 0, span = 0;
    const double table = LoadMs(Table(rows), &tableRows);
    const double paragraphs = LoadMs(Paragraphs(rows), &none);
    const double merged = LoadMs(Table(rows, true), &mergedRows, &span);
    if (tableRows != rows || mergedRows != rows || span != rows)
      std::printf("(the tables have %d and %d rows, the merged cell %d, not %d)\n", tableRows, mergedRows, span, rows);
    std::printf("%8d %12.0f %14.1f %18.0f %16.1f %12.0f %14.1f\n", rows, table, 1000.0 * table / rows, paragraphs,
                1000.0 * paragraphs / rows, merged, 1000.0 * merged / rows);
  }
  std::printf("\n%8s %12s %14s %14s %18s %16s\n", "rows", "tall ms", "us per row", "merge rows", "paragraphs ms",
              "us per row");
  for (int rows : {8000, 16000, 32000}) {
    int tableRows = 0, span = 0, none = 0;
    long long mergeRows = 0;
    const double tall = LoadMs(TallMerge(rows), &tableRows, &span, &mergeRows);
    const double paragraphs = LoadMs(Paragraphs(rows), &none);
    if (tableRows != rows || span != rows)
      std::printf("(the table has %d rows, the merged cell %d, not %d)\n", tableRows, span, rows);
    std::printf("%8d %12.0f %14.1f %14lld %18.0f %16.1f\n", rows, tall, 1000.0 * tall / rows, mergeRows, paragraphs,
                1000.0 * paragraphs / rows);
  }
  return 0;
}
