// A Velmora that a test kills: it starts a question's program as the exam
// screen does (StartQuestionProgram: LibreOffice on a profile of this
// process's own), writes the started process's id to the report file and
// waits to be killed.
//
//   question_owner_testpeer <program> <document> <work folder> <report file>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "client/examscreen/screen/question_start.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: question_owner_testpeer <program> <document> <work folder> <report file>\n");
    return 2;
  }
  const std::optional<platform::process::Process> started =
      velmora::examscreen::StartQuestionProgram(argv[1], argv[2], argv[3]);
  if (!started) return 1;
  const std::filesystem::path report = argv[4], written = report.string() + ".tmp";
  {
    std::ofstream out(written);
    out << started->pid() << '\n';
  }
  std::filesystem::rename(written, report);
  for (;;) pause();
}
