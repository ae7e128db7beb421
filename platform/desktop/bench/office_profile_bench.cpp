// The first start of LibreOffice Calc on the profile a question start makes
// (office_profile.h) beside its first start on a plain new profile (an
// empty folder, as LibreOffice finds one for a new user): wall-clock
// milliseconds from the start to its window on the X display of DISPLAY,
// medians and all runs, alternating the two. Numbers go to standard output.
//
//   DISPLAY=:N office_profile_bench [runs (5)]
//
// soffice must be installed; a display of its own (Xvfb) keeps the runs
// apart from a person's windows.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/office_profile.h"
#include "platform/process/process.h"
#include "platform/windows/windows.h"

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

bool CalcShown() {
  for (const platform::windows::WindowInfo& w : platform::windows::List())
    if (w.title.find("LibreOffice Calc") != std::string::npos) return true;
  return false;
}

// Milliseconds until Calc's window shows on the profile; -1 when it does
// not within two minutes. LibreOffice and the profile go after.
long StartOn(const std::string& soffice, const fsys::path& profile, const fsys::path& work) {
  platform::process::StartOptions options;
  options.ownGroup = true;
  options.nullStdin = true;
  options.stderrPath = "NUL";
  options.workDir = work.string();
  const Clock::time_point begin = Clock::now();
  std::optional<platform::process::Process> office = platform::process::Start(
      {soffice, platform::desktop::UserInstallationArgument(profile), "--norestore", "--calc"}, options);
  long ms = -1;
  while (office && Clock::now() - begin < std::chrono::minutes(2)) {
    if (CalcShown()) {
      ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begin).count());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (office) {
    office->TerminateGroup();
    office->Wait(10000);
    while (kill(-office->pid(), 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (CalcShown()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::error_code ec;
  fsys::remove_all(profile, ec);
  return ms;
}

long Median(std::vector<long> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::optional<std::string> soffice = platform::desktop::FindInPath("soffice");
  if (!soffice || !std::getenv("DISPLAY")) {
    std::fprintf(stderr, "needs soffice in PATH and DISPLAY\n");
    return 2;
  }
  char folder[] = "/tmp/velmora-bench-XXXXXX";
  if (!mkdtemp(folder)) return 2;
  const fsys::path work = fsys::path(folder) / "XLS1";
  fsys::create_directories(work);
  const platform::desktop::OfficeVersion stamps = platform::desktop::InstalledOfficeVersion(*soffice);
  std::vector<long> plain, ours;
  for (int i = 0; i < runs; ++i) {
    char empty[] = "/tmp/velmora-bench-plain-XXXXXX";
    if (!mkdtemp(empty)) return 2;
    plain.push_back(StartOn(*soffice, empty, work));
    std::optional<fsys::path> profile = platform::desktop::MakeOfficeProfile(platform::desktop::AppRole::kSpreadsheet, work, stamps);
    if (!profile) return 2;
    ours.push_back(StartOn(*soffice, *profile, work));
  }
  std::printf("first start of Calc to its window, ms (median of %d)\n", runs);
  std::printf("  plain new profile:   %ld  (", Median(plain));
  for (long ms : plain) std::printf(" %ld", ms);
  std::printf(" )\n  question's profile:  %ld  (", Median(ours));
  for (long ms : ours) std::printf(" %ld", ms);
  std::printf(" )\n");
  std::error_code ec;
  fsys::remove_all(folder, ec);
  return 0;
}
