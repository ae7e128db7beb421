// What the question start needs besides the exam screen itself: the
// window title awaited for a question's kind, the process-wide search for
// the application's window, the web editors' programs from App Paths, and
// starting the question's program or the folder opener.
//
// The window search keeps one awaited title and one found window for the
// whole process (the question clean-up closes that window later); it runs
// on the user-interface thread; its caller decides how each of the 61
// one-second waits passes (the exam screen keeps its clock going), by
// default through platform::time, so tests compress them with a fake
// clock. Programs are started with an argument vector, never through a
// shell, in the question's work folder and a process group of their own; a
// document or folder argument is handed over as the local path the started
// program can open. Folders are shown to a person as this machine's own
// path, beside the drive path where there is room.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/process.h"
#include "platform/windows/windows.h"

namespace velmora::examscreen {

inline constexpr const char kMessageNoFrontPage[] = "未能启动FrontPage应用程序。请人工启动。";
inline constexpr const char kMessageNoDreamweaver[] = "未能启动DreamWeaver应用程序。请人工启动。";
inline constexpr const char kMessageFtpServer[] =
    "无法启动FTP服务器，请关闭IIS等FTP服务提供商，释放PORT:21端口，并重试。";
inline constexpr const char kMessageMailServer[] =
    "无法启动MAIL服务器，请关闭其他MAIL服务提供商，释放PORT:25/110端口，并重试。";
inline constexpr const char kMessageWebServer[] =
    "无法启动HTTP服务器或启动被阻挡，请关闭IIS等HTTP服务提供商，释放PORT:80端口，关闭各类系统监控软件，并重试。";
// A program or folder opener that cannot be started, a work folder that is
// not there: said at once instead of a minute's wait for a window.
inline constexpr const char kMessageProgramNotStarted[] = "无法启动本题的应用程序，请检查安装后重试。";
inline constexpr const char kMessageNoWorkFolder[] = "本题工作目录不存在，请检查本地工作目录的完整性。";

inline constexpr const char kFrontPageAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\frontpg.exe\\";
inline constexpr const char kDreamweaverAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Dreamweaver.exe\\";

// Waits of one second before the search gives up (the 61st ends it).
inline constexpr int kWindowSearchLastWait = 60;

// The title awaited after starting a type-4 question of this kind ("" when
// nothing is awaited); webEditor is test settings position 15 ('0'
// FrontPage). Kinds 0 and 1050 await their work folder's name instead.
std::string AwaitedTitleForKind(int kind, char webEditor);

// Paper folder + "\" (when missing) + folder, trailing "\" removed.
std::string QuestionWorkFolder(std::string_view paperFolder, std::string_view folderName);

// The process-wide state of the window search.
struct AppWindowState {
  std::string awaitedTitle;
  platform::windows::WindowId window = 0;
  bool found = false;
};
AppWindowState& AppWindow();

// One window of the enumeration; always true (go on). A title containing
// the awaited title (either in any letter case) is remembered when none is
// yet; for the mail client, a match whose class lacks "Outlook Express" is
// hidden first.
bool FindAppWindowProc(const platform::windows::WindowInfo& window);
// Enumerates the top-level windows until one is remembered or the 61st
// wait of one second has passed; true when found. waitASecond passes one
// wait and may end the search without success by returning false.
bool SearchAppWindow(const std::function<bool()>& waitASecond = {});

// App Paths of the web editors in HKEY_LOCAL_MACHINE; false when the key
// or its "Path" value (at most 199 bytes) cannot be read.
bool ReadFrontPagePath(std::string* path);
bool ReadDreamweaverPath(std::string* path);

// Starts the program (a path text or a name searched in PATH) with the
// document (a path text, none when empty) as its one argument, in the work
// folder (a path text; the current folder when it is no folder) and in a
// process group of its own. A Windows program the machine does not have
// starts the desktop's stand-in (platform/desktop/desktop_apps.h) on the
// document instead, set up to work in the work folder (LibreOffice on a
// profile made for this start), and kept so that it ends wherever the
// Windows program is ended (question_apps.h).
std::optional<platform::process::Process> StartQuestionProgram(const std::string& program,
                                                               const std::string& document,
                                                               const std::string& workFolder = "");
// The file a question's marking opens, as its rules (its 'D' item) name it:
// after "OPENFILE" (in brackets or not) or inside "打开(…)"; "" when none.
std::string AnswerFileOfRules(const std::string& rules);

// kMessageProgramNotStarted followed by the work folder (a path text) as
// WorkFolderLine shows it, so that a person can work on it by hand.
std::string ProgramNotStartedMessage(const std::string& workFolder);
// A message that a program cannot be started, followed likewise.
std::string WithWorkFolder(const std::string& message, const std::string& workFolder);

// The folder (a path text) as a person opens it on this machine: its
// native path as a text, else the text itself.
std::string FolderForPerson(const std::string& folder);
// "本题工作目录：" + FolderForPerson(folder); withDrivePath adds the path
// text in brackets when it differs.
std::string WorkFolderLine(const std::string& folder, bool withDrivePath);

// The title the stand-in's window shows (the document's or folder's name,
// else that of the stand-in's new document); "" when the program is no
// Windows program with a stand-in, so that its own title is awaited.
std::string StandInTitle(const std::string& program, const std::string& document);
// The Windows program's name ("FRONTPG.EXE", "Dreamweaver.exe") that
// StartQuestionProgram maps to the web editors' stand-in; "" when none is
// installed.
std::string WebEditorStandIn(bool frontPage);
// Shows a folder through the site's folder opener (site_settings.h); false
// when the opener cannot be started.
bool OpenFolderWithOpener(const std::string& folder);

}  // namespace velmora::examscreen
