// What the question start needs besides the exam screen itself: the
// window title awaited for a question's kind, the process-wide search for
// the application's window, the web editors' programs from App Paths, and
// starting the question's program or the folder opener.
//
// The window search keeps one awaited title and one found window for the
// whole process (the question clean-up closes that window later); it runs
// on the user-interface thread and waits through platform::time, so tests
// compress its 61 one-second waits with a fake clock. Programs are started
// with an argument vector, never through a shell; a document or folder
// argument is handed over as the local path the started program can open.
#pragma once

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
// wait of one second has passed; true when found.
bool SearchAppWindow();

// App Paths of the web editors in HKEY_LOCAL_MACHINE; false when the key
// or its "Path" value (at most 199 bytes) cannot be read.
bool ReadFrontPagePath(std::string* path);
bool ReadDreamweaverPath(std::string* path);

// Starts the program (a path text or a name searched in PATH) with the
// document (a path text, none when empty) as its one argument. A Windows
// program the machine does not have starts the desktop's stand-in
// (platform/desktop/desktop_apps.h) on the document instead.
std::optional<platform::process::Process> StartQuestionProgram(const std::string& program,
                                                               const std::string& document);
// kMessageProgramNotStarted; for a Windows program whose stand-in is not
// installed, followed by the work folder (a path text), so that a person
// can find it by hand.
std::string ProgramNotStartedMessage(const std::string& program, const std::string& workFolder);

// The title the stand-in's window shows (the document's or folder's name,
// else the stand-in's); "" when the program is no Windows program with a
// stand-in, so that its own title is awaited.
std::string StandInTitle(const std::string& program, const std::string& document);
// Shows a folder through the site's folder opener (site_settings.h); false
// when the opener cannot be started.
bool OpenFolderWithOpener(const std::string& folder);

}  // namespace velmora::examscreen
