#include "client/examscreen/screen/question_apps.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/desktop/office_end.h"
#include "platform/text/text.h"

namespace velmora::examscreen {

namespace {

struct StandIn {
  std::string executable;  // lower case, with ".exe"
  platform::process::Process process;
  std::filesystem::path ownFolder;
  std::filesystem::path workFolder;
};

// LibreOffice's lock files (".~lock.<name>#") in the folder: one whose
// LibreOffice has ended is stale, and would make the next start on the
// document ask whether it is in use.
void RemoveStaleLocks(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty()) return;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(".~lock.", 0) == 0 && name.back() == '#' && e.is_regular_file(ec)) std::filesystem::remove(e.path(), ec);
  }
}

std::mutex g_standInsMutex;
std::vector<StandIn> g_standIns;

// "C:\Office\EXCEL.EXE", "excel" → "excel.exe".
std::string ExecutableKey(std::string_view executable) {
  const size_t slash = executable.find_last_of("\\/");
  std::string name = platform::text::LowerAscii(
      std::string(slash == std::string_view::npos ? executable : executable.substr(slash + 1)));
  if (!name.ends_with(".exe")) name += ".exe";
  return name;
}

// The group goes whole (the leader may have ended while LibreOffice runs
// on), asked first and killed when it does not go, so that it leaves as
// little as it can; a few seconds at most, so that its folder can go too.
void End(StandIn& app) {
  const pid_t group = app.process.pid();
  if (group <= 1) return;
  platform::desktop::EndOfficeGroup(group);
  app.process.Wait(10000);
}

// Those that have ended lose their folders; the others stay kept.
void ForgetEnded() {
  std::erase_if(g_standIns, [](StandIn& app) {
    const pid_t group = app.process.pid();
    if (app.process.Wait(0) != platform::process::kWaitObject0) return false;
    if (group > 1 && !platform::process::GroupMembers(group).empty()) return false;  // LibreOffice outlives its starter
    std::error_code ec;
    if (!app.ownFolder.empty()) std::filesystem::remove_all(app.ownFolder, ec);
    RemoveStaleLocks(app.workFolder);
    return true;
  });
}

}  // namespace

const std::vector<std::string_view>& QuestionApplications() {
  static const std::vector<std::string_view> names = {
      "HLDEMO.EXE",   "WINWORD.EXE",     "EXCEL.EXE",   "POWERPNT.EXE", "Authorware 7.exe",
      "msimn.exe",    "flash.exe",       "CS5.5ServiceManager.exe", "MSACCESS.EXE", "FRONTPG.EXE",
      "Dreamweaver.exe", "mspaint.exe",  "MSDEV.EXE",   "VB6.EXE",      "notepad.exe",
      "coolpro2.exe", "Premiere.exe",    "Photoshop.exe", "VFP6.EXE",   "NTVDM.EXE"};
  return names;
}

std::vector<std::string_view> QuestionApplicationsOfKind(int kind) {
  switch (kind) {
    case 2:
    case 3:
      return {"WINWORD.EXE"};
    case 4:
      return {"EXCEL.EXE"};
    case 5:
      return {"POWERPNT.EXE"};
    case 6:
      return {"Authorware 7.exe"};
    case 8:
      return {"msimn.exe"};
    case 9:
    case 130:
      return {"Photoshop.exe"};
    case 10:
      return {"flash.exe", "CS5.5ServiceManager.exe"};
    case 11:
      return {"MSACCESS.EXE"};
    case 31:
      return {"FRONTPG.EXE", "Dreamweaver.exe"};
    case 32:
      return {"mspaint.exe"};
    case 64:
      return {"MSDEV.EXE"};
    case 65:
      return {"VB6.EXE"};
    case 66:
      return {"notepad.exe"};
    case 128:
      return {"coolpro2.exe"};
    case 129:
      return {"Premiere.exe"};
    case 131:
      return {"VFP6.EXE"};
    case 140:
      return {"NTVDM.EXE"};
    default:
      return {};
  }
}

bool EndApplications(const std::vector<std::string_view>& names) {
  bool listed = true;
  platform::process::TerminateByNames(names, &listed);
  std::lock_guard lock(g_standInsMutex);
  for (std::string_view name : names) {
    const std::string key = ExecutableKey(name);
    for (StandIn& app : g_standIns)
      if (app.executable == key) End(app);
  }
  ForgetEnded();
  return listed;
}

void KeepStandIn(std::string_view executable, const platform::process::Process& started,
                 const std::filesystem::path& ownFolder, const std::filesystem::path& workFolder) {
  std::lock_guard lock(g_standInsMutex);
  ForgetEnded();
  // Only those of the question applications: a folder opener's file
  // manager is the desktop's, not the question's.
  const std::string key = ExecutableKey(executable);
  const auto& listed = QuestionApplications();
  if (std::none_of(listed.begin(), listed.end(), [&](std::string_view n) { return ExecutableKey(n) == key; })) return;
  g_standIns.push_back({key, started, ownFolder, workFolder});
}

void EndStandIns() {
  std::lock_guard lock(g_standInsMutex);
  for (StandIn& app : g_standIns) End(app);
  ForgetEnded();
}

std::vector<pid_t> RunningStandIns() {
  std::lock_guard lock(g_standInsMutex);
  ForgetEnded();
  std::vector<pid_t> running;
  for (const StandIn& app : g_standIns) running.push_back(app.process.pid());
  return running;
}

}  // namespace velmora::examscreen
