// A stand-in for Velmora in the shell's tests: it reads its start mode the
// way Velmora does (client::StartModeOf over the command line and the launch
// block), writes what it saw to $CORVANE_STANDIN_REPORT and ends with 30 for
// a practice start, 10 otherwise. With $CORVANE_STANDIN_RESULT it hands in
// that practice result as Velmora does: into the shell's result block, and
// as its exit code (of which the system keeps the low 8 bits). While the file $CORVANE_STANDIN_HOLD
// exists it keeps running, so that a test sees a Velmora at work.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "client/app/start_mode.h"
#include "foundation/share/practice_result.h"
#include "foundation/share/share_text.h"
#include "platform/process/process.h"
#include "platform/shm/shm.h"

int main() {
  const std::string block = platform::shm::ReadText(client::kLaunchShareName).value_or(std::string());
  const int mode = client::StartModeOf(platform::process::CommandLine(), [&] { return block; });
  if (const char* report = std::getenv("CORVANE_STANDIN_REPORT")) {
    std::ofstream out(report, std::ios::binary);
    out << mode << '\n' << foundation::DecodeShareText(block) << '\n' << platform::process::CommandLine() << '\n';
  }
  if (const char* hold = std::getenv("CORVANE_STANDIN_HOLD")) {
    while (access(hold, F_OK) == 0) usleep(20000);
  }
  if (const char* result = std::getenv("CORVANE_STANDIN_RESULT")) {
    foundation::WritePracticeResult(std::atoi(result));
    return std::atoi(result);
  }
  return mode == client::kModePractice ? 30 : 10;
}
