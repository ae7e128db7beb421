#include "client/examscreen/screen/question_start.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include "client/examscreen/screen/question_apps.h"
#include "client/examscreen/screen/site_settings.h"
#include "platform/desktop/desktop_apps.h"
#include "platform/desktop/office_end.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"
#include "platform/time/clock.h"

namespace velmora::examscreen {
namespace {

// GetWindowText and GetClassName buffers of the search (with their ending zero).
constexpr size_t kTitleBuffer = 200;
constexpr size_t kClassBuffer = 260;
constexpr size_t kPathBuffer = 200;

// A path text as the started program can open it: the local path where
// the text maps to one, else the text itself.
std::string LocalArgument(const std::string& path) {
  if (std::optional<std::filesystem::path> native = platform::fs::ToNative(path)) return native->string();
  return path;
}

// The file manager that shows a question's folder is an instance of its own,
// carrying its owner's entry: one already running (the person's own, the
// desktop's) would take the folder over, out of reach of the sweep after a
// killed Velmora, and the person's later windows would land in Velmora's.
// Without its folder it starts as the desktop has it.
void AddOwnInstance(platform::process::StartOptions& options) {
  if (std::optional<std::vector<std::string>> entries = platform::desktop::OwnInstanceEntries())
    options.extraEnv.insert(options.extraEnv.end(), entries->begin(), entries->end());
}

// Openers end soon after handing the folder on; those that have ended are
// reaped on the next start so that none stays a zombie.
std::mutex g_openersMutex;
std::vector<platform::process::Process> g_openers;

void ReapOpeners() {
  std::erase_if(g_openers, [](platform::process::Process& p) { return p.Wait(0) == platform::process::kWaitObject0; });
}

bool ReadAppPath(const char* key, std::string* path) {
  std::string value;
  std::string_view sub = key;
  if (!sub.empty() && sub.back() == '\\') sub.remove_suffix(1);
  if (platform::registry::GetString(platform::registry::HKEY_LOCAL_MACHINE, sub, "Path", &value) !=
          platform::registry::kOk ||
      value.size() >= kPathBuffer) {
    return false;
  }
  *path = value;
  return true;
}

}  // namespace

std::string AwaitedTitleForKind(int kind, char webEditor) {
  switch (kind) {
    case 2: case 3: return "Microsoft Word";
    case 4: return "Microsoft Excel";
    case 5: return "Microsoft PowerPoint";
    case 6: return "Authorware";
    case 7: case 150: case 151: return "Internet Explorer";
    case 8: return "Outlook Express";
    case 9: case 130: return "Adobe Photoshop";
    case 10: return "Fla";
    case 11: return "Microsoft Access";
    case 31: return webEditor == '0' ? "Microsoft FrontPage" : "Dreamweaver";
    case 64: return "Microsoft Visual C";
    case 65: return "Microsoft Visual Basic";
    case 66: return "记事本";
    case 128: return "Cool Edit";
    case 129: return "Adobe Premiere";
    case 131: return "Microsoft Visual FoxPro";
    case 140: return "PC Logo for Windows";
    default: return "";
  }
}

std::string QuestionWorkFolder(std::string_view paperFolder, std::string_view folderName) {
  std::string path = platform::fs::WithSeparator(paperFolder) + std::string(folderName);
  if (platform::fs::EndsWithSeparator(path)) path.pop_back();
  return path;
}

AppWindowState& AppWindow() {
  static AppWindowState state;
  return state;
}

bool FindAppWindowProc(const platform::windows::WindowInfo& window) {
  if (window.id == 0) return false;
  AppWindowState& state = AppWindow();
  const std::string title = platform::text::UpperAscii(std::string_view(window.title).substr(0, kTitleBuffer - 1));
  const std::string awaited = platform::text::UpperAscii(state.awaitedTitle);
  if (title.find(awaited) == std::string::npos) return true;
  if (state.awaitedTitle.find("Outlook Express") != std::string::npos) {
    // Another program's window that names the mail client (a browser
    // showing its help, say) must not cover the real one.
    const std::string className = window.className.substr(0, std::min(window.className.size(), kClassBuffer - 1));
    if (className.find("Outlook Express") == std::string::npos) platform::windows::Show(window.id, platform::windows::SW_HIDE);
  }
  if (!state.found) {
    state.window = window.id;
    state.found = true;
  }
  return true;
}

bool SearchAppWindow(const std::function<bool()>& waitASecond) {
  AppWindowState& state = AppWindow();
  state.found = false;
  for (int n = 0;; ++n) {
    for (const platform::windows::WindowInfo& w : platform::windows::List()) {
      if (!FindAppWindowProc(w)) break;
    }
    if (n > kWindowSearchLastWait) return false;
    if (state.found) return true;
    if (!waitASecond) {
      platform::time::Sleep(1000);
    } else if (!waitASecond()) {
      return false;
    }
  }
}

bool ReadFrontPagePath(std::string* path) {
  std::string folder;
  if (!ReadAppPath(kFrontPageAppPathsKey, &folder)) return false;
  *path = folder + "FRONTPG.EXE";
  return true;
}

bool ReadDreamweaverPath(std::string* path) {
  std::string folder;
  if (!ReadAppPath(kDreamweaverAppPathsKey, &folder)) return false;
  *path = folder.substr(0, folder.find(';')) + "\\Dreamweaver.exe";
  return true;
}

namespace {

// The Windows program's stand-in, when the program is not on the disk.
platform::desktop::AppRole StandInRole(const std::string& program) {
  const platform::desktop::AppRole role = platform::desktop::RoleOfWindowsProgram(program);
  return platform::fs::Exists(program) ? platform::desktop::AppRole::kNone : role;
}

}  // namespace

std::string AnswerFileOfRules(const std::string& rules) {
  // The name ends at a blank, a bracket or the line's end.
  const auto nameAt = [&rules](size_t at) {
    while (at < rules.size() && (rules[at] == ' ' || rules[at] == '\t' || rules[at] == '(')) ++at;
    const size_t end = rules.find_first_of(" \t()\r\n", at);
    return rules.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  const std::string upper = platform::text::UpperAscii(rules);
  size_t at = 0;
  while ((at = upper.find("OPENFILE", at)) != std::string::npos) {
    // A word of its own, not the end of a longer one.
    const bool alone = at == 0 || !std::isalnum(static_cast<unsigned char>(upper[at - 1]));
    at += 8;
    if (alone && (at == upper.size() || !std::isalnum(static_cast<unsigned char>(upper[at])))) {
      if (std::string name = nameAt(at); !name.empty()) return name;
    }
  }
  constexpr std::string_view kOpen = "打开(";
  if (const size_t open = rules.find(kOpen); open != std::string::npos) return nameAt(open + kOpen.size());
  return {};
}

std::string FolderForPerson(const std::string& folder) {
  std::optional<std::filesystem::path> native = platform::fs::ToNative(folder);
  if (!native) return folder;
  return platform::text::Utf8ToGbkLossy(native->string());
}

std::string WorkFolderLine(const std::string& folder, bool withDrivePath) {
  const std::string local = FolderForPerson(folder);
  std::string line = "本题工作目录：" + local;
  if (withDrivePath && local != folder) line += "（" + folder + "）";
  return line;
}

std::string WithWorkFolder(const std::string& message, const std::string& workFolder) {
  return message + "\r\n\r\n" + WorkFolderLine(workFolder, true);
}

std::string ProgramNotStartedMessage(const std::string& workFolder) {
  return WithWorkFolder(kMessageProgramNotStarted, workFolder);
}

std::string StandInTitle(const std::string& program, const std::string& document) {
  const platform::desktop::AppRole role = StandInRole(program);
  if (role == platform::desktop::AppRole::kNone) return {};
  std::string name(platform::fs::LastComponent(document));
  if (!name.empty()) return name;
  return platform::desktop::NewDocumentTitle(role);
}

std::string WebEditorStandIn(bool frontPage) {
  const std::string program = frontPage ? "FRONTPG.EXE" : "Dreamweaver.exe";
  if (platform::desktop::ProgramName(platform::desktop::RoleOfWindowsProgram(program)).empty()) return {};
  return program;
}

std::optional<platform::process::Process> StartQuestionProgram(const std::string& program,
                                                               const std::string& document,
                                                               const std::string& workFolder) {
  platform::process::StartOptions options;
  options.hideWindow = false;
  options.nullStdin = true;
  // Its own group, so that a program that never shows a window can be
  // ended with everything it started.
  options.ownGroup = true;
  // Named after this Velmora: the next one ends it if this one is killed.
  if (const std::string owner = platform::desktop::QuestionOwnerEntry(); !owner.empty())
    options.extraEnv.push_back(owner);
  const std::optional<std::filesystem::path> folder =
      workFolder.empty() ? std::nullopt : platform::fs::ToNative(workFolder);
  const bool inFolder = folder && platform::fs::IsDirectory(workFolder);
  if (inFolder) options.workDir = workFolder;
  if (const platform::desktop::AppRole role = StandInRole(program); role != platform::desktop::AppRole::kNone) {
    std::optional<platform::desktop::StandInStart> start = platform::desktop::StartFor(
        role, document.empty() ? std::string() : LocalArgument(document), inFolder ? folder->string() : std::string());
    if (!start) return std::nullopt;
    options.extraEnv.insert(options.extraEnv.end(), start->extraEnv.begin(), start->extraEnv.end());
    if (role == platform::desktop::AppRole::kFileManager) AddOwnInstance(options);
    std::optional<platform::process::Process> started = platform::process::Start(start->argv, options);
    if (!started) {
      std::error_code ec;
      if (!start->profile.empty()) std::filesystem::remove_all(start->profile, ec);
      return std::nullopt;
    }
    // Ended wherever the Windows program it stands for is ended.
    KeepStandIn(program, *started, start->profile, inFolder ? *folder : std::filesystem::path());
    return started;
  }
  std::vector<std::string> argv = {program};
  if (!document.empty()) argv.push_back(LocalArgument(document));
  return platform::process::Start(argv, options);
}

bool OpenFolderWithOpener(const std::string& folder) {
  std::lock_guard lock(g_openersMutex);
  ReapOpeners();
  platform::process::StartOptions options;
  if (const std::string owner = platform::desktop::QuestionOwnerEntry(); !owner.empty())
    options.extraEnv.push_back(owner);  // the file manager it starts: as a question program's
  AddOwnInstance(options);
  std::optional<platform::process::Process> opener =
      platform::process::Start({SiteSetting("FolderOpener", "xdg-open"), LocalArgument(folder)}, options);
  if (!opener) return false;
  g_openers.push_back(*opener);
  return true;
}

}  // namespace velmora::examscreen
