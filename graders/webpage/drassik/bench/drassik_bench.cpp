// Speed of the web-page grader on a large page (run by hand, not a test):
// a page of about 1 MB with 10,000 elements is read by the browser's
// document model, then graded by rules that make the table check walk
// every table of the page; and paragraphs of 4,000 and 20,000 bold pieces
// whose font the paragraph check looks up through the run of B elements.
//
//   drassik_bench [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "graders/webpage/drassik/web_page_marker.h"
#include "platform/automation/html_document.h"
#include "platform/fs/fs.h"
#include "platform/time/clock.h"
#include "tests/testkit/temp_root.h"

namespace {

// 1,000 tables of two rows and three cells (9 elements each with the
// TBODY) and a paragraph after each: 10,000 elements plus the page's own.
std::string BigPage() {
  std::string page = "<html><head><title>大页面</title></head><body>\r\n";
  for (int t = 0; page.size() < 1000000 || t < 1000; ++t) {
    if (t < 1000) {
      page += "<table border=1 width=\"80%\" bgcolor=#ffffcc><tr><td>第" + std::to_string(t) +
              "个表格的单元格</td><td>内容</td><td>更多</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table>"
              "<p>段落文字";
    }
    page += "这是一些填充的中文文字，用来把页面撑到一兆字节左右。";
    if (t < 1000) page += "</p>\r\n";
    if (t > 100000) break;
  }
  return page + "</body></html>\r\n";
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One paragraph of n bold pieces, one holding a line break if asked.
std::string BoldPage(int n, bool lineBreak) {
  std::string page = "<html><body><p>";
  for (int i = 0; i < n; ++i) page += "<b>字" + std::string(lineBreak && i == n / 2 ? "<br>" : "") + std::to_string(i % 10) + "</b>";
  return page + "</p></body></html>\r\n";
}

// n FONTs never closed, then a paragraph inside the innermost.
std::string NestedFontPage(int n) {
  std::string page = "<html><body>";
  for (int i = 0; i < n; ++i) page += "<font face=宋体>\r\n";
  return page + "<p>段落文字</p></body></html>\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  velmora::test::TempRoot root;
  platform::time::FakeClock clock;  // the engine's fixed waits are not what is measured
  platform::time::SetClock(&clock);
  const std::string page = BigPage();
  platform::fs::CreateDirectories("D:\\KS\\0001\\WEB1");
  platform::fs::WriteFileAtomic("D:\\KS\\0001\\WEB1\\big.htm", page);

  auto start = std::chrono::steady_clock::now();
  size_t elements = 0;
  for (int r = 0; r < rounds; ++r) elements = platform::automation::html::LoadHtml(page)->AllElements().size();
  double parse = Seconds(start) / rounds;

  // The last table by index, and by a range that only the last one meets.
  const std::string rules =
      "打开(big.htm)\r\n"
      "&2 R::表格(序号=999) 表格(行数=2 列数=3 边框粗细=1 宽度=80 背景色=#ffffcc)\r\n"
      "&2 R::表格(序号=999 行数=2) 表格(对齐=body)\r\n"
      "&1 R::表格() 表格(存在=真)\r\n";
  start = std::chrono::steady_clock::now();
  double result = 0;
  for (int r = 0; r < rounds; ++r) {
    CWebPageMarker engine;
    result = engine.MarkRules(rules.c_str(), "D:\\KS\\0001\\WEB1", "");
  }
  double grade = Seconds(start) / rounds;
  std::printf("page %zu bytes, %zu elements\n", page.size(), elements);
  std::printf("parse: %.3f s per page\n", parse);
  std::printf("grade (open + 3 table lines over 1,000 tables): %.3f s, result %.4f\n", grade, result);

  bool boldOk = true;
  for (bool lineBreak : {false, true}) {
    for (int n : {4000, 20000}) {
      const std::string bold = BoldPage(n, lineBreak);
      platform::fs::WriteFileAtomic("D:\\KS\\0001\\WEB1\\bold.htm", bold);
      start = std::chrono::steady_clock::now();
      platform::automation::html::LoadHtml(bold);
      double read = Seconds(start);
      start = std::chrono::steady_clock::now();
      CWebPageMarker engine;
      double r =
          engine.MarkRules("打开(bold.htm)\r\n&1 R::段落(序号=0) 字体(加粗=false)\r\n", "D:\\KS\\0001\\WEB1", "");
      double font = Seconds(start);
      std::printf("paragraph of %d B%s: parse %.3f s (reference), open + font line %.3f s, result %.4f\n", n,
                  lineBreak ? " with a <br>" : "", read, font, r);
      boldOk = boldOk && r > 0.99;
    }
  }
  for (int n : {4000, 20000}) {
    const std::string nested = NestedFontPage(n);
    platform::fs::WriteFileAtomic("D:\\KS\\0001\\WEB1\\font.htm", nested);
    start = std::chrono::steady_clock::now();
    platform::automation::html::LoadHtml(nested);
    double read = Seconds(start);
    start = std::chrono::steady_clock::now();
    CWebPageMarker engine;
    double r = engine.MarkRules("打开(font.htm)\r\n&1 R::段落(序号=0) 字体(字体==宋体)\r\n", "D:\\KS\\0001\\WEB1", "");
    double font = Seconds(start);
    std::printf("%d nested FONTs: parse %.3f s (reference), open + font line %.3f s, result %.4f\n", n, read, font, r);
    boldOk = boldOk && r > 0.99;
  }
  platform::time::SetClock(nullptr);
  return result > 0.99 && boldOk ? 0 : 1;
}
