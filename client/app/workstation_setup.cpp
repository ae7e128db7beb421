/*
 * Brings a workstation into the state the exam client needs, through child processes, the registry
 * and the disk. Registration works in layers: a control's path is turned into the path of its
 * module, whose existence decides whether the file is taken, then one tool process per file is
 * started and awaited. The remaining functions stand alone: a browser value, a system folder test
 * with a script copy, a marker file, a folder deletion and a trial run of Trossel.dll. They share
 * no state in memory, and programFolder must end in a separator because file names are appended to
 * it directly.
 */
#include "client/app/workstation_setup.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "client/app/client_update_files.h"
#include "client/db/sql_format.h"
#include "platform/controlhost/register_server.h"
#include "platform/fs/fs.h"
#include "platform/fs/path_text.h"
#include "platform/module/module.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"
#include "simulation/workstation/trossel.h"

namespace client {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

// The module a control file stands for: lib<Name>.so in the file's folder.
std::string ControlModuleFile(const std::string& path) {
  // "C:\Velmora\Sambric.ocx" gives "C:\Velmora\libSambric.so". A path without a module name gives
  // an empty string, which RegisterControls treats like a missing module.
  const std::string name = platform::com::ModuleNameOfFile(path);
  if (name.empty()) return {};
  const size_t slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + "lib" + name + ".so";
}

// Starts the tool on the system root in effect; nullopt when it cannot be
// started.
std::optional<platform::process::Process> StartTool(const std::string& path, bool unregister) {
  std::vector<std::string> argv = platform::com::RegsvrCommand(path, unregister);
  argv[0] = fs::FromNative(argv[0]);
  platform::process::StartOptions options;
  options.nullStdin = true;
  // The tool is a separate process, so a root set only in this one has to be handed over for both
  // to work on the same store.
  options.extraEnv.push_back("VELMORA_ROOT=" + fs::SystemRoot().string());
  return platform::process::Start(argv, options);
}

// One run of the tool on each file, side by side, all waited for; false
// after the box for the first file whose tool could not be started.
bool RunTools(const std::vector<std::string>& paths, bool unregister) {
  // A tool that could not be started keeps its empty slot, so tools[i] belongs to paths[i] in the
  // loop below.
  std::vector<std::optional<platform::process::Process>> tools;
  for (const std::string& path : paths) tools.push_back(StartTool(path, unregister));
  // Every started tool is awaited before a failure is reported, so none is still running when the
  // box shows or the function returns.
  for (std::optional<platform::process::Process>& tool : tools)
    if (tool) tool->Wait(0xFFFFFFFF);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (tools[i]) continue;
    platform::ui::MessageBox((unregister ? "regsvr32 /u /s " : "regsvr32 /s ") + paths[i] +
                             (unregister ? " ERR01" : " ERR03"));
    return false;
  }
  return true;
}

}  // namespace

bool RegisterControl(std::string_view file) { return RegisterControls({std::string(file)}); }

// Collects the files up to the first missing module, then unregisters that whole group and
// registers it. If the third of six is missing, the first two are still registered and the result
// is false.
bool RegisterControls(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  bool complete = true;
  for (const std::string& file : files) {
    const std::string path = db::TrimBlanks(file);
    const std::string module = ControlModuleFile(path);
    if (module.empty() || !fs::Exists(module)) {
      complete = false;
      break;
    }
    paths.push_back(path);
  }
  // Registrations stay in order: two controls may describe the same
  // component category, and the last description written is the one kept.
  if (!RunTools(paths, true)) return false;
  // One path per call makes each registration end before the next begins. If a tool cannot start
  // here, the files after it stay unregistered from the pass above.
  for (const std::string& path : paths)
    if (!RunTools({path}, false)) return false;
  return complete;
}

bool SetBrowserLockdownOff() {
  constexpr const char* kKey =
      "SOFTWARE\\Microsoft\\Internet Explorer\\MAIN\\FeatureControl\\FEATURE_LOCALMACHINE_LOCKDOWN\\";
  reg::HKEY key = 0;
  // The key is created only when opening fails; if both fail there is no handle to close.
  if (reg::OpenKey(reg::HKEY_CURRENT_USER, kKey, reg::KEY_ALL_ACCESS, &key) != reg::kOk &&
      reg::CreateKey(reg::HKEY_CURRENT_USER, kKey, 0, reg::KEY_ALL_ACCESS, &key, nullptr) != reg::kOk)
    return false;
  const bool ok = reg::SetDword(key, "iexplore.exe", 0) == reg::kOk;
  reg::CloseKey(key);
  return ok;
}

SystemFolderStatus PrepareSystemFolder(const std::string& programFolder) {
  const std::string system = fs::WithSeparator(fs::SystemFolder());
  const platform::time::LocalTime now = platform::time::Now();
  char stamp[32];
  // 5 March 2024, 09:07 gives "202403050907". Two runs within one minute share the name, so a
  // leftover is deleted before the test.
  std::snprintf(stamp, sizeof stamp, "%4d%.2d%.2d%.2d%.2d", now.year, now.month, now.day, now.hour, now.minute);
  const std::string probe = system + stamp + ".txt";
  fs::DeleteFile(probe);
  platform::time::Sleep(100);
  // A probe that outlives its deletion already shows that the folder cannot be changed.
  if (fs::Exists(probe)) return SystemFolderStatus::kNotWritable;
  std::FILE* f = fs::OpenStdio(probe, "w+");
  if (!f) return SystemFolderStatus::kNotWritable;
  fs::CloseStdio(f);
  fs::DeleteFile(probe);

  const std::string script = "flashmx2004.enf";
  if (!fs::Exists(programFolder + script)) return SystemFolderStatus::kReady;
  if (fs::Exists(system + script)) {
    // A read-only attribute on the earlier copy could block its deletion, so it is cleared first.
    fs::SetAttributes(system + script, fs::kAttrNormal);
    fs::DeleteFile(system + script);
  }
  return fs::CopyFile(programFolder + script, system + script, false) ? SystemFolderStatus::kReady
                                                                      : SystemFolderStatus::kScriptNotCopied;
}

bool HasEnvironmentMarker(const std::string& programFolder) {
  // The array's size of 15 includes the terminating null; only the 14 marker characters are read
  // and compared.
  return ReadMarkerField(programFolder + kEnvironmentMarkerFile, sizeof kEnvironmentMarker - 1) == kEnvironmentMarker;
}

bool WriteEnvironmentMarker(const std::string& programFolder) {
  return WriteMarkerField(programFolder + kEnvironmentMarkerFile, kEnvironmentMarker);
}

// Works depth first: each folder is emptied before it is removed. Results of the inner deletions
// are ignored, since anything left inside makes the final RemoveDirectory fail and so reaches the
// caller as false.
bool DeleteFolderTree(std::string_view path) {
  std::string folder(path);
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/')) folder += '\\';
  // The separator was added above, so "C:" and "C:\" both arrive here as three characters. An
  // empty path has become "\" and is refused by the next check.
  if (folder.size() == 3 && folder[1] == ':') return false;  // a drive root
  if (folder.size() <= 1) return false;
  for (const fs::FindData& entry : fs::FindFiles(folder + "*.*")) {
    const std::string child = folder + entry.name;
    if (entry.attributes & fs::kAttrDirectory) {
      DeleteFolderTree(child);
    } else {
      fs::SetAttributes(child, fs::kAttrNormal);
      fs::DeleteFile(child);
    }
  }
  folder.pop_back();
  fs::SetAttributes(folder, fs::kAttrNormal);
  return fs::RemoveDirectory(folder);
}

EnvironmentCheckResult RunEnvironmentCheck(const std::string& programFolder) {
  EnvironmentCheckResult result;
  platform::module::Library trossel;
  // The result starts as kNoLibrary, so a library that does not load and one without the "Trossel"
  // function are reported alike.
  if (!trossel.Load("Trossel.dll")) return result;
  auto check = trossel.Function<TrosselFunction>("Trossel");
  if (!check) return result;
  std::vector<char> report(65536, 0);
  int32_t passed = 0;
  if (!check(&passed, report.data(), nullptr, kEnvironmentPaperKey)) {
    result.status = EnvironmentCheckResult::kCheckFailed;
    return result;
  }
  trossel.Free();
  DeleteFolderTree(programFolder + kEnvironmentPaperFolder);
  result.status = EnvironmentCheckResult::kRan;
  result.passed = passed;
  // Forces an end to the text even if the buffer was filled, which limits the report to 65535
  // characters.
  report.back() = '\0';
  result.report = report.data();
  return result;
}

}  // namespace client
