// The set-up of an exam workstation that the main dialog runs: the hosted
// controls registered through the registration tool (one "regsvr32 /u /s"
// and one "regsvr32 /s" process per file, awaited), the browser's
// local-machine lockdown switched off, the system folder's write test and
// the grader's Flash script, the environment marker file Quessel.dll, and
// the environment check through Trossel.
//
// Control files are named as the installation names them; on Linux each is
// the module lib<Name>.so beside them (the registration tool's rule).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace client {

// The controls registered at every start, in this order.
inline constexpr const char* kControlFiles[] = {"Tarnwick.ocx", "HLHL.ocx",        "Feltran.ocx",
                                               "Sambric.ocx",  "HLRecodeWav.ocx", "BrastelCtrl.ocx"};

// Unregisters and registers one control file with the tool; false when the
// file does not exist or the tool cannot be started (then a box names the
// command line and " ERR01"/" ERR03"). The tool's exit codes are not
// examined.
bool RegisterControl(std::string_view path);

// The files registered as RegisterControl would one after another, with
// half the waiting: the unregistrations of all of them run side by side,
// then the registrations one after another in order. Each file is still
// unregistered before it is registered, and the store ends the same (an
// unregistration removes only its own control's keys, never a category
// description). Stops, as the one-by-one runs would, at the first file
// whose module is missing: the files before it are registered.
bool RegisterControls(const std::vector<std::string>& paths);

// Sets "iexplore.exe" = DWORD 0 under HKCU "SOFTWARE\Microsoft\Internet
// Explorer\MAIN\FeatureControl\FEATURE_LOCALMACHINE_LOCKDOWN".
bool SetBrowserLockdownOff();

enum class SystemFolderStatus { kReady, kNotWritable, kScriptNotCopied };
// The write test of the system folder and the copy of the program folder's
// "flashmx2004.enf" into it (nothing to copy is fine). programFolder ends
// in "\".
SystemFolderStatus PrepareSystemFolder(const std::string& programFolder);
inline constexpr const char kSystemFolderNotWritable[] =
    "发现当前用户不具有系统目录的写权限。请以管理员权限登录系统并重试。软件即将退出。";
inline constexpr const char kScriptNotCopied[] =
    "无法向系统目录复制脚本文件，请确认当前用户具有系统目录写权限或使用管理员用户登录并重试。软件即将退出。";

// The environment marker: 14 characters at offset 100 of Quessel.dll.
inline constexpr const char* kEnvironmentMarkerFile = "Quessel.dll";
inline constexpr const char kEnvironmentMarker[] = "VELMORA-ENV-OK";
static_assert(sizeof kEnvironmentMarker == 15);
bool HasEnvironmentMarker(const std::string& programFolder);
// Written atomically into a file of at least 200 bytes, so that a marker
// written once is also read back.
bool WriteEnvironmentMarker(const std::string& programFolder);

// Deletes a folder with everything in it; a drive root ("C:" or "C:\") is
// refused untouched. Whether the folder is gone.
bool DeleteFolderTree(std::string_view path);

// The key byte of Trossel's built-in test paper.
inline constexpr int kEnvironmentPaperKey = 0x37;
inline constexpr const char* kEnvironmentPaperFolder = "HLTESTMARKENVPAPER";

// One run of the environment check through "Trossel.dll" (loaded from the
// program folder). The test paper folder is deleted after a run.
struct EnvironmentCheckResult {
  enum Status { kRan, kNoLibrary, kCheckFailed } status = kNoLibrary;
  int passed = 0;       // 1: every question passed
  std::string report;   // GBK, at most 64 KiB
};
EnvironmentCheckResult RunEnvironmentCheck(const std::string& programFolder);

}  // namespace client
