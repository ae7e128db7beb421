// Ending the question applications before and during a marking.
#include <array>
#include <string_view>
#include <vector>

#include "grading/dispatcher/question_processes.h"

#include "grading/dispatcher/mark_dispatcher.h"
#include "platform/process/process.h"
#include "platform/time/clock.h"
#include "platform/windows/windows.h"

namespace quillon {
namespace {

constexpr std::array<const char*, 21> kKillList = {
    "HLDEMO.EXE",   "WINWORD.EXE",     "EXCEL.EXE",       "POWERPNT.EXE",
    "Authorware 7.exe", "iexplore.exe", "msimn.exe",      "flash.exe",
    "CS5.5ServiceManager.exe", "MSACCESS.EXE", "FRONTPG.EXE", "Dreamweaver.exe",
    "mspaint.exe",  "MSDEV.EXE",       "VB6.EXE",         "notepad.exe",
    "coolpro2.exe", "Premiere.exe",    "Photoshop.exe",   "VFP6.EXE",
    "NTVDM.EXE"};

constexpr std::array<const char*, 14> kApplicationTitles = {
    "Microsoft Word",      "Microsoft Excel",  "Microsoft PowerPoint",   "Microsoft Visual",
    "Microsoft FrontPage", "Microsoft Access", "金山文字",               "Macromedia Flash",
    "Macromedia Dreamweaver", "Adobe Photoshop", "Adobe Premiere",       "Cool Edit",
    "Authorware",          "PC Logo for Windows"};

// Titles are read up to this many characters.
constexpr size_t kTitleLength = 200;

// Ends every application of the list with one pass over the processes
// (a pass per name made 21 walks of /proc before every question).
void KillListedProcesses() {
  static const std::vector<std::string_view> names(kKillList.begin(), kKillList.end());
  platform::process::TerminateByNames(names);
}

}  // namespace

bool CMarkDispatcher::KillProcess(const char* executable) {
  // Only this user's processes: the layer never ends anyone else's.
  if (executable && *executable) platform::process::TerminateByName(executable);
  return true;
}

bool CMarkDispatcher::KillQuestionProcesses() {
  platform::time::Sleep(200);
  KillListedProcesses();
  platform::time::Sleep(200);
  return true;
}

// Ends the list at the start of a marking, without the short waits.
void KillQuestionProcessesAtStart(CMarkDispatcher&) { KillListedProcesses(); }

bool CMarkDispatcher::CloseApplicationWindows() {
  for (const platform::windows::WindowInfo& window : platform::windows::List()) {
    std::string_view title(window.title);
    title = title.substr(0, kTitleLength);
    for (const char* part : kApplicationTitles) {
      if (title.find(part) == std::string_view::npos) continue;
      platform::windows::Show(window.id, platform::windows::SW_MINIMIZE);
      platform::windows::Show(window.id, platform::windows::SW_RESTORE);
      platform::windows::Show(window.id, platform::windows::SW_SHOWMAXIMIZED);
      platform::windows::Close(window.id);
      break;
    }
  }
  return true;
}

}  // namespace quillon
