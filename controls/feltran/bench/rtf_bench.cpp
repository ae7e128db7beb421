// Benchmark (not a test): loading and saving a 1 MB RTF document of 2,000
// paragraphs with the editor's RTF reader and writer. Writes the document
// to the path given (default feltran_bench.rtf) so that another program,
// such as "soffice --headless --convert-to odt", can be timed on the same
// file.
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "controls/feltran/rtf_reader.h"
#include "controls/feltran/rtf_writer.h"

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const std::string path = argc > 1 ? argv[1] : "feltran_bench.rtf";
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss "
      "Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}\\uc1 ";
  for (int p = 0; p < 2000; ++p) {
    rtf += "\\pard\\tx640\\tx1280 \\f0\\fs24 ";
    while (rtf.size() < size_t(p + 1) * 500) {
      rtf += "\\'c7\\'eb\\'cc\\'ee\\'d0\\'b4 plain text ";
      rtf += "{\\b bold\\b0} {\\cf1\\ul (A)} \\f1 Arial words \\f0 ";
    }
    rtf += "\\par\r\n";
  }
  rtf += "}";
  std::ofstream(path, std::ios::binary) << rtf;

  using Clock = std::chrono::steady_clock;
  QTextDocument doc;
  QTextCursor cursor(&doc);
  const auto t0 = Clock::now();
  feltran::rtf::Read(rtf, cursor);
  const auto t1 = Clock::now();
  const std::string out = feltran::rtf::Write(doc);
  const auto t2 = Clock::now();
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  std::printf("input %zu bytes, %d paragraphs\n", rtf.size(), doc.blockCount());
  std::printf("load %.0f ms, save %.0f ms (%zu bytes)\n", ms(t1 - t0), ms(t2 - t1), out.size());
  return 0;
}
