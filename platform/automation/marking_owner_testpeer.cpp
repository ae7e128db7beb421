// A Velmora that a test kills during marking: it opens a marking run,
// converts the file as a legacy answer is converted (ConvertWithOffice: the
// run's LibreOffice kept running), writes that LibreOffice's process id to
// the report file and waits to be killed.
//
//   marking_owner_testpeer <file> <format> <report file>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/automation/office_convert.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: marking_owner_testpeer <file> <format> <report file>\n");
    return 2;
  }
  namespace office = platform::automation::office;
  office::ConverterRun run;
  std::string error;
  if (!office::ConvertWithOffice(argv[1], argv[2], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path report = argv[3], written = report.string() + ".tmp";
  {
    std::ofstream out(written);
    out << office::ResidentConverterPid() << '\n';
  }
  std::filesystem::rename(written, report);
  for (;;) pause();
}
