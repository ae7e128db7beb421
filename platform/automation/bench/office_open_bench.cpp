// Opening times of the Office readers beside LibreOffice's own load: a
// workbook of 10,000 cells (openpyxl) and a document of 50 pages
// (python-docx), each read by our reader and converted by LibreOffice
// headless to csv / txt (its load plus a small export), in wall-clock
// milliseconds, medians of the runs; and a legacy .xls converted cold per
// file beside the converter kept for a marking run. Numbers go to
// standard output.
//
//   office_open_bench [source folder (.)] [runs (5)]
//
// The source folder is the checkout (for tests/peers/office); python3 with
// openpyxl and python-docx, and soffice, must be installed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/automation/excel_xlsx_loader.h"
#include "platform/automation/office_convert.h"
#include "platform/automation/word_docx_loader.h"

extern char** environ;

namespace {

namespace fsys = std::filesystem;

int Run(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double TimeMs(const std::function<void()>& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string Read(const fsys::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  fsys::path source = argc > 1 ? argv[1] : ".";
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  char pattern[] = "/tmp/office-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  fsys::path work = pattern;
  fsys::path xlsx = work / "cells.xlsx", docx = work / "pages.docx";
  fsys::path peers = source / "tests/peers/office";
  if (Run({"/usr/bin/python3", (peers / "xlsx_writer.py").string(), xlsx.string(), "cells", "10000"}) != 0 ||
      Run({"/usr/bin/python3", (peers / "docx_writer.py").string(), docx.string(), "pages", "50"}) != 0) {
    std::fprintf(stderr, "cannot write the fixtures (python3 with openpyxl and python-docx?)\n");
    return 1;
  }
  std::string xlsxBytes = Read(xlsx), docxBytes = Read(docx);
  std::vector<double> ours, theirs;
  size_t cells = 0, chars = 0;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(TimeMs([&] {
      auto book = platform::automation::excel::LoadXlsx(xlsxBytes);
      cells = book ? book->sheets[0]->cells.size() : 0;
    }));
  }
  std::string profile = "-env:UserInstallation=file://" + (work / "profile").string();
  Run({"soffice", profile, "--headless", "--convert-to", "csv", "--outdir", (work / "warm").string(), xlsx.string()});
  for (int i = 0; i < runs; ++i)
    theirs.push_back(TimeMs([&] {
      Run({"soffice", profile, "--headless", "--convert-to", "csv", "--outdir", (work / "out").string(), xlsx.string()});
    }));
  std::printf("xlsx  %zu cells (%zu bytes): ours %.1f ms, soffice --convert-to csv %.1f ms\n", cells, xlsxBytes.size(),
              Median(ours), Median(theirs));
  ours.clear();
  theirs.clear();
  for (int i = 0; i < runs; ++i)
    ours.push_back(TimeMs([&] {
      auto doc = platform::automation::word::LoadDocx(docxBytes);
      chars = doc ? doc->chars.size() : 0;
    }));
  for (int i = 0; i < runs; ++i)
    theirs.push_back(TimeMs([&] {
      Run({"soffice", profile, "--headless", "--convert-to", "txt:Text", "--outdir", (work / "out").string(), docx.string()});
    }));
  std::printf("docx  50 pages, %zu positions (%zu bytes): ours %.1f ms, soffice --convert-to txt %.1f ms\n", chars,
              docxBytes.size(), Median(ours), Median(theirs));

  // Legacy answers: a 200-row .xls (LibreOffice writes it from openpyxl's
  // workbook) converted cold, one converter start per file, beside the same
  // file converted by the office kept running through a marking run (its
  // start paid once, by the first file, and not counted here).
  fsys::path rows = work / "rows.xlsx";
  if (Run({"/usr/bin/python3", (peers / "xlsx_writer.py").string(), rows.string(), "cells", "2000"}) != 0 ||
      Run({"soffice", profile, "--headless", "--convert-to", "xls", "--outdir", work.string(), rows.string()}) != 0) {
    std::fprintf(stderr, "cannot write the legacy workbook\n");
    return 1;
  }
  const std::string xls = (work / "rows.xls").string();
  namespace office = platform::automation::office;
  std::vector<double> cold, resident;
  bool converted = true;
  for (int i = 0; i < runs; ++i)
    cold.push_back(TimeMs([&] { converted = office::ConvertWithOffice(xls, "xlsx", nullptr).has_value() && converted; }));
  {
    office::ConverterRun run;
    double first = TimeMs([&] { converted = office::ConvertWithOffice(xls, "xlsx", nullptr).has_value() && converted; });
    for (int i = 0; i < runs; ++i)
      resident.push_back(
          TimeMs([&] { converted = office::ConvertWithOffice(xls, "xlsx", nullptr).has_value() && converted; }));
    std::printf("xls   200 rows: cold start per file %.1f ms; marking run: first file %.1f ms, then per file %.1f ms%s\n",
                Median(cold), first, Median(resident), converted ? "" : " (SOME CONVERSIONS FAILED)");
  }
  std::error_code ec;
  fsys::remove_all(work, ec);
  return 0;
}
