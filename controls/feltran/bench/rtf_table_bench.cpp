// Benchmark (not a test): loading tables of 2,500 to 20,000 rows of three
// cells with the editor's RTF reader, each beside the same cell texts read
// as plain paragraphs (the reference, measured in the same run). Loading
// grows linearly when the time per row stays flat as the rows double.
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

std::string Table(int rows) {
  std::string rtf = kHead;
  rtf += "before\\par\r\n";
  for (int r = 0; r < rows; ++r) {
    rtf += "\\trowd\\trgaph108\\trleft8\\cellx2916\\cellx5832\\cellx8748\r\n";
    for (int c = 0; c < 3; ++c) rtf += "\\pard\\intbl row " + std::to_string(r) + " \\'d6\\'d0 " + std::to_string(c) + "\\cell ";
    rtf += "\\row\r\n";
  }
  return rtf + "\\pard after}";
}

std::string Paragraphs(int rows) {
  std::string rtf = kHead;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 3; ++c) rtf += "\\pard row " + std::to_string(r) + " \\'d6\\'d0 " + std::to_string(c) + "\\par\r\n";
  return rtf + "}";
}

double LoadMs(const std::string& rtf, int* tableRows) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  const auto start = std::chrono::steady_clock::now();
  feltran::rtf::Read(rtf, cursor);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  *tableRows = 0;
  for (QTextFrame* frame : doc.rootFrame()->childFrames())
    if (auto* table = qobject_cast<QTextTable*>(frame)) *tableRows += table->rows();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::printf("%8s %12s %14s %18s %16s\n", "rows", "table ms", "us per row", "paragraphs ms", "us per row");
  for (int rows : {2500, 5000, 10000, 20000}) {
    int tableRows = 0, none = 0;
    const double table = LoadMs(Table(rows), &tableRows);
    const double paragraphs = LoadMs(Paragraphs(rows), &none);
    if (tableRows != rows) std::printf("(the table has %d rows, not %d)\n", tableRows, rows);
    std::printf("%8d %12.0f %14.1f %18.0f %16.1f\n", rows, table, 1000.0 * table / rows, paragraphs,
                1000.0 * paragraphs / rows);
  }
  return 0;
}
