/*
 * Gets the image editor ready for one paper: a marker file in the question folder picks the editor
 * version, a drive letter is patched into a preference template, the editor's settings path is
 * pointed at the paper folder and the history log is cut to nothing. PreparePhotoshop runs these
 * steps in that order and gives up at the first one that fails. Deletes and the registry value
 * write are judged by looking at the file or value again, not by their return codes.
 */
#include "simulation/workstation/photoshop_prep.h"

#include "platform/fs/fs.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"
#include "platform/time/clock.h"
#include "platform/ui/ui.h"

namespace trossel {

namespace fs = platform::fs;
namespace reg = platform::registry;

namespace {

std::string WithBackslash(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

// Opens the file up to five times, 50 ms apart.
bool OpenWithRetries(fs::File& file, const std::string& path, uint32_t access) {
  // A failed last try sleeps too, so giving up takes about 5 x 50 = 250 ms.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (file.Open(path, access, fs::kShareRead | fs::kShareWrite, fs::kOpenExisting)) return true;
    platform::time::Sleep(50);
  }
  return false;
}

}  // namespace

bool PatchPrefsFile(const std::string& templatePath, const std::string& preparedPath, int version, char driveLetter) {
  std::string data;
  if (!fs::ReadWholeFile(templatePath, data)) return false;
  // Any version other than 8 takes the second offset. The size test below keeps data[at] inside
  // the text, so version 8 needs at least 6674 bytes.
  const size_t at = version == 8 ? 6673 : 8697;
  if (data.size() <= at) return false;  // a template too short to hold the drive byte
  data[at] = driveLetter;
  return fs::WriteFileAtomic(preparedPath, data);
}

bool SetSettingsFilePath(const std::string& folder, int version) {
  const std::string key = version == 8 ? "Software\\Adobe\\Photoshop\\8.0" : "Software\\Adobe\\Photoshop\\10.0";
  std::string current;
  if (reg::GetString(reg::HKEY_CURRENT_USER, key, "SettingsFilePath", &current) == reg::kOk && current == folder)
    return true;
  reg::HKEY handle = 0;
  if (reg::CreateKey(reg::HKEY_CURRENT_USER, key, reg::REG_OPTION_NON_VOLATILE, reg::KEY_ALL_ACCESS, &handle) != reg::kOk)
    return false;
  reg::SetString(handle, "SettingsFilePath", folder);
  reg::CloseKey(handle);
  // SetString's result is not used, so reading the value back decides; the comparison is exact,
  // trailing backslash included.
  for (int attempt = 0; attempt < 2; ++attempt)
    if (reg::GetString(reg::HKEY_CURRENT_USER, key, "SettingsFilePath", &current) == reg::kOk && current == folder)
      return true;
  return false;
}

bool ClearHistoryLog(const std::string& examFolder) {
  const std::string path = examFolder + "\\P_R.txt";
  if (!fs::Exists(path)) return true;
  {
    fs::File file;
    if (!OpenWithRetries(file, path, fs::kAccessWrite)) {
      platform::ui::MessageBox("file");
      return false;
    }
    // The file was opened without being emptied and nothing has moved its position from 0, so
    // setting the end there drops the old content. The inner block ends this object's life before
    // the file is opened again for reading.
    file.SetEndOfFile();
  }
  fs::File file;
  if (!OpenWithRetries(file, path, fs::kAccessRead)) {
    platform::ui::MessageBox("file2");
    return false;
  }
  return file.Size() <= 5;
}

PrepareResult PreparePhotoshop(const std::string& paperFolder, const std::string& questionFolder,
                               const std::string& practiceFolder) {
  platform::process::TerminateByName("Photoshop.exe");
  std::string question = questionFolder;
  if (!question.empty() && question[0] == '\\') question.erase(0, 1);
  const std::string versionFolder = WithBackslash(paperFolder) + WithBackslash(question);
  int version = 0;
  // The CS marker is tried first, so a folder holding both markers counts as version 8.
  if (fs::Exists(versionFolder + "Adobe Photoshop CS 预置.psp"))
    version = 8;
  else if (fs::Exists(versionFolder + "Adobe Photoshop CS3 Prefs.psp"))
    version = 10;
  else
    return kNoImageEditorQuestion;
  const std::string templateName = version == 8 ? "AdobePhotoshopCS预置.psp" : "AdobePhotoshopCS3Prefs.psp";
  const std::string preparedName = version == 8 ? "Adobe Photoshop CS 预置.psp" : "Adobe Photoshop CS3 Prefs.psp";
  const std::string templatePath = paperFolder + templateName;
  const std::string prepared = paperFolder + preparedName;
  // For "C:\Velmora\HLTESTMARKENVPAPER\" this gives C and "C:\EXAM"; a practice folder replaces
  // both with drive D below.
  char drive = paperFolder.empty() ? 'C' : paperFolder[0];
  std::string examFolder = std::string(1, drive) + ":\\EXAM";
  if (!practiceFolder.empty()) {
    fs::SetAttributes(templatePath, fs::kAttrNormal);
    fs::DeleteFile(templatePath);
    if (fs::Exists(templatePath) || !fs::CopyFile(WithBackslash(practiceFolder) + templateName, templatePath, false))
      return kPrepareFailed;
    fs::SetAttributes(templatePath, fs::GetAttributes(templatePath) & ~fs::kAttrReadOnly);
    drive = 'D';
    examFolder = "D:\\EXAM";
  }
  // A leftover prepared file has to go first, or it could satisfy the existence test that follows
  // PatchPrefsFile.
  if (fs::Exists(prepared)) {
    fs::SetAttributes(prepared, fs::kAttrNormal);
    fs::DeleteFile(prepared);
    platform::time::Sleep(30);
    if (fs::Exists(prepared)) return kPrepareFailed;
  }
  if (!fs::IsDirectory(examFolder)) fs::CreateDirectories(examFolder);
  if (!PatchPrefsFile(templatePath, prepared, version, drive) || !fs::Exists(prepared)) return kPrepareFailed;
  std::string settingsFolder = paperFolder;
  // The exam edition stores the folder without its trailing backslash, the practice edition with
  // it; SetSettingsFilePath compares the text exactly.
  if (practiceFolder.empty() && !settingsFolder.empty() && settingsFolder.back() == '\\') settingsFolder.pop_back();
  if (!SetSettingsFilePath(settingsFolder, version)) return kPrepareFailed;
  if (!ClearHistoryLog(examFolder)) return kPrepareFailed;
  return kPrepared;
}

}  // namespace trossel
